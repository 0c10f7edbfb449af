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

using tarvelin::Msg;
using tarvelin::TEditBox;
using tarvelin::TMsg;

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
    : QMainWindow(parent), ui(new Ui::TFormMain), txtUser_(new QLineEdit),
      run_(new TRunController(this)), runSetup_(TSavedSettings().RunSetup()) {
    ui->setupUi(this);
    txtUser_->setObjectName(QStringLiteral("txtUser"));
    ui->AccountBox->setLineEdit(txtUser_);
    // A call sign is typed whole: a saved one that begins alike is not put in its place.
    ui->AccountBox->setCompleter(nullptr);
    ui->AccountBox->setItemDelegate(new TAccountDelegate(ui->AccountBox));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    centralWidget()->setFixedSize(633, 333);
    setFixedSize(633, 333 + ui->MenuBar->sizeHint().height());

    auto* passwordStyle = new TStarPasswordStyle;
    passwordStyle->setParent(this);
    ui->txtPassword->setStyle(passwordStyle);

    ui->ExitButton->setIcon(QIcon(QStringLiteral(":/images/exit.png")));
    ui->DownloadButton->setIcon(QIcon(QStringLiteral(":/images/download.png")));
    ui->FolderButton->setIcon(QIcon(QStringLiteral(":/images/folder.png")));
    // The accounts' box takes the focus for its line.
    ui->UserLabel->setBuddy(ui->AccountBox);
    ui->NicknameLabel->setBuddy(ui->txtNickname);
    ui->PasswordLabel->setBuddy(ui->txtPassword);
    ui->PathLabel->setBuddy(ui->txtPath);
    for (QWidget* passive :
         {static_cast<QWidget*>(ui->ProgressBar), static_cast<QWidget*>(ui->StatusLine)}) {
        passive->setFocusPolicy(Qt::NoFocus);
    }
    move(CentredOnDesktop(size()));

    // Connected only now: building the window from its resource raises no change events.
    connect(txtUser_, &QLineEdit::textChanged, this, &TFormMain::OnUserEdited);
    connect(ui->txtPassword, &QLineEdit::textChanged, this, &TFormMain::OnPasswordEdited);
    connect(ui->txtPath, &QLineEdit::textChanged, this, &TFormMain::OnPathEdited);
    connect(ui->SaveDataCheckBox, &QCheckBox::toggled, this, &TFormMain::OnSaveDataToggled);
    connect(ui->SaveDataCheckBox, &QCheckBox::clicked, this, &TFormMain::OnSaveDataClicked);
    connect(ui->AccountBox, &QComboBox::activated, this, &TFormMain::OnAccountPicked);
    connect(ui->ForgetAccountAction, &QAction::triggered, this, &TFormMain::OnForgetAccountClicked);
    connect(ui->ExitButton, &QPushButton::clicked, this, &TFormMain::OnExitClicked);
    connect(ui->DownloadButton, &QPushButton::clicked, this, &TFormMain::OnDownloadClicked);
    connect(ui->FolderButton, &QPushButton::clicked, this, &TFormMain::OnFolderClicked);
    connect(ui->AboutAction, &QAction::triggered, this, &TFormMain::OnAboutClicked);
    connect(ui->OpenCardFolderAction, &QAction::triggered, this,
            &TFormMain::OnOpenCardFolderClicked);
    connect(ui->OpenProgramFolderAction, &QAction::triggered, this,
            &TFormMain::OnOpenProgramFolderClicked);
    connect(ui->ShowCardsAction, &QAction::triggered, this, &TFormMain::OnShowCardsClicked);
    connect(ui->ScheduleAction, &QAction::triggered, this, &TFormMain::OnScheduleClicked);
    // Asks eQSL for every record, not only what is new, and for the cards set aside.
    connect(ui->WholeInboxAction, &QAction::triggered, this, [this] {
        if (!run_->IsRunning()) {
            TTarvelinApplication::Guarded([this] { StartRun(true); });
        }
    });
    // The folder in the path box may come into being at any time: looked at when the menu opens.
    connect(ui->ToolsMenu, &QMenu::aboutToShow, this, &TFormMain::UpdateToolsMenu);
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
    ui->UserLabel->setText(Text(TMsg::UserLabel));
    ui->PasswordLabel->setText(Text(TMsg::PasswordLabel));
    ui->PathLabel->setText(Text(TMsg::PathLabel));
    ui->ExitButton->setToolTip(Text(TMsg::ExitHint));
    ui->DownloadButton->setToolTip(Text(TMsg::DownloadHint));
    ui->FolderButton->setToolTip(Text(TMsg::FolderHint));
    ui->FolderButton->setAccessibleName(Text(TMsg::FolderHint));
    ui->SaveDataCheckBox->setText(Text(TMsg::SaveDataCaption));
    ui->SaveDataCheckBox->setEnabled(false);
    ui->ExitButton->setText(Text(TMsg::ExitCaption));
    ui->DownloadButton->setText(Text(TMsg::DownloadCaption));
    SetWindowMnemonics();
    // The label is the account box's buddy and names it; the line inside, which takes the typing
    // and which a screen reader reads, is no label's buddy and gets the label's text as its name.
    txtUser_->setAccessibleName(WithoutMnemonic(ui->UserLabel->text()));
    ui->StatusLine->ShowText(QString());
    setMaximumSize(size());
    const QString confFile = SettingsFileName();
    if (QFileInfo::exists(confFile)) {
        ReadConfFile(confFile);
    }
}

