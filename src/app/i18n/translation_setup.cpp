// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/i18n/translation_setup.h"

#include "core/i18n/translation.h"

#include <QCoreApplication>
#include <QLocale>
#include <QTranslator>
#include <memory>

namespace tarvelin {

namespace {

// Offers every text Qt shows to the companion file first, then the program's file.
class TTextTranslator : public QTranslator {
  public:
    explicit TTextTranslator(TFoundTranslations found) : found_(std::move(found)) {}

    QString translate(const char* context, const char* sourceText, const char* disambiguation,
                      int) const override {
        const std::string key = TranslationKeyOf(context, sourceText, disambiguation);
        for (const auto* file : {found_.Companion.get(), found_.Program.get()}) {
            if (file == nullptr) {
                continue;
            }
            if (const std::optional<std::string> text = file->Translate(key, sourceText)) {
                return QString::fromStdString(*text);
            }
        }
        return {};
    }

    bool isEmpty() const override { return false; }

  private:
    TFoundTranslations found_;
};

TUserLocale SystemLocale() {
    const QLocale locale = QLocale::system();
    if (locale.language() == QLocale::C) {
        return {};
    }
    return {QLocale::languageToCode(locale.language()).toStdString(),
            locale.territory() == QLocale::AnyTerritory
                ? std::string()
                : QLocale::territoryToCode(locale.territory()).toStdString()};
}

} // namespace

std::string TranslationKeyOf(const char* context, const char* sourceText,
                             const char* disambiguation) {
    const std::string owner = context != nullptr ? context : "";
    if (disambiguation != nullptr && *disambiguation != '\0') {
        return QString::fromStdString(owner).toUpper().toStdString() + "." + disambiguation;
    }
    return owner + "." + (sourceText != nullptr ? sourceText : "");
}

void SetUpTranslation(const QStringList& arguments, const QStringList& folders,
                      const QString& programName) {
    std::vector<std::string> args;
    for (const QString& argument : arguments) {
        args.push_back(argument.toStdString());
    }
    const std::optional<std::string> lang =
        qEnvironmentVariableIsSet("LANG")
            ? std::optional(qEnvironmentVariable("LANG").toStdString())
            : std::nullopt;
    const std::string language = ChooseLanguage(args, lang, SystemLocale());
    TFoundTranslations found;
    for (const QString& folder : folders) {
        found = FindTranslations(folder.toStdString(), programName.toStdString(), language);
        if (found.Program) {
            break;
        }
    }
    if (!found.Program) {
        return;
    }
    TranslateCatalogueFrom(*found.Program);
    // Owned by the application, so it serves both windows until the program ends.
    auto* translator = new TTextTranslator(std::move(found));
    translator->setParent(QCoreApplication::instance());
    QCoreApplication::installTranslator(translator);
}

} // namespace tarvelin
