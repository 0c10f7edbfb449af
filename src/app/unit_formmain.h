#pragma once

#include "download_run.h"
#include "progress_range.h"
#include "run_window.h"

#include <QMainWindow>
#include <memory>

namespace Ui {
class TFormMain;
}
class QLineEdit;

// The main window: the three inputs, "Save my data", the commands and the run's status line and
// progress bar.
class TFormMain : public QMainWindow, public tarvelin::TRunWindow {
    Q_OBJECT

  public:
    explicit TFormMain(QWidget* parent = nullptr);
    ~TFormMain() override;

    // Sets the texts, the lock's start state and the settings; runs once, before the first show.
    void FormCreate();

    void CheckMyCheckBox();
    void CheckBox1Change();
    void txtUserChange();
    void txtPasswordChange();
    void txtPathChange();
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void MenuItem1Click();

    // The saved settings: user and folder in the settings file, the password in the keyring.
    bool ReadConfFile(const QString& fileName);
    bool WriteConfFile(const QString& fileName);
    static QString KeyringErrorText(const QString& reason);
    static QString UnsavedValueText(const QString& label);

    // tarvelin::TRunWindow
    std::string EditText(tarvelin::TEditBox box) const override;
    void Messages(const std::string& MyText) override;
    void ShowMessage(const std::string& text) override;
    void SetFocus(tarvelin::TEditBox box) override;
    void ProgressSetMin(int value) override;
    void ProgressSetMax(int value) override;
    void ProgressStepBy(int delta) override;
    void ProgressRefresh() override;

    std::unique_ptr<Ui::TFormMain> ui;
    QString ConfFileName;
    // The service session of this program start: its address, cookies and card format.
    tarvelin::TEQSLSession Session;

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void FormClose();
    QLineEdit* Edit(tarvelin::TEditBox box) const;
    void ShowProgress();

    tarvelin::TProgressRange progress_;
    tarvelin::TDownloadRun run_;
    QString lastChosenFolder_;
    long paintedFill_ = -1;
    long paintedSpan_ = -1;
};
