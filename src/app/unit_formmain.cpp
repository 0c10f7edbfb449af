#include "unit_formmain.h"

#include "desktop.h"
#include "dialogs.h"
#include "ini_file.h"
#include "message_catalogue.h"
#include "password_store.h"
#include "ui_unit_formmain.h"

#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QProxyStyle>

using tarvelin::Msg;
using tarvelin::TEditBox;
using tarvelin::TMsg;

namespace {

QString SettingsFileName() {
    return ProgramFolder() + QStringLiteral("config.ini");
}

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

} // namespace

TFormMain::TFormMain(QWidget* parent)
    : QMainWindow(parent), ui(new Ui::TFormMain),
      run_(*this, Session, ProgramFolder().toStdString()) {
    Session.ServiceRoot = TARVELIN_SERVICE_ROOT;
    ui->setupUi(this);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    centralWidget()->setFixedSize(633, 333);
    setFixedSize(633, 333 + ui->MainMenu1->sizeHint().height());

    auto* passwordStyle = new TStarPasswordStyle;
    passwordStyle->setParent(this);
    ui->txtPassword->setStyle(passwordStyle);

    ui->Button1->setIcon(QIcon(QStringLiteral(":/images/exit.png")));
    ui->Button2->setIcon(QIcon(QStringLiteral(":/images/download.png")));
    ui->Button3->setIcon(QIcon(QStringLiteral(":/images/folder.png")));
    ui->Label1->setBuddy(ui->txtUser);
    ui->Label2->setBuddy(ui->txtPassword);
    ui->Label3->setBuddy(ui->txtPath);
    for (QWidget* passive :
         {static_cast<QWidget*>(ui->ProgressBar1), static_cast<QWidget*>(ui->LabelMessages)}) {
        passive->setFocusPolicy(Qt::NoFocus);
    }
    ShowProgress();
    move(CentredOnDesktop(size()));

    // Connected only now: building the window from its resource raises no change events.
    connect(ui->txtUser, &QLineEdit::textChanged, this, &TFormMain::txtUserChange);
    connect(ui->txtPassword, &QLineEdit::textChanged, this, &TFormMain::txtPasswordChange);
    connect(ui->txtPath, &QLineEdit::textChanged, this, &TFormMain::txtPathChange);
    connect(ui->CheckBox1, &QCheckBox::toggled, this, &TFormMain::CheckBox1Change);
    connect(ui->Button1, &QPushButton::clicked, this, &TFormMain::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, &TFormMain::Button2Click);
    connect(ui->Button3, &QPushButton::clicked, this, &TFormMain::Button3Click);
    connect(ui->MenuItem1, &QAction::triggered, this, &TFormMain::MenuItem1Click);
}

TFormMain::~TFormMain() = default;

void TFormMain::FormCreate() {
    ui->Label1->setText(Text(TMsg::Label1Msg));
    ui->Label2->setText(Text(TMsg::Label2Msg));
    ui->Label3->setText(Text(TMsg::Label3Msg));
    ui->Button1->setToolTip(Text(TMsg::HintButton1));
    ui->Button2->setToolTip(Text(TMsg::HintButton2));
    ui->Button3->setToolTip(Text(TMsg::HintButton3));
    ui->Button3->setAccessibleName(Text(TMsg::HintButton3));
    ui->CheckBox1->setText(Text(TMsg::CheckBox1Msg));
    ui->CheckBox1->setEnabled(false);
    ui->Button1->setText(Text(TMsg::Button1Msg));
    ui->Button2->setText(Text(TMsg::Button2Msg));
    ui->LabelMessages->ShowText(QString());
    setMaximumSize(size());
    ConfFileName = SettingsFileName();
    if (QFileInfo::exists(ConfFileName)) {
        ReadConfFile(ConfFileName);
        ui->CheckBox1->setChecked(true);
    }
}

bool TFormMain::ReadConfFile(const QString& fileName) {
    const tarvelin::TIniFile ini(fileName.toStdString());
    const QString root = QString::fromStdString(ini.ReadString("Preferences", "ServiceRoot"));
    if (!root.isEmpty()) {
        Session.ServiceRoot = root.toStdString();
    }
    ui->txtUser->setText(QString::fromStdString(ini.ReadString("eQSL_User", "User")));
    const std::optional<QString> saved = TPasswordStore(fileName).Read();
    ui->txtPassword->setText(
        saved ? *saved : QString::fromStdString(ini.ReadString("eQSL_User", "Password")));
    ui->txtPath->setText(QString::fromStdString(ini.ReadString("Preferences", "Path")));
    return true;
}

QString TFormMain::KeyringErrorText(const QString& reason) {
    return tr("The password could not be saved to the system keyring: %1", "KEYRINGERROR")
        .arg(reason);
}

QString TFormMain::UnsavedValueText(const QString& label) {
    QString name = label.trimmed();
    if (name.endsWith(':')) {
        name.chop(1);
    }
    return tr("\"%1\" was not saved: it holds a line break or another control character.",
              "UNSAVEDVALUE")
        .arg(name);
}

