// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/settings/password_store.h"

// wincred.h needs windows.h before it.
// clang-format off
#include <windows.h>
#include <wincred.h>

// clang-format on

namespace tarvelin {

namespace {

// One generic credential per settings file, so that two copies of the program in two folders
// keep two passwords, as their settings files keep two call signs.
std::wstring TargetOf(const QString& settingsFile) {
    return (QStringLiteral("Tarvelin/") + settingsFile).toStdWString();
}

QString SystemMessage(DWORD code) {
    wchar_t* text = nullptr;
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    QString message = length > 0
                          ? QString::fromWCharArray(text, static_cast<qsizetype>(length)).trimmed()
                          : QStringLiteral("Credential Manager error %1").arg(code);
    ::LocalFree(text);
    return message;
}

} // namespace

TPasswordStore::TResult TPasswordStore::Lookup() const {
    const std::wstring target = TargetOf(settingsFile_);
    CREDENTIALW* credential = nullptr;
    if (!::CredReadW(target.c_str(), CRED_TYPE_GENERIC, 0, &credential)) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_NOT_FOUND) {
            return {TResult::Missing, std::nullopt, QString()};
        }
        return {TResult::Unreachable, std::nullopt, SystemMessage(error)};
    }
    // The password is kept as UTF-16, the way Windows keeps the passwords it shows.
    const QString password = QString::fromUtf16(
        reinterpret_cast<const char16_t*>(credential->CredentialBlob),
        static_cast<qsizetype>(credential->CredentialBlobSize / sizeof(char16_t)));
    ::SecureZeroMemory(credential->CredentialBlob, credential->CredentialBlobSize);
    ::CredFree(credential);
    return {TResult::Done, password, QString()};
}

TPasswordStore::TResult TPasswordStore::Write(const QString& password) const {
    std::wstring target = TargetOf(settingsFile_);
    std::u16string blob = password.toStdU16String();
    std::wstring user = QStringLiteral("Tarvelin").toStdWString();
    CREDENTIALW credential{};
    credential.Type = CRED_TYPE_GENERIC;
    credential.TargetName = target.data();
    credential.CredentialBlobSize = static_cast<DWORD>(blob.size() * sizeof(char16_t));
    credential.CredentialBlob = reinterpret_cast<BYTE*>(blob.data());
    // Stays on this computer for this user: not carried to others by a roaming profile.
    credential.Persist = CRED_PERSIST_LOCAL_MACHINE;
    credential.UserName = user.data();
    const bool written = ::CredWriteW(&credential, 0) != 0;
    const DWORD error = ::GetLastError();
    ::SecureZeroMemory(blob.data(), blob.size() * sizeof(char16_t));
    if (!written) {
        return {TResult::Unreachable, std::nullopt, SystemMessage(error)};
    }
    return {TResult::Done, std::nullopt, QString()};
}

TPasswordStore::TResult TPasswordStore::Remove() const {
    const std::wstring target = TargetOf(settingsFile_);
    if (::CredDeleteW(target.c_str(), CRED_TYPE_GENERIC, 0) ||
        ::GetLastError() == ERROR_NOT_FOUND) {
        return {TResult::Done, std::nullopt, QString()};
    }
    return {TResult::Unreachable, std::nullopt, SystemMessage(::GetLastError())};
}

} // namespace tarvelin
