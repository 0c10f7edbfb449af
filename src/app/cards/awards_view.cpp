// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/cards/awards_view.h"

#include "app/cards/card_list.h"
#include "app/cards/country_data.h"
#include "app/desktop/dialogs.h"
#include "app/desktop/mnemonics.h"
#include "app/i18n/window_texts.h"

#include <QAbstractTableModel>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTableView>
#include <QVBoxLayout>
#include <unordered_set>

namespace tarvelin {

namespace {

QString FromUtf8(const std::string& text) {
    return QString::fromStdString(text);
}

} // namespace

// A row a line, its name first, a column a band or mode, the row's total last; a cell without
// cards stays empty.
class TAwardsTable : public QAbstractTableModel {
  public:
    explicit TAwardsTable(QObject* parent) : QAbstractTableModel(parent) {}

    void Set(std::vector<TAwardsTally::TRow> rows, std::vector<std::string> columns,
             QString heading) {
        beginResetModel();
        rows_ = std::move(rows);
        columns_ = std::move(columns);
        heading_ = std::move(heading);
        endResetModel();
    }

    const TAwardsTally::TRow& Row(int row) const { return rows_[static_cast<std::size_t>(row)]; }
    // The band or mode of a column; none for the name's and the total's.
    std::optional<std::string> Column(int column) const {
        if (column < 1 || column > static_cast<int>(columns_.size())) {
            return std::nullopt;
        }
        return columns_[static_cast<std::size_t>(column - 1)];
    }
    bool IsTotal(int column) const { return column == static_cast<int>(columns_.size()) + 1; }

    long Cards(int row, int column) const {
        const TAwardsTally::TRow& line = Row(row);
        if (IsTotal(column)) {
            return line.Total;
        }
        const std::optional<std::string> name = Column(column);
        if (!name) {
            return 0;
        }
        const auto cell = line.Cards.find(*name);
        return cell != line.Cards.end() ? cell->second : 0;
    }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override {
        return parent.isValid() ? 0 : static_cast<int>(rows_.size());
    }
    int columnCount(const QModelIndex& parent = QModelIndex()) const override {
        return parent.isValid() ? 0 : static_cast<int>(columns_.size()) + 2;
    }

    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid()) {
            return {};
        }
        if (index.column() == 0) {
            return role == Qt::DisplayRole ? FromUtf8(Row(index.row()).Name) : QVariant();
        }
        const long cards = Cards(index.row(), index.column());
        switch (role) {
        case Qt::DisplayRole:
            return cards > 0 ? QVariant(QLocale().toString(static_cast<qlonglong>(cards)))
                             : QVariant();
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        case Qt::ToolTipRole:
            return cards > 0 ? QVariant(Tr(TText::AwardsCellHint)) : QVariant();
        default:
            return {};
        }
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
            return QAbstractTableModel::headerData(section, orientation, role);
        }
        if (section == 0) {
            return heading_;
        }
        if (IsTotal(section)) {
            return Tr(TText::AwardsTotal);
        }
        return FromUtf8(Column(section).value_or(std::string()));
    }

  private:
    std::vector<TAwardsTally::TRow> rows_;
    std::vector<std::string> columns_;
    QString heading_;
};

