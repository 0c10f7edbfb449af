// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/main_window/main_window.h"

#include "app/cards/card_window.h"
#include "app/desktop/desktop.h"
#include "app/desktop/dialogs.h"
#include "app/desktop/mnemonics.h"
#include "app/desktop/tarvelin_application.h"
#include "app/i18n/window_texts.h"
#include "app/run/run_controller.h"
#include "app/schedule/schedule_dialog.h"
#include "app/settings/saved_settings.h"
#include "core/http/connection.h"
#include "core/i18n/message_catalogue.h"
#include "core/run/asked_wait.h"
#include "ui_main_window.h"

#include <QAbstractItemView>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QProxyStyle>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <algorithm>
#include <stdexcept>
#include <utility>

namespace tarvelin {

namespace {

QString Text(TMsg id) {
    return QString::fromStdString(Msg(id));
}

// Shows every password character as "*", whatever the platform's style would use.
class TStarPasswordStyle : public QProxyStyle {
  public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == SH_LineEdit_PasswordCharacter) {
            return '*';
        }
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

// What the call sign box's list knows of each saved account.
constexpr int SectionRole = Qt::UserRole;
constexpr int FolderRole = Qt::UserRole + 1;

// Two accounts may share a call sign: the list names each one's folder beside it.
class TAccountDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;

  protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        if (const QString folder = index.data(FolderRole).toString(); !folder.isEmpty()) {
            option->text += QStringLiteral("  \u2014  ") + folder;
        }
    }
};

} // namespace

TFormMain::TFormMain(QWidget* parent)
    : QMainWindow(parent), ui_(new Ui::TFormMain), txtUser_(new QLineEdit),
      book_(SettingsFileName()), run_(new TRunController(this)),
      runSetup_(TSavedSettings().RunSetup()) {
    ui_->setupUi(this);
    txtUser_->setObjectName(QStringLiteral("txtUser"));
    ui_->AccountBox->setLineEdit(txtUser_);
    // A call sign is typed whole: a saved one that begins alike is not put in its place.
    ui_->AccountBox->setCompleter(nullptr);
    ui_->AccountBox->setItemDelegate(new TAccountDelegate(ui_->AccountBox));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    centralWidget()->setFixedSize(633, 333);
    setFixedSize(633, 333 + ui_->MenuBar->sizeHint().height());

    auto* passwordStyle = new TStarPasswordStyle;
    passwordStyle->setParent(this);
    ui_->txtPassword->setStyle(passwordStyle);

    ui_->ExitButton->setIcon(QIcon(QStringLiteral(":/images/exit.png")));
    ui_->DownloadButton->setIcon(QIcon(QStringLiteral(":/images/download.png")));
    ui_->FolderButton->setIcon(QIcon(QStringLiteral(":/images/folder.png")));
    // The accounts' box takes the focus for its line.
    ui_->UserLabel->setBuddy(ui_->AccountBox);
    ui_->NicknameLabel->setBuddy(ui_->txtNickname);
    ui_->PasswordLabel->setBuddy(ui_->txtPassword);
    ui_->PathLabel->setBuddy(ui_->txtPath);
    for (QWidget* passive :
         {static_cast<QWidget*>(ui_->ProgressBar), static_cast<QWidget*>(ui_->StatusLine)}) {
        passive->setFocusPolicy(Qt::NoFocus);
    }
    move(CentredOnDesktop(size()));

    // Connected only now: building the window from its resource raises no change events.
    connect(txtUser_, &QLineEdit::textChanged, this, &TFormMain::OnUserEdited);
    connect(ui_->txtPassword, &QLineEdit::textChanged, this, &TFormMain::OnPasswordEdited);
    connect(ui_->txtPath, &QLineEdit::textChanged, this, &TFormMain::OnPathEdited);
    connect(ui_->SaveDataCheckBox, &QCheckBox::toggled, this, &TFormMain::OnSaveDataToggled);
    connect(ui_->SaveDataCheckBox, &QCheckBox::clicked, this, &TFormMain::OnSaveDataClicked);
    connect(ui_->AccountBox, &QComboBox::activated, this, &TFormMain::OnAccountPicked);
    connect(ui_->ForgetAccountAction, &QAction::triggered, this,
            &TFormMain::OnForgetAccountClicked);
    connect(ui_->ExitButton, &QPushButton::clicked, this, &TFormMain::OnExitClicked);
    connect(ui_->DownloadButton, &QPushButton::clicked, this, &TFormMain::OnDownloadClicked);
    connect(ui_->FolderButton, &QPushButton::clicked, this, &TFormMain::OnFolderClicked);
    connect(ui_->AboutAction, &QAction::triggered, this, &TFormMain::OnAboutClicked);
    connect(ui_->OpenCardFolderAction, &QAction::triggered, this,
            &TFormMain::OnOpenCardFolderClicked);
    connect(ui_->OpenProgramFolderAction, &QAction::triggered, this,
            &TFormMain::OnOpenProgramFolderClicked);
    connect(ui_->ShowCardsAction, &QAction::triggered, this, &TFormMain::OnShowCardsClicked);
    connect(ui_->ScheduleAction, &QAction::triggered, this, &TFormMain::OnScheduleClicked);
    // Asks eQSL for every record, not only what is new, and for the cards set aside.
    connect(ui_->WholeInboxAction, &QAction::triggered, this, [this] {
        if (!run_->IsRunning()) {
            TTarvelinApplication::Guarded([this] { StartRun(true); });
        }
    });
    // The folder in the path box may come into being at any time: looked at when the menu opens.
    connect(ui_->ToolsMenu, &QMenu::aboutToShow, this, &TFormMain::UpdateToolsMenu);
    UpdateToolsMenu();

    connect(run_, &TRunController::StatusChanged, this, &TFormMain::ShowStatus);
    connect(run_, &TRunController::ProgressChanged, this, &TFormMain::ShowProgress);
    connect(run_, &TRunController::TimeLeftChanged, this, &TFormMain::ShowTimeLeft);
    connect(run_, &TRunController::BoxWanted, this, &TFormMain::ShowBox);
    connect(run_, &TRunController::CardsFailed, this, &TFormMain::ShowFailedCards);
    connect(run_, &TRunController::Finished, this, &TFormMain::OnRunFinished);
}