bool TFormMain::WriteConfFile(const QString& fileName) {
    tarvelin::TIniFile ini(fileName.toStdString());
    // A value that cannot stand on one line keeps its earlier saved value, and the user learns
    // why; the other values are saved all the same.
    const auto save = [&](const char* section, const char* key, const QLineEdit* edit,
                          const QLabel* label) {
        if (!ini.WriteString(section, key, edit->text().toStdString())) {
            Dialogs().ShowMessage(this, ApplicationTitle(), UnsavedValueText(label->text()));
        }
    };
    save("eQSL_User", "User", ui->txtUser, ui->Label1);
    ini.DeleteKey("eQSL_User", "Password");
    save("Preferences", "Path", ui->txtPath, ui->Label3);
    const TPasswordStore::TResult saved = TPasswordStore(fileName).Write(ui->txtPassword->text());
    if (!saved.ok) {
        Dialogs().ShowMessage(
            this, ApplicationTitle(),
            tr("The password could not be saved to the system keyring: %1", "KEYRINGERROR")
                .arg(saved.error));
    }
    return true;
}

void TFormMain::CheckMyCheckBox() {
    ui->CheckBox1->setEnabled(!ui->txtUser->text().isEmpty() &&
                              !ui->txtPassword->text().isEmpty() && !ui->txtPath->text().isEmpty());
}

void TFormMain::CheckBox1Change() {
    const bool unlocked = !ui->CheckBox1->isChecked();
    ui->txtUser->setEnabled(unlocked);
    ui->txtPassword->setEnabled(unlocked);
    ui->txtPath->setEnabled(unlocked);
}

void TFormMain::txtUserChange() {
    CheckMyCheckBox();
}
void TFormMain::txtPasswordChange() {
    CheckMyCheckBox();
}
void TFormMain::txtPathChange() {
    CheckMyCheckBox();
}

void TFormMain::Button1Click() {
    close();
}

void TFormMain::Button2Click() {
    run_.Button2Click();
}

void TFormMain::Button3Click() {
    // The dialog opens on the folder chosen last in it, never on the box's text; a cancel puts
    // that folder (or nothing) back into the box.
    if (const std::optional<QString> chosen = Dialogs().SelectDirectory(this, lastChosenFolder_)) {
        lastChosenFolder_ = *chosen;
    }
    ui->txtPath->setText(lastChosenFolder_);
}

void TFormMain::MenuItem1Click() {}

void TFormMain::closeEvent(QCloseEvent* event) {
    // Ignored until FormClose is through: when it fails, the error is reported and the window
    // stays open.
    event->ignore();
    FormClose();
    event->accept();
}

void TFormMain::FormClose() {
    const QString fileName = SettingsFileName();
    if (ui->CheckBox1->isChecked()) {
        WriteConfFile(fileName);
        return;
    }
    TPasswordStore(fileName).Remove();
    if (QFileInfo::exists(fileName) && !QFile::remove(fileName)) {
        Dialogs().ShowMessage(this, ApplicationTitle(), QStringLiteral("Error"));
    }
}

QLineEdit* TFormMain::Edit(TEditBox box) const {
    switch (box) {
    case TEditBox::txtUser:
        return ui->txtUser;
    case TEditBox::txtPassword:
        return ui->txtPassword;
    case TEditBox::txtPath:
        break;
    }
    return ui->txtPath;
}

std::string TFormMain::EditText(TEditBox box) const {
    return Edit(box)->text().toStdString();
}

void TFormMain::Messages(const std::string& MyText) {
    ui->LabelMessages->ShowText(QString::fromStdString(MyText));
}

void TFormMain::ShowMessage(const std::string& text) {
    Dialogs().ShowMessage(this, ApplicationTitle(), QString::fromStdString(text));
}

void TFormMain::SetFocus(TEditBox box) {
    QLineEdit* edit = Edit(box);
    if (edit->isEnabled()) {
        edit->setFocus(Qt::OtherFocusReason);
    }
}

void TFormMain::ProgressSetMin(int value) {
    progress_.SetMin(value);
    ShowProgress();
}

void TFormMain::ProgressSetMax(int value) {
    progress_.SetMax(value);
    ShowProgress();
}

void TFormMain::ProgressStepBy(int delta) {
    progress_.StepBy(delta);
    ShowProgress();
}

void TFormMain::ProgressRefresh() {
    // Painting the bar is costly and a long inbox steps it far more often than its fill moves
    // by a pixel, so an unchanged fill is not painted again.
    const QProgressBar* bar = ui->ProgressBar1;
    const long span = static_cast<long>(bar->maximum()) - bar->minimum();
    const long fill =
        span > 0 ? (static_cast<long>(bar->value()) - bar->minimum()) * bar->width() / span : 0;
    if (fill != paintedFill_ || span != paintedSpan_) {
        paintedFill_ = fill;
        paintedSpan_ = span;
        ui->ProgressBar1->repaint();
    }
}

void TFormMain::ShowProgress() {
    ui->ProgressBar1->setRange(progress_.Min(), progress_.Max());
    ui->ProgressBar1->setValue(progress_.Position());
}