TAwardsView::TAwardsView(std::shared_ptr<const TCountryFile> countries, QWidget* parent)
    : QWidget(parent), countries_(std::move(countries)), totals_(new QLabel(this)),
      cards_(new QLabel(this)), note_(new QLabel(this)), rows_(new QComboBox(this)),
      axis_(new QComboBox(this)), agOnly_(new QCheckBox(this)), save_(new QPushButton(this)),
      table_(new QTableView(this)), model_(new TAwardsTable(this)) {
    setObjectName(QStringLiteral("AwardsView"));
    totals_->setObjectName(QStringLiteral("AwardsTotals"));
    cards_->setObjectName(QStringLiteral("AwardsCards"));
    note_->setObjectName(QStringLiteral("AwardsNote"));
    rows_->setObjectName(QStringLiteral("AwardsRows"));
    axis_->setObjectName(QStringLiteral("AwardsAxis"));
    agOnly_->setObjectName(QStringLiteral("AwardsAGOnly"));
    save_->setObjectName(QStringLiteral("AwardsSave"));
    table_->setObjectName(QStringLiteral("AwardsTable"));
    for (QLabel* label : {totals_, cards_, note_}) {
        label->setWordWrap(true);
        label->setTextFormat(Qt::PlainText);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    }
    // The totals are what one comes for: larger than the rest.
    QFont large = totals_->font();
    large.setPointSizeF(large.pointSizeF() * 1.3);
    large.setBold(true);
    totals_->setFont(large);
    note_->hide();

    table_->setModel(model_);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setSelectionBehavior(QAbstractItemView::SelectItems);
    table_->verticalHeader()->hide();
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Room for four digits in every column, however short its band's name.
    table_->horizontalHeader()->setMinimumSectionSize(
        table_->fontMetrics().horizontalAdvance(QStringLiteral("00000")) + 8);
    table_->setAlternatingRowColors(true);

    auto* choices = new QHBoxLayout;
    choices->addWidget(rows_);
    choices->addWidget(axis_);
    choices->addWidget(agOnly_);
    choices->addStretch(1);
    choices->addWidget(save_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(totals_);
    layout->addWidget(cards_);
    layout->addWidget(note_);
    layout->addLayout(choices);
    layout->addWidget(table_, 1);

    SetTexts();
    connect(rows_, &QComboBox::currentIndexChanged, this, &TAwardsView::Retable);
    connect(axis_, &QComboBox::currentIndexChanged, this, &TAwardsView::Retable);
    connect(agOnly_, &QCheckBox::toggled, this, &TAwardsView::Retable);
    connect(save_, &QPushButton::clicked, this, &TAwardsView::Save);
    // A click or Return on a number: its cards.
    const auto chosen = [this](const QModelIndex& index) { Chosen(index.row(), index.column()); };
    connect(table_, &QTableView::clicked, this, chosen);
    connect(table_, &QTableView::activated, this, chosen);
}

TAwardsView::~TAwardsView() = default;

void TAwardsView::SetTexts() {
    rows_->addItem(Tr(TText::AwardsRowsEntities));
    rows_->addItem(Tr(TText::AwardsRowsZones));
    rows_->addItem(Tr(TText::AwardsRowsContinents));
    rows_->addItem(Tr(TText::AwardsRowsGrids));
    axis_->addItem(Tr(TText::AwardsByBand));
    axis_->addItem(Tr(TText::AwardsByMode));
    agOnly_->setText(Tr(TText::AwardsAGOnly));
    save_->setText(Tr(TText::AwardsSave));
    table_->setAccessibleName(Tr(TText::AwardsTableName));
    rows_->setAccessibleName(Tr(TText::AwardsRowsName));
    axis_->setAccessibleName(Tr(TText::AwardsAxisName));
    table_->setToolTip(Tr(TText::AwardsCellHint));
    SetMnemonics({agOnly_, save_});
}

TAwardsTally::TRows TAwardsView::Rows() const {
    return static_cast<TAwardsTally::TRows>(std::max(0, rows_->currentIndex()));
}

TAwardsTally::TAxis TAwardsView::Axis() const {
    return axis_->currentIndex() == 1 ? TAwardsTally::TAxis::Mode : TAwardsTally::TAxis::Band;
}

void TAwardsView::Count(const TCardList& cards, const QString& note) {
    note_->setText(note);
    note_->setVisible(!note.isEmpty());
    if (!countries_) {
        tally_.reset();
        totals_->clear();
        cards_->clear();
        model_->Set({}, {}, {});
        save_->setEnabled(false);
        return;
    }
    tally_ = std::make_unique<TAwardsTally>(*countries_);
    // One contact whose card is in the folder twice (as JPEG and as PNG, after eQSL's format was
    // changed) is one confirmation.
    std::unordered_set<std::string> counted;
    counted.reserve(cards.Cards().size());
    for (const TCard& card : cards.Cards()) {
        const TCardName& name = card.Name;
        std::string contact = std::to_string(card.Folder);
        for (const std::string* part :
             {&name.Call, &name.Date, &name.Time, &name.Band, &name.Mode}) {
            contact += '\0';
            contact += *part;
        }
        if (counted.insert(std::move(contact)).second) {
            tally_->Add(card.Proof);
        }
    }
    const TAwardsTally::TTotals totals = tally_->Totals();
    const QLocale locale;
    const auto number = [&](long value) { return locale.toString(static_cast<qlonglong>(value)); };
    totals_->setText(Tr(TText::AwardsTotals)
                         .arg(number(totals.Entities), number(totals.EntitiesAG),
                              number(totals.CQZones), number(totals.Continents),
                              number(totals.Grids)));
    cards_->setText(Tr(TText::AwardsCards)
                        .arg(number(totals.Cards), number(totals.AGCards), number(totals.Unknown)));
    save_->setEnabled(true);
    Retable();
}

void TAwardsView::Retable() {
    if (!tally_) {
        return;
    }
    std::vector<TAwardsTally::TRow> rows = tally_->Rows(Rows(), Axis(), agOnly_->isChecked());
    if (Rows() == TAwardsTally::TRows::Continents) {
        for (TAwardsTally::TRow& row : rows) {
            for (int continent = 0; continent <= static_cast<int>(TContinent::SouthAmerica);
                 ++continent) {
                if (ContinentCode(static_cast<TContinent>(continent)) == row.Key) {
                    row.Name = ContinentText(static_cast<TContinent>(continent)).toStdString();
                }
            }
        }
    }
    model_->Set(std::move(rows), tally_->Columns(Rows(), Axis(), agOnly_->isChecked()),
                rows_->currentText());
}

std::string TAwardsView::Csv() const {
    return tally_ ? tally_->Csv(Rows(), Axis(), agOnly_->isChecked()) : std::string();
}

void TAwardsView::Chosen(int row, int column) {
    if (row < 0 || row >= model_->rowCount() || column < 1 || model_->Cards(row, column) == 0) {
        return;
    }
    const TAwardsTally::TRow& line = model_->Row(row);
    TAwardsTally::TCell cell;
    cell.Rows = Rows();
    cell.Key = line.Key;
    cell.Axis = Axis();
    cell.Column = model_->Column(column);
    cell.AGOnly = agOnly_->isChecked();
    QString name = FromUtf8(line.Name);
    if (cell.Column) {
        name += QStringLiteral(", ") + FromUtf8(*cell.Column);
    }
    emit CellChosen(cell, name);
}

void TAwardsView::Save() {
    const QString start = QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
                              .filePath(QStringLiteral("tarvelin-awards.csv"));
    const std::optional<QString> chosen = Dialogs().SaveFileName(
        this, Tr(TText::AwardsSaveCaption), start, Tr(TText::AwardsSaveFilter));
    if (!chosen) {
        return;
    }
    // A name typed without its ending gets it, so that a spreadsheet takes the file for a table.
    const QString path =
        QFileInfo(*chosen).suffix().isEmpty() ? *chosen + QStringLiteral(".csv") : *chosen;
    // Written whole or not at all: a table cut short would pass for a smaller one.
    QSaveFile file(path);
    const std::string csv = Csv();
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(csv.data(), static_cast<qint64>(csv.size())) !=
            static_cast<qint64>(csv.size()) ||
        !file.commit()) {
        Dialogs().ShowMessage(this, ApplicationTitle(),
                              Tr(TText::AwardsSaveError).arg(file.errorString()));
    }
}

} // namespace tarvelin