// The controller goes first: a run still on ends before the widgets it reports to.
TFormMain::~TFormMain() {
    delete run_;
    DropFailedCards();
    delete cards_.data();
}

bool TFormMain::IsRunning() const {
    return run_->IsRunning();
}

void TFormMain::FormCreate() {
    ui_->UserLabel->setText(Text(TMsg::UserLabel));
    ui_->PasswordLabel->setText(Text(TMsg::PasswordLabel));
    ui_->PathLabel->setText(Text(TMsg::PathLabel));
    ui_->ExitButton->setToolTip(Text(TMsg::ExitHint));
    ui_->DownloadButton->setToolTip(Text(TMsg::DownloadHint));
    ui_->FolderButton->setToolTip(Text(TMsg::FolderHint));
    ui_->FolderButton->setAccessibleName(Text(TMsg::FolderHint));
    ui_->SaveDataCheckBox->setText(Text(TMsg::SaveDataCaption));
    ui_->SaveDataCheckBox->setEnabled(false);
    ui_->ExitButton->setText(Text(TMsg::ExitCaption));
    ui_->DownloadButton->setText(Text(TMsg::DownloadCaption));
    SetWindowMnemonics();
    // The label is the account box's buddy and names it; the line inside, which takes the typing
    // and which a screen reader reads, is no label's buddy and gets the label's text as its name.
    txtUser_->setAccessibleName(WithoutMnemonic(ui_->UserLabel->text()));
    ui_->StatusLine->ShowText(QString());
    setMaximumSize(size());
    if (QFileInfo::exists(book_.FileName())) {
        ReadConfFile();
    }
}

