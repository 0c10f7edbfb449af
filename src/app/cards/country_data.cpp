// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/cards/country_data.h"

#include "app/desktop/desktop.h"
#include "app/i18n/window_texts.h"

#include <QDir>
#include <QFileInfo>
#include <exception>

namespace tarvelin {

namespace {

constexpr const char* FileName = "cty.csv";

std::shared_ptr<const TCountryFile> Read(const QString& path) {
    try {
        std::optional<TCountryFile> file = TCountryFile::ReadFile(path.toStdString());
        return file ? std::make_shared<const TCountryFile>(std::move(*file)) : nullptr;
    } catch (const std::exception&) {
        return nullptr; // a file that cannot be opened is as good as none
    }
}

} // namespace

TCountryData ReadCountryData(const QString& userFolder, const QString& shippedFolder) {
    TCountryData data;
    const QString own = QDir(userFolder).filePath(FileName);
    if (!userFolder.isEmpty() && QFileInfo::exists(own)) {
        data.File = Read(own);
        if (data.File) {
            data.Path = own;
            return data;
        }
    }
    const QString shipped = QDir(shippedFolder).filePath(FileName);
    data.File = Read(shipped);
    if (data.File) {
        data.Path = shipped;
        if (!userFolder.isEmpty() && QFileInfo::exists(own)) {
            data.Problem =
                Tr(TText::CardsCountryFileUnread)
                    .arg(QDir::toNativeSeparators(own), QDir::toNativeSeparators(shippedFolder));
        }
    } else {
        data.Problem = Tr(TText::CardsNoCountryFile).arg(QDir::toNativeSeparators(userFolder));
    }
    return data;
}

QString UserCountryFolder() {
    if (FileFolders().BesideProgram) {
        return ProgramFolder();
    }
#ifdef _WIN32
    return FileFolders().Settings;
#else
    // Data, not settings: the XDG data folder, as the other programs of the shack keep theirs.
    const QString set = qEnvironmentVariable("XDG_DATA_HOME");
    const QString base =
        QDir::isAbsolutePath(set) ? set : QDir::homePath() + QStringLiteral("/.local/share");
    return QDir::cleanPath(base + QStringLiteral("/tarvelin")) + '/';
#endif
}

QString ShippedCountryFolder() {
#ifdef _WIN32
    return QDir::toNativeSeparators(
        QDir(ProgramFolder()).filePath(QStringLiteral("hamradio-files")));
#else
    return QString::fromUtf8(DebianCountryFolder);
#endif
}

QString ContinentText(TContinent continent) {
    switch (continent) {
    case TContinent::Africa:
        return Tr(TText::ContinentAfrica);
    case TContinent::Antarctica:
        return Tr(TText::ContinentAntarctica);
    case TContinent::Asia:
        return Tr(TText::ContinentAsia);
    case TContinent::Europe:
        return Tr(TText::ContinentEurope);
    case TContinent::NorthAmerica:
        return Tr(TText::ContinentNorthAmerica);
    case TContinent::Oceania:
        return Tr(TText::ContinentOceania);
    case TContinent::SouthAmerica:
        return Tr(TText::ContinentSouthAmerica);
    }
    return {};
}

const TCountryData& CountryData() {
    static const TCountryData data = ReadCountryData(UserCountryFolder(), ShippedCountryFolder());
    return data;
}

} // namespace tarvelin