// "Save my data" locks the boxes only over a saved call sign whose password could be had: the user
// could not type it into locked boxes. Otherwise they stay open and the status line says why.
void TFormMain::ReadConfFile(const QString& fileName) {
    const TSavedSettings settings = TSavedSettings::Read(fileName);
    runSetup_ = settings.RunSetup();
    accounts_ = tarvelin::TSavedAccounts(fileName).Read();
    FillAccountBox();
    if (accounts_.empty()) {
        ui->txtPath->setText(settings.Path);
        return;
    }
    ShowAccount(accounts_.front());
}

void TFormMain::FillAccountBox() {
    const QSignalBlocker quiet(ui->AccountBox);
    const QString typed = txtUser_->text();
    ui->AccountBox->clear();
    int widest = ui->AccountBox->width();
    const QFontMetrics metrics = ui->AccountBox->view()->fontMetrics();
    for (const TSavedAccount& account : accounts_) {
        const QString folder = QDir::toNativeSeparators(account.Path);
        ui->AccountBox->addItem(account.Name());
        const int row = ui->AccountBox->count() - 1;
        ui->AccountBox->setItemData(row, account.Section, SectionRole);
        ui->AccountBox->setItemData(row, folder, FolderRole);
        ui->AccountBox->setItemData(row, folder, Qt::ToolTipRole);
        widest = std::max(widest, metrics.horizontalAdvance(account.Name() +
                                                            QStringLiteral("  \u2014  ") + folder) +
                                      4 * metrics.averageCharWidth());
    }
    // The list may be wider than the box, so that every folder shows whole.
    ui->AccountBox->view()->setMinimumWidth(std::min(widest, 3 * width()));
    ui->AccountBox->setCurrentIndex(-1);
    txtUser_->setText(typed);
}

void TFormMain::ShowAccount(const TSavedAccount& account) {
    shownSection_ = account.Section;
    {
        // The list's current entry is the shown account, so that the arrow keys go on from it.
        const QSignalBlocker quiet(ui->AccountBox);
        ui->AccountBox->setCurrentIndex(ui->AccountBox->findData(account.Section, SectionRole));
    }
    txtUser_->setText(account.User);
    ui->txtNickname->setText(account.Nickname);
    nicknameWentWithCall_ = false;
    ui->txtPath->setText(account.Path);
    const TPasswordStore::TResult password =
        tarvelin::TSavedAccounts(SettingsFileName()).Password(account);
    shownWithoutPassword_ = !password.Password || password.Password->isEmpty();
    if (!shownWithoutPassword_) {
        ui->txtPassword->setText(*password.Password);
        ui->SaveDataCheckBox->setChecked(true);
    } else {
        ui->txtPassword->clear();
        ui->SaveDataCheckBox->setChecked(false);
        ui->StatusLine->ShowText(PasswordMissingText(password, TPasswordUse::Typed));
    }
    OnSaveDataToggled();
    UpdateToolsMenu();
}