// "Save my data" locks the boxes only over a saved call sign whose password could be had: the user
// could not type it into locked boxes. Otherwise they stay open and the status line says why.
void TFormMain::ReadConfFile() {
    const TSavedSettings settings = TSavedSettings::Read(book_.FileName());
    runSetup_ = settings.RunSetup();
    book_.Read();
    FillAccountBox();
    if (book_.Accounts().empty()) {
        ui_->txtPath->setText(settings.Path);
        return;
    }
    ShowAccount(book_.Accounts().front());
}

void TFormMain::FillAccountBox() {
    const QSignalBlocker quiet(ui_->AccountBox);
    const QString typed = txtUser_->text();
    ui_->AccountBox->clear();
    int widest = ui_->AccountBox->width();
    const QFontMetrics metrics = ui_->AccountBox->view()->fontMetrics();
    for (const TSavedAccount& account : book_.Accounts()) {
        const QString folder = QDir::toNativeSeparators(account.Path);
        ui_->AccountBox->addItem(account.Name());
        const int row = ui_->AccountBox->count() - 1;
        ui_->AccountBox->setItemData(row, account.Section, SectionRole);
        ui_->AccountBox->setItemData(row, folder, FolderRole);
        ui_->AccountBox->setItemData(row, folder, Qt::ToolTipRole);
        widest = std::max(widest, metrics.horizontalAdvance(account.Name() +
                                                            QStringLiteral("  \u2014  ") + folder) +
                                      4 * metrics.averageCharWidth());
    }
    // The list may be wider than the box, so that every folder shows whole.
    ui_->AccountBox->view()->setMinimumWidth(std::min(widest, 3 * width()));
    ui_->AccountBox->setCurrentIndex(-1);
    txtUser_->setText(typed);
}

TAccountForm TFormMain::Form() const {
    return {txtUser_->text(), ui_->txtNickname->text(), ui_->txtPassword->text(),
            ui_->txtPath->text(), ui_->SaveDataCheckBox->isChecked()};
}

void TFormMain::ShowAccount(const TSavedAccount& account) {
    const TShownAccount shown = book_.Show(account, [this](const TSavedAccount& texts) {
        {
            // The list's current entry is the shown account, so that the arrow keys go on from it.
            const QSignalBlocker quiet(ui_->AccountBox);
            ui_->AccountBox->setCurrentIndex(ui_->AccountBox->findData(texts.Section, SectionRole));
        }
        txtUser_->setText(texts.User);
        ui_->txtNickname->setText(texts.Nickname);
        ui_->txtPath->setText(texts.Path);
    });
    if (shown.Password) {
        ui_->txtPassword->setText(*shown.Password);
        ui_->SaveDataCheckBox->setChecked(true);
    } else {
        ui_->txtPassword->clear();
        ui_->SaveDataCheckBox->setChecked(false);
        ui_->StatusLine->ShowText(shown.PasswordMissing);
    }
    OnSaveDataToggled();
    UpdateToolsMenu();
}

// Typed data that is not saved is left as another account takes the boxes, as when closing
// without "Save my data".
void TFormMain::OnAccountPicked(int index) {
    const std::optional<TSavedAccount> picked =
        book_.Saved(ui_->AccountBox->itemData(index, SectionRole).toString());
    if (!picked) {
        return;
    }
    TTarvelinApplication::Guarded([&] { book_.KeepShownFolder(picked->Section, Form()); });
    TTarvelinApplication::Guarded([&] { book_.Read(); });
    FillAccountBox();
    ui_->StatusLine->ShowText(QString());
    ShowAccount(*picked);
    // An open card window shows the cards of the account chosen here.
    if (cards_) {
        cards_->SetAccountFolders(book_.Folders());
        cards_->ShowFolder(ui_->txtPath->text());
    }
}

