// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/awards/confirmations.h"

#include <QWidget>
#include <memory>
#include <string>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTableView;

namespace tarvelin {
class TAwardsTable;
class TCardList;

// What the cards confirm: the totals first, then a table of entities, zones, continents or grid
// squares by band or by mode, of every card or of the AG cards alone. A click on a number asks for
// its cards; the table can be saved for a spreadsheet.
class TAwardsView : public QWidget {
    Q_OBJECT

  public:
    // The country file the cards were placed by; none: the view says why it counts no entity.
    explicit TAwardsView(std::shared_ptr<const TCountryFile> countries, QWidget* parent = nullptr);
    ~TAwardsView() override;

    // Counts the list's cards, every one, whatever it shows; note says what the user should know
    // of the country file.
    void Count(const TCardList& cards, const QString& note);
    // The table as it stands.
    std::string Csv() const;

  signals:
    // The user asked for the cards of a cell; name says which, as the table reads.
    void CellChosen(const TAwardsTally::TCell& cell, const QString& name);

  private:
    void SetTexts();
    void Retable();
    void Chosen(int row, int column);
    void Save();
    TAwardsTally::TRows Rows() const;
    TAwardsTally::TAxis Axis() const;

    std::shared_ptr<const TCountryFile> countries_;
    std::unique_ptr<TAwardsTally> tally_;
    QLabel* totals_;
    QLabel* cards_;
    QLabel* note_;
    QComboBox* rows_;
    QComboBox* axis_;
    QCheckBox* agOnly_;
    QPushButton* save_;
    QTableView* table_;
    TAwardsTable* model_;
};

} // namespace tarvelin