const TSavedAccount* TFormMain::SavedAccount(const QString& section) const {
    const auto found = std::find_if(accounts_.begin(), accounts_.end(),
                                    [&](const TSavedAccount& a) { return a.Section == section; });
    return found != accounts_.end() ? &*found : nullptr;
}

std::optional<TSavedAccount> TFormMain::ShownAccount() const {
    for (const TSavedAccount& account : accounts_) {
        if (shownSection_ && account.Section == *shownSection_ &&
            account.User.trimmed().compare(txtUser_->text().trimmed(), Qt::CaseInsensitive) == 0) {
            return account;
        }
    }
    return std::nullopt;
}

// While the data is saved, the only change the locked boxes allow is another folder: it is kept
// before another account takes the boxes, as closing would keep it. Typed data that is not saved is
// left, as when closing without "Save my data".
void TFormMain::OnAccountPicked(int index) {
    const QString section = ui->AccountBox->itemData(index, SectionRole).toString();
    const TSavedAccount* picked = SavedAccount(section);
    if (picked == nullptr) {
        return;
    }
    const TSavedAccount account = *picked;
    if (shownSection_ && *shownSection_ != section && ui->SaveDataCheckBox->isChecked()) {
        const TSavedAccount* shown = SavedAccount(*shownSection_);
        // Nothing else is written: the keyring is asked only when there is something to keep.
        if (shown != nullptr && shown->Path != ui->txtPath->text()) {
            const QString user = shown->User;
            TTarvelinApplication::Guarded([&] {
                tarvelin::TSavedAccounts(SettingsFileName())
                    .Save(shownSection_, user, ui->txtPassword->text(), ui->txtPath->text(),
                          ui->txtNickname->text());
            });
        }
    }
    TTarvelinApplication::Guarded(
        [&] { accounts_ = tarvelin::TSavedAccounts(SettingsFileName()).Read(); });
    FillAccountBox();
    ui->StatusLine->ShowText(QString());
    ShowAccount(account);
    // An open card window shows the cards of the account chosen here.
    if (cards_) {
        cards_->SetAccountFolders(AccountFolders());
        cards_->ShowFolder(ui->txtPath->text());
    }
}

QStringList TFormMain::AccountFolders() const {
    QStringList folders;
    for (const TSavedAccount& account : accounts_) {
        if (!account.Path.isEmpty()) {
            folders << account.Path;
        }
    }
    return folders;
}

QString TFormMain::FolderTakenText(const TSavedAccount& owner) const {
    return Tr(TText::AccountFolderTaken)
        .arg(QDir::toNativeSeparators(owner.Path), owner.Name(), txtUser_->text());
}

// Each account keeps its collection, nights and locks in its folder: a folder that holds another
// account's cards is refused when the data is to be saved, not only at closing.
void TFormMain::OnSaveDataClicked(bool ticked) {
    if (!ticked) {
        shownWithoutPassword_ = false; // the user asks to forget the shown account
        return;
    }
    if (const std::optional<TSavedAccount> owner =
            tarvelin::FolderTakenBy(accounts_, shownSection_, txtUser_->text(), ui->txtPath->text(),
                                    ui->txtNickname->text())) {
        ui->SaveDataCheckBox->setChecked(false);
        Dialogs().ShowMessage(this, ApplicationTitle(), FolderTakenText(*owner));
        return;
    }
    AskWhetherASecondAccount();
}

// The shown account's call sign with another folder and another password or QTH nickname may be
// a second eQSL account of that call sign (eQSL tells them apart by the password, or by the
// nickname where the password is the same) or the account's new ones: only the user knows.
// Closing the question keeps both accounts.
void TFormMain::AskWhetherASecondAccount() {
    const std::optional<TSavedAccount> shown = ShownAccount();
    if (!shown || shown->Path.isEmpty() || SameFolder(shown->Path, ui->txtPath->text())) {
        return;
    }
    // Two QTHs of a call sign may share the password, told apart by their nicknames; that needs
    // no keyring to tell.
    const bool otherNickname = !SameAccountName(*shown, shown->User, ui->txtNickname->text());
    if (!otherNickname) {
        const TPasswordStore::TResult saved =
            tarvelin::TSavedAccounts(SettingsFileName()).Password(*shown);
        if (!saved.Password || *saved.Password == ui->txtPassword->text()) {
            return;
        }
    }
    if (!Dialogs().Ask(this, ApplicationTitle(),
                       Tr(otherNickname ? TText::SameCallNicknameQuestion : TText::SameCallQuestion)
                           .arg(shown->User, QDir::toNativeSeparators(shown->Path)),
                       Tr(TText::SameAccountButton), Tr(TText::SecondAccountButton))) {
        shownSection_.reset();
    }
}