void TFormMain::OnSaveDataClicked(bool ticked) {
    if (!ticked) {
        book_.SaveDataUnticked();
        return;
    }
    const TSaveDataTick tick = book_.SaveDataTicked(Form());
    if (!tick.Refused.isEmpty()) {
        ui_->SaveDataCheckBox->setChecked(false);
        Dialogs().ShowMessage(this, ApplicationTitle(), tick.Refused);
        return;
    }
    // Closing the question keeps both accounts.
    if (const std::optional<TAccountQuestion>& question = tick.SecondAccount;
        question &&
        !Dialogs().Ask(this, ApplicationTitle(), question->Text, question->Yes, question->No)) {
        book_.TakeAsSecondAccount();
    }
}

void TFormMain::OnForgetAccountClicked() {
    const std::optional<TAccountQuestion> question = book_.ForgetQuestion(Form());
    if (!question || run_->IsRunning()) {
        return;
    }
    if (!Dialogs().Ask(this, ApplicationTitle(), question->Text, question->Yes, question->No)) {
        return;
    }
    TTarvelinApplication::Guarded([&] {
        if (const QString stays = book_.ForgetShown(Form()); !stays.isEmpty()) {
            Dialogs().ShowMessage(this, ApplicationTitle(), stays);
        }
        book_.Read();
    });
    ui_->SaveDataCheckBox->setChecked(false);
    txtUser_->clear();
    ui_->txtNickname->clear();
    ui_->txtPassword->clear();
    ui_->txtPath->clear();
    FillAccountBox();
    if (!book_.Accounts().empty()) {
        ShowAccount(book_.Accounts().front());
    }
    OnSaveDataToggled();
    UpdateToolsMenu();
}

QString TFormMain::UnsavedValueText(const QString& label, TValueFault fault) {
    QString name = label.trimmed();
    if (name.endsWith(':')) {
        name.chop(1);
    }
    if (fault == TValueFault::ChangedOnReading) {
        return Tr(TText::UnsavedEdge).arg(name);
    }
    return Tr(TText::UnsavedValue).arg(name);
}

// The commands used most get the first choice of letters. The Tools menu's entries are pressed
// without Alt once the menu is open, so their letters need not differ from the window's.
void TFormMain::SetWindowMnemonics() {
    SetMnemonics({ui_->ToolsMenu, ui_->AboutAction, ui_->DownloadButton, ui_->ExitButton,
                  ui_->UserLabel, ui_->PasswordLabel, ui_->PathLabel, ui_->SaveDataCheckBox,
                  ui_->NicknameLabel});
    SetMnemonics({ui_->ShowCardsAction, ui_->OpenCardFolderAction, ui_->OpenProgramFolderAction,
                  ui_->ScheduleAction, ui_->WholeInboxAction, ui_->ForgetAccountAction});
}

void TFormMain::UpdateSaveDataEnabled() {
    ui_->SaveDataCheckBox->setEnabled(!txtUser_->text().isEmpty() &&
                                      !ui_->txtPassword->text().isEmpty() &&
                                      !ui_->txtPath->text().isEmpty());
}

// Locked boxes hold the saved data; with several accounts saved, another one is still picked
// from the call sign box's list, whose line then takes no typing.
void TFormMain::OnSaveDataToggled() {
    const bool unlocked = !ui_->SaveDataCheckBox->isChecked();
    const bool picking = book_.Accounts().size() > 1 && !run_->IsRunning();
    ui_->AccountBox->setEnabled(unlocked || picking);
    txtUser_->setReadOnly(!unlocked);
    ui_->txtNickname->setEnabled(unlocked);
    ui_->txtPassword->setEnabled(unlocked);
    ui_->txtPath->setEnabled(unlocked);
    UpdateToolsMenu();
}

void TFormMain::OnUserEdited() {
    if (const std::optional<QString> nickname = book_.UserEdited(Form())) {
        ui_->txtNickname->setText(*nickname);
    }
    UpdateSaveDataEnabled();
}
void TFormMain::OnPasswordEdited() {
    UpdateSaveDataEnabled();
}
void TFormMain::OnPathEdited() {
    UpdateSaveDataEnabled();
    UpdateToolsMenu();
}

