// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/settings/saved_accounts.h"
#include "core/run/run_report.h"
#include "core/settings/ini_file.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace tarvelin {

// What the window's boxes hold as the user left them, and whether "Save my data" is ticked.
struct TAccountForm {
    QString User;
    QString Nickname;
    QString Password;
    QString Path;
    bool SaveData = false;
};

// An account as the window shows it.
struct TShownAccount {
    TSavedAccount Account;
    // Its saved password, which ticks "Save my data"; nothing when none could be had: the
    // password box stays empty, the box unticked, and PasswordMissing says why.
    std::optional<QString> Password;
    QString PasswordMissing;
};

// A question the window asks; Yes and No are its buttons.
struct TAccountQuestion {
    QString Text;
    QString Yes;
    QString No;
};

// What ticking "Save my data" comes to.
struct TSaveDataTick {
    // The folder holds another account's cards: the box goes unticked again, and this is told.
    QString Refused;
    // Whether the typed password, nickname and folder are a second account of the shown call
    // sign; No, or closing the question, is the second account (TakeAsSecondAccount).
    std::optional<TAccountQuestion> SecondAccount;
};

// A value closing could not save as typed: it kept its earlier value.
struct TUnsavedValue {
    TEditBox Box;
    TValueFault Fault;
};

// What closing the window tells, in this order; nothing of what is empty.
struct TClosing {
    QString FolderTaken; // nothing was saved: the folder holds another account's cards
    std::vector<TUnsavedValue> Unsaved;
    QString KeyringError; // the password could not be saved
    QString FileStays;    // the emptied settings file could not be deleted
};

// The account rules of the main window: which saved account it shows, what a tick of "Save my
// data" saves, when the same call sign is a second account, what forgetting takes and what
// closing keeps. The window binds its boxes to it: it hands over what they hold and shows the
// texts, the questions and the accounts that come back.
class TAccountBook {
  public:
    // The settings file; the keyring entries of its accounts' passwords follow from its name.
    explicit TAccountBook(QString fileName);

    const QString& FileName() const { return saved_.FileName(); }

    // Reads the saved accounts anew; the shown account stays shown. Throws EFOpenError when the
    // file exists but cannot be read.
    void Read();
    // The saved accounts as read last, in their order.
    const std::vector<TSavedAccount>& Accounts() const { return accounts_; }
    // Their folders, for the card window.
    QStringList Folders() const;
    // The saved account of a section; nothing when none is saved there.
    std::optional<TSavedAccount> Saved(const QString& section) const;
    // The account shown, while the call sign typed is still its own.
    std::optional<TSavedAccount> Shown(const TAccountForm& form) const;

    // Shows a saved account with its password from the keyring. Shown without it, the account is
    // only looked at: closing with "Save my data" unticked keeps it, until the user unticks the
    // box. showTexts puts the account's texts into the boxes before the keyring is asked, which
    // may ask the user to unlock it over the window.
    TShownAccount Show(const TSavedAccount& account,
                       const std::function<void(const TSavedAccount&)>& showTexts = {});
    // Before another account is picked while the data is saved, the only change the locked boxes
    // allow, another folder, is kept, as closing would keep it; nothing else is written, and the
    // keyring is asked only when there is a folder to keep. Throws as TSavedAccounts::Save does.
    void KeepShownFolder(const QString& picked, const TAccountForm& form) const;
    // A new call sign typed over the shown account is another account: the shown one's nickname
    // would be sent for it unseen, so it goes with the call sign it belonged to, and comes back
    // with it when the edit was a passing one. The text the nickname box holds now; nothing when
    // it stays.
    std::optional<QString> UserEdited(const TAccountForm& form);

    // "Save my data" ticked by the user. Asks the keyring for the shown account's password when
    // only that can tell a second account.
    TSaveDataTick SaveDataTicked(const TAccountForm& form) const;
    // The answer to TSaveDataTick::SecondAccount: the typed data is saved as a new account.
    void TakeAsSecondAccount();
    // "Save my data" unticked by the user: closing forgets the shown account, also one shown
    // without its password.
    void SaveDataUnticked();

    // The question before the shown account is forgotten; nothing when no account is shown.
    std::optional<TAccountQuestion> ForgetQuestion(const TAccountForm& form) const;
    // Forgets the shown account, its password included; none is shown until Show. The box's text
    // when the emptied settings file stays, else empty. Throws EFOpenError or EFCreateError when
    // the file cannot be read or written.
    QString ForgetShown(const TAccountForm& form);

    // What closing keeps: with "Save my data" ticked, the typed data, saved beside the other
    // accounts; unticked, every account but the shown one, which goes unless it was only looked
    // at. Throws as TSavedAccounts::Save and Forget do.
    TClosing Close(const TAccountForm& form);
    // Whether a run started by the schedule finds saved data: only while the box stays ticked,
    // from what the file holds.
    bool ScheduleFindsData(const TAccountForm& form) const;

  private:
    const TSavedAccount* Find(const QString& section) const;

    TSavedAccounts saved_;
    std::vector<TSavedAccount> accounts_;
    // The section of the account shown, picked or read at start, while the call sign box holds
    // its call sign.
    std::optional<QString> shownSection_;
    // The shown account came without its password (none saved, or the keyring locked or away).
    bool shownWithoutPassword_ = false;
    // The shown account's nickname went as another call sign was typed.
    bool nicknameWentWithCall_ = false;
};

} // namespace tarvelin
