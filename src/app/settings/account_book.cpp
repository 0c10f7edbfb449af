// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/settings/account_book.h"

#include "app/i18n/window_texts.h"
#include "app/settings/saved_settings.h"

#include <QDir>
#include <algorithm>
#include <exception>
#include <utility>

namespace tarvelin {

namespace {

// The box when the emptied settings file could not be deleted. Deliberately never translated:
// it is shown as it always was.
const QString SettingsFileStaysText = QStringLiteral("Error");

QString FolderTakenText(const TSavedAccount& owner, const QString& user) {
    return Tr(TText::AccountFolderTaken)
        .arg(QDir::toNativeSeparators(owner.Path), owner.Name(), user);
}

} // namespace

TAccountBook::TAccountBook(QString fileName) : saved_(std::move(fileName)) {}

void TAccountBook::Read() {
    accounts_ = saved_.Read();
}

QStringList TAccountBook::Folders() const {
    QStringList folders;
    for (const TSavedAccount& account : accounts_) {
        if (!account.Path.isEmpty()) {
            folders << account.Path;
        }
    }
    return folders;
}

const TSavedAccount* TAccountBook::Find(const QString& section) const {
    const auto found = std::find_if(accounts_.begin(), accounts_.end(),
                                    [&](const TSavedAccount& a) { return a.Section == section; });
    return found != accounts_.end() ? &*found : nullptr;
}

std::optional<TSavedAccount> TAccountBook::Saved(const QString& section) const {
    const TSavedAccount* found = Find(section);
    return found != nullptr ? std::optional<TSavedAccount>(*found) : std::nullopt;
}

std::optional<TSavedAccount> TAccountBook::Shown(const TAccountForm& form) const {
    for (const TSavedAccount& account : accounts_) {
        if (shownSection_ && account.Section == *shownSection_ &&
            account.User.trimmed().compare(form.User.trimmed(), Qt::CaseInsensitive) == 0) {
            return account;
        }
    }
    return std::nullopt;
}

TShownAccount TAccountBook::Show(const TSavedAccount& account,
                                 const std::function<void(const TSavedAccount&)>& showTexts) {
    shownSection_ = account.Section;
    if (showTexts) {
        showTexts(account);
    }
    nicknameWentWithCall_ = false;
    const TPasswordStore::TResult password = saved_.Password(account);
    shownWithoutPassword_ = !password.Password || password.Password->isEmpty();
    TShownAccount shown{account, std::nullopt, QString()};
    if (shownWithoutPassword_) {
        shown.PasswordMissing = PasswordMissingText(password, TPasswordUse::Typed);
    } else {
        shown.Password = *password.Password;
    }
    return shown;
}

void TAccountBook::KeepShownFolder(const QString& picked, const TAccountForm& form) const {
    if (!shownSection_ || *shownSection_ == picked || !form.SaveData) {
        return;
    }
    const TSavedAccount* shown = Find(*shownSection_);
    if (shown != nullptr && shown->Path != form.Path) {
        saved_.Save(shownSection_, shown->User, form.Password, form.Path, form.Nickname);
    }
}

std::optional<QString> TAccountBook::UserEdited(const TAccountForm& form) {
    const TSavedAccount* shown = shownSection_ ? Find(*shownSection_) : nullptr;
    if (shown == nullptr || shown->Nickname.isEmpty()) {
        return std::nullopt;
    }
    if (!Shown(form)) {
        if (form.Nickname == shown->Nickname) {
            nicknameWentWithCall_ = true;
            return QString();
        }
    } else if (std::exchange(nicknameWentWithCall_, false) && form.Nickname.isEmpty()) {
        return shown->Nickname;
    }
    return std::nullopt;
}

// Each account keeps its collection, nights and locks in its folder: a folder that holds another
// account's cards is refused when the data is to be saved, not only at closing.
//
// The shown account's call sign with another folder and another password or QTH nickname may be
// a second eQSL account of that call sign (eQSL tells them apart by the password, or by the
// nickname where the password is the same) or the account's new ones: only the user knows.
TSaveDataTick TAccountBook::SaveDataTicked(const TAccountForm& form) const {
    TSaveDataTick tick;
    if (const std::optional<TSavedAccount> owner =
            FolderTakenBy(accounts_, shownSection_, form.User, form.Path, form.Nickname)) {
        tick.Refused = FolderTakenText(*owner, form.User);
        return tick;
    }
    const std::optional<TSavedAccount> shown = Shown(form);
    if (!shown || shown->Path.isEmpty() || SameFolder(shown->Path, form.Path)) {
        return tick;
    }
    // Two QTHs of a call sign may share the password, told apart by their nicknames; that needs
    // no keyring to tell.
    const bool otherNickname = !SameAccountName(*shown, shown->User, form.Nickname);
    if (!otherNickname) {
        const TPasswordStore::TResult saved = saved_.Password(*shown);
        if (!saved.Password || *saved.Password == form.Password) {
            return tick;
        }
    }
    tick.SecondAccount = TAccountQuestion{
        Tr(otherNickname ? TText::SameCallNicknameQuestion : TText::SameCallQuestion)
            .arg(shown->User, QDir::toNativeSeparators(shown->Path)),
        Tr(TText::SameAccountButton), Tr(TText::SecondAccountButton)};
    return tick;
}

void TAccountBook::TakeAsSecondAccount() {
    shownSection_.reset();
}

void TAccountBook::SaveDataUnticked() {
    shownWithoutPassword_ = false; // the user asks to forget the shown account
}

std::optional<TAccountQuestion> TAccountBook::ForgetQuestion(const TAccountForm& form) const {
    const std::optional<TSavedAccount> shown = Shown(form);
    if (!shown) {
        return std::nullopt;
    }
    return TAccountQuestion{
        Tr(TText::ForgetAccountQuestion).arg(shown->Name(), QDir::toNativeSeparators(shown->Path)),
        Tr(TText::ForgetAccountYes), Tr(TText::ForgetAccountNo)};
}

QString TAccountBook::ForgetShown(const TAccountForm& form) {
    const std::optional<TSavedAccount> shown = Shown(form);
    shownSection_.reset();
    if (!shown) {
        return QString();
    }
    try {
        saved_.Forget(shown->Section);
    } catch (const ESettingsFileStays&) {
        return SettingsFileStaysText;
    }
    return QString();
}

// A value that could not be saved is told; the others are saved all the same.
TClosing TAccountBook::Close(const TAccountForm& form) {
    TClosing closing;
    if (form.SaveData) {
        const TSavedAccounts::TSaveResult saved =
            saved_.Save(shownSection_, form.User, form.Password, form.Path, form.Nickname);
        if (saved.FolderTakenBy) {
            closing.FolderTaken = FolderTakenText(*saved.FolderTakenBy, form.User);
            return closing;
        }
        shownSection_ = saved.Section;
        for (const TUnsavedValue& value : {TUnsavedValue{TEditBox::txtUser, saved.User},
                                           TUnsavedValue{TEditBox::txtNickname, saved.Nickname},
                                           TUnsavedValue{TEditBox::txtPath, saved.Path}}) {
            if (value.Fault != TValueFault::None) {
                closing.Unsaved.push_back(value);
            }
        }
        if (!saved.PasswordSaved) {
            closing.KeyringError = Tr(TText::KeyringError).arg(saved.KeyringError);
        }
        return closing;
    }
    // Only the account shown goes: the others were not in the boxes to be unticked.
    const std::optional<TSavedAccount> shown = Shown(form);
    if (!shown || shownWithoutPassword_) {
        return closing;
    }
    try {
        saved_.Forget(shown->Section);
    } catch (const ESettingsFileStays&) {
        closing.FileStays = SettingsFileStaysText;
    }
    return closing;
}

bool TAccountBook::ScheduleFindsData(const TAccountForm& form) const {
    if (!form.SaveData) {
        return false;
    }
    try {
        const std::vector<TSavedAccount> accounts = saved_.Read();
        return std::any_of(accounts.begin(), accounts.end(),
                           [](const TSavedAccount& a) { return !a.Path.isEmpty(); });
    } catch (const std::exception&) {
        return false; // an unreadable file holds nothing a run could use
    }
}

} // namespace tarvelin