void TFormMain::OnExitClicked() {
    close();
}

void TFormMain::OnDownloadClicked() {
    if (run_->IsRunning()) {
        run_->Stop();
        ui_->DownloadButton->setEnabled(false); // until the run has ended, within moments
        return;
    }
    TTarvelinApplication::Guarded([this] { StartRun(); });
}

void TFormMain::StartRun(bool wholeInbox) {
    const TRunInputs inputs{txtUser_->text().toStdString(), ui_->txtPassword->text().toStdString(),
                            ui_->txtPath->text().toStdString(),
                            ui_->txtNickname->text().toStdString()};
    // A fault of the texts is told before a run starts, and the focus goes to its box at once.
    std::optional<TInputFault> fault = CheckInputs(inputs);
    if (!fault) {
        if (!AskedWaitAllowsRun(inputs)) {
            return;
        }
        TRunSetup setup = runSetup_;
        setup.WholeInbox = wholeInbox;
        fault = run_->Start(setup, inputs);
    }
    if (fault) {
        ShowBox(Text(fault->Message));
        MoveFocus(fault->Box);
        return;
    }
    ShowRunning(true);
}

bool TFormMain::AskedWaitAllowsRun(const TRunInputs& inputs) {
    const TAskedWait kept(AccountFiles(inputs.Path, inputs.User, inputs.QTHNickname).Wait,
                          (FileFolders().State + AskedWaitFileName).toStdString());
    const TWallTime now = std::chrono::system_clock::now();
    const TAskedWait::TKept wait = kept.Read(now);
    if (wait.State == TAskedWait::TKept::Dropped) {
        // Told here: Read has removed the file, so the run finds nothing, and a status of the run's
        // would give way to the login's at once.
        ShowBox(Text(TMsg::KeptWaitDropped));
        return true;
    }
    if (wait.State != TAskedWait::TKept::Waiting) {
        return true;
    }
    const QString question =
        QString::fromStdString(Fill(Msg(TMsg::AskAnyway), {ClockText(wait.Until, now)}));
    if (!Dialogs().Ask(this, ApplicationTitle(), question, Text(TMsg::AskNowButton),
                       Text(TMsg::WaitButton))) {
        return false;
    }
    kept.Forget();
    return true;
}

// The error a run ended with reaches the one error report here, once the run is over.
void TFormMain::OnRunFinished(const TRunFinish& finish) {
    ShowRunning(false);
    if (finish.Focus) {
        MoveFocus(*finish.Focus);
    }
    emit RunFinished();
    if (finish.Error) {
        TTarvelinApplication::Guarded([&] { std::rethrow_exception(finish.Error); });
    }
    if (closeAfterRun_) {
        close();
    }
}

// The card window can be opened during a run, to watch the cards come; the other menu entries
// wait for the run's end.
void TFormMain::ShowRunning(bool running) {
    ui_->FolderButton->setEnabled(!running);
    ui_->AboutAction->setEnabled(!running);
    UpdateToolsMenu();
    if (running) {
        for (QWidget* input :
             {static_cast<QWidget*>(ui_->AccountBox), static_cast<QWidget*>(ui_->txtNickname),
              static_cast<QWidget*>(ui_->txtPassword), static_cast<QWidget*>(ui_->txtPath),
              static_cast<QWidget*>(ui_->SaveDataCheckBox)}) {
            input->setEnabled(false);
        }
    } else {
        OnSaveDataToggled();
        UpdateSaveDataEnabled();
    }
    const TMsg caption = running ? TMsg::StopCaption : TMsg::DownloadCaption;
    ui_->DownloadButton->setText(Text(caption));
    SetWindowMnemonics();
    ui_->DownloadButton->setAccessibleName(Text(caption));
    ui_->DownloadButton->setToolTip(Text(running ? TMsg::StopHint : TMsg::DownloadHint));
    ui_->DownloadButton->setEnabled(true);
}