void TFormMain::OnForgetAccountClicked() {
    const std::optional<TSavedAccount> shown = ShownAccount();
    if (!shown || run_->IsRunning()) {
        return;
    }
    if (!Dialogs().Ask(this, ApplicationTitle(),
                       Tr(TText::ForgetAccountQuestion)
                           .arg(shown->Name(), QDir::toNativeSeparators(shown->Path)),
                       Tr(TText::ForgetAccountYes), Tr(TText::ForgetAccountNo))) {
        return;
    }
    TTarvelinApplication::Guarded([&] {
        try {
            tarvelin::TSavedAccounts(SettingsFileName()).Forget(shown->Section);
        } catch (const ESettingsFileStays&) {
            Dialogs().ShowMessage(this, ApplicationTitle(), QStringLiteral("Error"));
        }
        accounts_ = tarvelin::TSavedAccounts(SettingsFileName()).Read();
    });
    shownSection_.reset();
    ui->SaveDataCheckBox->setChecked(false);
    txtUser_->clear();
    ui->txtNickname->clear();
    ui->txtPassword->clear();
    ui->txtPath->clear();
    FillAccountBox();
    if (!accounts_.empty()) {
        ShowAccount(accounts_.front());
    }
    OnSaveDataToggled();
    UpdateToolsMenu();
}

QString TFormMain::KeyringErrorText(const QString& reason) {
    return Tr(TText::KeyringError).arg(reason);
}

QString TFormMain::UnsavedValueText(const QString& label, tarvelin::TValueFault fault) {
    QString name = label.trimmed();
    if (name.endsWith(':')) {
        name.chop(1);
    }
    if (fault == tarvelin::TValueFault::ChangedOnReading) {
        return Tr(TText::UnsavedEdge).arg(name);
    }
    return Tr(TText::UnsavedValue).arg(name);
}

// A value that could not be saved is told; the others are saved all the same.
void TFormMain::WriteConfFile(const QString& fileName) {
    const tarvelin::TSavedAccounts::TSaveResult saved = tarvelin::TSavedAccounts(fileName).Save(
        shownSection_, txtUser_->text(), ui->txtPassword->text(), ui->txtPath->text(),
        ui->txtNickname->text());
    if (saved.FolderTakenBy) {
        Dialogs().ShowMessage(this, ApplicationTitle(), FolderTakenText(*saved.FolderTakenBy));
        return;
    }
    shownSection_ = saved.Section;
    for (const auto& [fault, label] :
         {std::pair{saved.User, WithoutMnemonic(ui->UserLabel->text())},
          std::pair{saved.Nickname, WithoutMnemonic(ui->NicknameLabel->text())},
          std::pair{saved.Path, WithoutMnemonic(ui->PathLabel->text())}}) {
        if (fault != tarvelin::TValueFault::None) {
            Dialogs().ShowMessage(this, ApplicationTitle(), UnsavedValueText(label, fault));
        }
    }
    if (!saved.PasswordSaved) {
        Dialogs().ShowMessage(this, ApplicationTitle(), KeyringErrorText(saved.KeyringError));
    }
}

// The commands used most get the first choice of letters. The Tools menu's entries are pressed
// without Alt once the menu is open, so their letters need not differ from the window's.
void TFormMain::SetWindowMnemonics() {
    SetMnemonics({ui->ToolsMenu, ui->AboutAction, ui->DownloadButton, ui->ExitButton, ui->UserLabel,
                  ui->PasswordLabel, ui->PathLabel, ui->SaveDataCheckBox, ui->NicknameLabel});
    SetMnemonics({ui->ShowCardsAction, ui->OpenCardFolderAction, ui->OpenProgramFolderAction,
                  ui->ScheduleAction, ui->WholeInboxAction, ui->ForgetAccountAction});
}