void TFormMain::OnFolderClicked() {
    // The dialog opens on the folder chosen last in it, never on the box's text; a cancel puts
    // that folder (or nothing) back into the box.
    if (const std::optional<QString> chosen = Dialogs().SelectDirectory(this, lastChosenFolder_)) {
        lastChosenFolder_ = *chosen;
    }
    ui_->txtPath->setText(lastChosenFolder_);
}

QString TFormMain::AboutText(const TFileFolders& folders) {
    const QString settings = QDir::toNativeSeparators(folders.Settings);
    const QString state = QDir::toNativeSeparators(folders.State);
    const QString files = folders.BesideProgram ? Tr(TText::AboutFiles).arg(settings)
                          : settings == state
                              ? Tr(TText::AboutFilesInOneFolder).arg(settings)
                              : Tr(TText::AboutFilesInTwoFolders).arg(settings, state);
    return QStringLiteral("Tarvelin %1\n\n").arg(QStringLiteral(TARVELIN_VERSION)) +
           Tr(TText::AboutDescription) + QStringLiteral("\n\n") + Tr(TText::AboutLicence) +
           QStringLiteral("\n\n") +
           Tr(TText::AboutLibraries)
               .arg(QString::fromLatin1(qVersion()), QString::fromStdString(TlsLibraryVersion())) +
           QStringLiteral("\n\n") + files;
}

void TFormMain::OnAboutClicked() {
    Dialogs().ShowAbout(this, Tr(TText::AboutCaption), AboutText());
}

void TFormMain::OnOpenCardFolderClicked() {
    OpenFolder(ui_->txtPath->text());
}

// The folder the user may want to look into is the one with config.ini, where lines such as
// CardPause are added; an installed program makes it only when something is saved.
void TFormMain::OnOpenProgramFolderClicked() {
    QDir().mkpath(FileFolders().Settings);
    OpenFolder(FileFolders().Settings);
}

void TFormMain::OpenFolder(const QString& path) {
    if (!Dialogs().OpenOnDesktop(path)) {
        Dialogs().ShowMessage(this, ApplicationTitle(),
                              Tr(TText::OpenFolderError).arg(QDir::toNativeSeparators(path)));
    }
}

void TFormMain::UpdateToolsMenu() {
    const bool idle = !run_->IsRunning();
    const bool folder = !ui_->txtPath->text().isEmpty() && QFileInfo(ui_->txtPath->text()).isDir();
    ui_->OpenCardFolderAction->setEnabled(idle && folder);
    ui_->WholeInboxAction->setEnabled(idle);
    ui_->OpenProgramFolderAction->setEnabled(idle);
    ui_->ScheduleAction->setEnabled(idle);
    ui_->ShowCardsAction->setEnabled(folder);
    ui_->ForgetAccountAction->setEnabled(idle && book_.Shown(Form()).has_value());
}