void TFormMain::UpdateSaveDataEnabled() {
    ui->SaveDataCheckBox->setEnabled(!txtUser_->text().isEmpty() &&
                                     !ui->txtPassword->text().isEmpty() &&
                                     !ui->txtPath->text().isEmpty());
}

// Locked boxes hold the saved data; with several accounts saved, another one is still picked
// from the call sign box's list, whose line then takes no typing.
void TFormMain::OnSaveDataToggled() {
    const bool unlocked = !ui->SaveDataCheckBox->isChecked();
    const bool picking = accounts_.size() > 1 && !run_->IsRunning();
    ui->AccountBox->setEnabled(unlocked || picking);
    txtUser_->setReadOnly(!unlocked);
    ui->txtNickname->setEnabled(unlocked);
    ui->txtPassword->setEnabled(unlocked);
    ui->txtPath->setEnabled(unlocked);
    UpdateToolsMenu();
}

// A new call sign typed over a shown account is another account: the shown one's nickname would
// be sent for it unseen, so it goes with the call sign it belonged to, and comes back with it when
// the edit was a passing one.
void TFormMain::OnUserEdited() {
    const TSavedAccount* shown = shownSection_ ? SavedAccount(*shownSection_) : nullptr;
    if (shown != nullptr && !shown->Nickname.isEmpty()) {
        if (!ShownAccount()) {
            if (ui->txtNickname->text() == shown->Nickname) {
                ui->txtNickname->clear();
                nicknameWentWithCall_ = true;
            }
        } else if (std::exchange(nicknameWentWithCall_, false) &&
                   ui->txtNickname->text().isEmpty()) {
            ui->txtNickname->setText(shown->Nickname);
        }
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
        ui->DownloadButton->setEnabled(false); // until the run has ended, within moments
        return;
    }
    TTarvelinApplication::Guarded([this] { StartRun(); });
}