void TFormMain::OnScheduleClicked() {
    auto* dialog =
        new TScheduleDialog(this, TDailySchedule(QCoreApplication::applicationFilePath()),
                            book_.ScheduleFindsData(Form()));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

void TFormMain::OnShowCardsClicked() {
    const QString folder = ui_->txtPath->text();
    if (!cards_) {
        cards_ = new TCardWindow(folder);
        cards_->setAttribute(Qt::WA_DeleteOnClose);
        cards_->setWindowIcon(windowIcon());
        connect(cards_, &TCardWindow::Closing, this,
                [this](const QByteArray& geometry) { cardsGeometry_ = geometry; });
        connect(run_, &TRunController::NewCard, cards_, &TCardWindow::CardStored);
        if (cardsGeometry_.isEmpty() || !cards_->restoreGeometry(cardsGeometry_)) {
            cards_->resize(980, 700);
            cards_->move(CentredOnDesktop(cards_->size()));
        }
    } else if (cards_->Folder() != folder) {
        cards_->ShowFolder(folder);
    }
    cards_->SetAccountFolders(book_.Folders());
    cards_->show();
    cards_->raise();
    cards_->activateWindow();
}

void TFormMain::closeEvent(QCloseEvent* event) {
    // During a run the run is stopped first; its end closes the window again.
    event->ignore();
    if (run_->IsRunning()) {
        closeAfterRun_ = true;
        run_->Stop();
        return;
    }
    // A settings file that cannot be written is reported, and the window stays open.
    if (TTarvelinApplication::Guarded([this] { FormClose(); })) {
        event->accept();
        DropFailedCards();
        if (cards_) {
            cards_->close(); // the program ends with its main window
        }
    }
}

void TFormMain::FormClose() {
    const TClosing closing = book_.Close(Form());
    QStringList texts{closing.FolderTaken};
    for (const TUnsavedValue& value : closing.Unsaved) {
        texts << UnsavedValueText(WithoutMnemonic(Label(value.Box)->text()), value.Fault);
    }
    texts << closing.KeyringError << closing.FileStays;
    for (const QString& text : texts) {
        if (!text.isEmpty()) {
            Dialogs().ShowMessage(this, ApplicationTitle(), text);
        }
    }
}

QLabel* TFormMain::Label(TEditBox box) const {
    switch (box) {
    case TEditBox::txtUser:
        return ui_->UserLabel;
    case TEditBox::txtPassword:
        return ui_->PasswordLabel;
    case TEditBox::txtNickname:
        return ui_->NicknameLabel;
    case TEditBox::txtPath:
        break;
    }
    return ui_->PathLabel;
}

QLineEdit* TFormMain::Edit(TEditBox box) const {
    switch (box) {
    case TEditBox::txtUser:
        return txtUser_;
    case TEditBox::txtPassword:
        return ui_->txtPassword;
    case TEditBox::txtNickname:
        return ui_->txtNickname;
    case TEditBox::txtPath:
        break;
    }
    return ui_->txtPath;
}

void TFormMain::ShowStatus(const QString& text) {
    ui_->StatusLine->ShowText(text);
}

void TFormMain::ShowProgress(int minimum, int maximum, int position) {
    ui_->ProgressBar->setRange(minimum, maximum);
    ui_->ProgressBar->setValue(position);
}

void TFormMain::ShowTimeLeft(std::optional<std::chrono::seconds> left) {
    ui_->ProgressBar->setTextVisible(left.has_value());
    if (left) {
        ui_->ProgressBar->setFormat(QString::fromStdString(TimeLeftText(*left)));
    }
}

void TFormMain::ShowBox(const QString& text) {
    Dialogs().ShowMessage(this, ApplicationTitle(), text);
}

void TFormMain::ShowFailedCards(const QStringList& texts) {
    failedCardsWaiting_ << texts;
    if (!closeFailedCardsBox_) {
        ShowWaitingFailedCards();
    }
}

void TFormMain::ShowWaitingFailedCards() {
    closeFailedCardsBox_ = nullptr;
    if (failedCardsWaiting_.isEmpty()) {
        return;
    }
    const QString text = std::exchange(failedCardsWaiting_, {}).join('\n');
    closeFailedCardsBox_ =
        Dialogs().ShowNotice(this, ApplicationTitle(), text, [this] { ShowWaitingFailedCards(); });
}

// The window is going: its failed cards' box goes with it, and what waited behind the box is
// not shown any more.
void TFormMain::DropFailedCards() {
    failedCardsWaiting_.clear();
    if (const std::function<void()> close = std::exchange(closeFailedCardsBox_, nullptr)) {
        close();
    }
}

void TFormMain::MoveFocus(TEditBox box) {
    QLineEdit* edit = Edit(box);
    if (edit->isEnabled() && !edit->isReadOnly()) {
        edit->setFocus(Qt::OtherFocusReason);
    }
}

} // namespace tarvelin