void TFormMain::StartRun(bool wholeInbox) {
    const tarvelin::TRunInputs inputs{
        txtUser_->text().toStdString(), ui->txtPassword->text().toStdString(),
        ui->txtPath->text().toStdString(), ui->txtNickname->text().toStdString()};
    // A fault of the texts is told before a run starts, and the focus goes to its box at once.
    std::optional<tarvelin::TInputFault> fault = tarvelin::CheckInputs(inputs);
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

bool TFormMain::AskedWaitAllowsRun(const tarvelin::TRunInputs& inputs) {
    const tarvelin::TAskedWait kept(
        tarvelin::AccountFiles(inputs.Path, inputs.User, inputs.QTHNickname).Wait,
        (FileFolders().State + tarvelin::AskedWaitFileName).toStdString());
    const tarvelin::TWallTime now = std::chrono::system_clock::now();
    const tarvelin::TAskedWait::TKept wait = kept.Read(now);
    if (wait.State == tarvelin::TAskedWait::TKept::Dropped) {
        // Told here: Read has removed the file, so the run finds nothing, and a status of the run's
        // would give way to the login's at once.
        ShowBox(Text(TMsg::KeptWaitDropped));
        return true;
    }
    if (wait.State != tarvelin::TAskedWait::TKept::Waiting) {
        return true;
    }
    const QString question = QString::fromStdString(
        tarvelin::Fill(Msg(TMsg::AskAnyway), {tarvelin::ClockText(wait.Until, now)}));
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
    ui->FolderButton->setEnabled(!running);
    ui->AboutAction->setEnabled(!running);
    UpdateToolsMenu();
    if (running) {
        for (QWidget* input :
             {static_cast<QWidget*>(ui->AccountBox), static_cast<QWidget*>(ui->txtNickname),
              static_cast<QWidget*>(ui->txtPassword), static_cast<QWidget*>(ui->txtPath),
              static_cast<QWidget*>(ui->SaveDataCheckBox)}) {
            input->setEnabled(false);
        }
    } else {
        OnSaveDataToggled();
        UpdateSaveDataEnabled();
    }
    const TMsg caption = running ? TMsg::StopCaption : TMsg::DownloadCaption;
    ui->DownloadButton->setText(Text(caption));
    SetWindowMnemonics();
    ui->DownloadButton->setAccessibleName(Text(caption));
    ui->DownloadButton->setToolTip(Text(running ? TMsg::StopHint : TMsg::DownloadHint));
    ui->DownloadButton->setEnabled(true);
}

void TFormMain::OnFolderClicked() {
    // The dialog opens on the folder chosen last in it, never on the box's text; a cancel puts
    // that folder (or nothing) back into the box.
    if (const std::optional<QString> chosen = Dialogs().SelectDirectory(this, lastChosenFolder_)) {
        lastChosenFolder_ = *chosen;
    }
    ui->txtPath->setText(lastChosenFolder_);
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
               .arg(QString::fromLatin1(qVersion()),
                    QString::fromStdString(tarvelin::TlsLibraryVersion())) +
           QStringLiteral("\n\n") + files;
}

void TFormMain::OnAboutClicked() {
    Dialogs().ShowAbout(this, Tr(TText::AboutCaption), AboutText());
}

void TFormMain::OnOpenCardFolderClicked() {
    OpenFolder(ui->txtPath->text());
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
    const bool folder = !ui->txtPath->text().isEmpty() && QFileInfo(ui->txtPath->text()).isDir();
    ui->OpenCardFolderAction->setEnabled(idle && folder);
    ui->WholeInboxAction->setEnabled(idle);
    ui->OpenProgramFolderAction->setEnabled(idle);
    ui->ScheduleAction->setEnabled(idle);
    ui->ShowCardsAction->setEnabled(folder);
    ui->ForgetAccountAction->setEnabled(idle && ShownAccount().has_value());
}

void TFormMain::OnScheduleClicked() {
    // What the window saves at closing: a run started by the schedule finds it only while the
    // box stays ticked.
    bool saved = false;
    if (ui->SaveDataCheckBox->isChecked()) {
        try {
            const std::vector<TSavedAccount> accounts =
                tarvelin::TSavedAccounts(SettingsFileName()).Read();
            saved = std::any_of(accounts.begin(), accounts.end(),
                                [](const TSavedAccount& a) { return !a.Path.isEmpty(); });
        } catch (const std::exception&) {
            saved = false; // an unreadable file holds nothing a run could use
        }
    }
    auto* dialog =
        new TScheduleDialog(this, TDailySchedule(QCoreApplication::applicationFilePath()), saved);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

void TFormMain::OnShowCardsClicked() {
    const QString folder = ui->txtPath->text();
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
    cards_->SetAccountFolders(AccountFolders());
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
    const QString fileName = SettingsFileName();
    if (ui->SaveDataCheckBox->isChecked()) {
        WriteConfFile(fileName);
        return;
    }
    // Only the account shown goes: the others were not in the boxes to be unticked.
    const std::optional<TSavedAccount> shown = ShownAccount();
    if (!shown || shownWithoutPassword_) {
        return;
    }
    try {
        tarvelin::TSavedAccounts(fileName).Forget(shown->Section);
    } catch (const ESettingsFileStays&) {
        Dialogs().ShowMessage(this, ApplicationTitle(), QStringLiteral("Error"));
    }
}

QLineEdit* TFormMain::Edit(TEditBox box) const {
    switch (box) {
    case TEditBox::txtUser:
        return txtUser_;
    case TEditBox::txtPassword:
        return ui->txtPassword;
    case TEditBox::txtNickname:
        return ui->txtNickname;
    case TEditBox::txtPath:
        break;
    }
    return ui->txtPath;
}

void TFormMain::ShowStatus(const QString& text) {
    ui->StatusLine->ShowText(text);
}

void TFormMain::ShowProgress(int minimum, int maximum, int position) {
    ui->ProgressBar->setRange(minimum, maximum);
    ui->ProgressBar->setValue(position);
}

void TFormMain::ShowTimeLeft(std::optional<std::chrono::seconds> left) {
    ui->ProgressBar->setTextVisible(left.has_value());
    if (left) {
        ui->ProgressBar->setFormat(QString::fromStdString(tarvelin::TimeLeftText(*left)));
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
