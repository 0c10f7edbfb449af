// SPDX-License-Identifier: GPL-3.0-or-later
// Where the program keeps its files: beside itself when it may write there, in the user's folders
// when it was installed or lies in a folder it cannot write in. Real folders, a real read-only
// mount, and the real program started with --download.
#include "app/desktop/desktop.h"
#include "app/settings/saved_settings.h"
#include "core/settings/ini_file.h"
#include "fake_eqsl.h"
#include "inbox_builder.h"
#include "program_files.h"
#include "temp_dir.h"
#include "user_folders_for_tests.h"

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>

using namespace tarvelin::testing;
namespace fs = std::filesystem;

using namespace tarvelin;

namespace {

std::vector<std::string> Names(const fs::path& folder) {
    std::vector<std::string> names;
    if (fs::is_directory(folder)) {
        for (const auto& entry : fs::directory_iterator(folder)) {
            names.push_back(entry.path().filename().string());
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

#ifndef _WIN32
// The folder read-only for everyone, root included, as a read-only file system holds it; gone
// again with this object. Only root may mount: elsewhere the case says it was not run.
class TReadOnlyFolder {
  public:
    explicit TReadOnlyFolder(const fs::path& folder)
        : folder_(QString::fromStdString(folder.string())) {
        mounted_ = Mount({"--bind", folder_, folder_});
        if (mounted_ && !Mount({"-o", "remount,bind,ro", folder_})) {
            Unmount();
        }
    }
    ~TReadOnlyFolder() { Unmount(); }
    TReadOnlyFolder(const TReadOnlyFolder&) = delete;
    TReadOnlyFolder& operator=(const TReadOnlyFolder&) = delete;

    bool Held() const { return mounted_; }

  private:
    static bool Run(const QString& program, const QStringList& arguments) {
        QProcess process;
        process.start(program, arguments);
        return process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit &&
               process.exitCode() == 0;
    }
    static bool Mount(const QStringList& arguments) { return Run("mount", arguments); }
    void Unmount() {
        if (mounted_) {
            Run("umount", {folder_});
            mounted_ = false;
        }
    }

    QString folder_;
    bool mounted_ = false;
};

#endif

TEST(FileFolders, AProgramKeepsItsFilesBesideItselfOnlyWhereItMayWriteAndIsNotInstalled) {
    TTempDir root;
    const fs::path portable = root.Path() / "portable";
    const fs::path readOnly = root.Path() / "read-only";
    const fs::path installedBin = root.Path() / "usr" / "bin";
    fs::create_directories(portable);
    fs::create_directories(readOnly);
    fs::create_directories(installedBin);
    fs::create_directories(root.Path() / "usr" / "share" / "tarvelin" / "languages");
#ifdef _WIN32
    // Windows names the user's roaming application data; the variable says the same. A folder
    // the user may not write in needs rights that Wine, run as root here, does not hold to.
    const QString userFolder =
        QDir::toNativeSeparators(QDir::cleanPath(qEnvironmentVariable("APPDATA")) + "/Tarvelin/");
    const QString userSettings = userFolder;
    const QString userState = userFolder;
    const bool readOnlyHeld = false;
#else
    const TUserFolders user(root.Path() / "home");
    const QString userSettings = FolderText(user.Settings());
    const QString userState = FolderText(user.State());
    const TReadOnlyFolder mount(readOnly);
    const bool readOnlyHeld = mount.Held();
#endif
    struct Case {
        const char* what;
        fs::path programFolder;
        bool beside;
    };
    for (const Case& c : {Case{"writable", portable, true}, Case{"read-only", readOnly, false},
                          Case{"installed", installedBin, false}}) {
        if (c.programFolder == readOnly && !readOnlyHeld) {
            continue;
        }
        const TFileFolders folders = FileFoldersFor(FolderText(c.programFolder));
        EXPECT_EQ(folders.BesideProgram, c.beside) << c.what;
        EXPECT_EQ(folders.Settings, c.beside ? FolderText(c.programFolder) : userSettings)
            << c.what;
        EXPECT_EQ(folders.State, c.beside ? FolderText(c.programFolder) : userState) << c.what;
        // The probe leaves nothing behind, and makes none of the user's folders.
        EXPECT_EQ(Names(c.programFolder), std::vector<std::string>()) << c.what;
        EXPECT_FALSE(fs::exists(root.Path() / "home" / "config")) << c.what;
    }
#ifndef _WIN32
    if (!readOnlyHeld) {
        GTEST_SKIP() << "the read-only case needs root for its bind mount";
    }
#endif
}

// The real program, run as a timer runs it, in a folder of its own.
class ProgramFolderRun : public ::testing::Test {
  protected:
    void SetUp() override {
        images = Serve(service, {NumberedContact("OH#FLD", 1), NumberedContact("OH#FLD", 2)});
        fs::create_directories(programFolder);
        fs::copy_file(TARVELIN_PROGRAM, program);
        fs::create_directories(cards);
        // eQSL asks to wait for hours at the second card: the run leaves its note of until when.
        service.SetFault(images[1], {.Status = 429, .Body = "wait", .RetryAfter = "7200"});
        environment.insert("XDG_CONFIG_HOME", QString::fromStdString((home / "config").string()));
        environment.insert("XDG_STATE_HOME", QString::fromStdString((home / "state").string()));
    }

    // What the window leaves when "Save my data" is ticked at closing, pointed at the fake. These
    // runs tell the desktop nothing: the tests' session bus is shared with the notice tests.
    void SaveAsTheWindowDoes(const QString& confFile) const {
        TSavedSettings::Save(confFile, "AG5R", "secret", QString::fromStdString(cards.string()));
        tarvelin::TIniFile ini(confFile.toStdString());
        ini.WriteString("Preferences", "ServiceRoot", service.Root());
        ini.WriteString("Preferences", "CardPause", "0");
        ini.WriteString("Preferences", "Notify", "0");
    }

    int Run(const QStringList& arguments, QString* err = nullptr) const {
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(QString::fromStdString(program.string()), arguments);
        EXPECT_TRUE(process.waitForFinished(60000));
        if (err != nullptr) {
            *err = QString::fromUtf8(process.readAllStandardError());
        }
        return process.exitCode();
    }

    TFakeEQSL service;
    std::vector<std::string> images;
    TTempDir root;
    fs::path programFolder = root.Path() / "program";
    fs::path program = programFolder / ProgramName;
    fs::path cards = root.Path() / "cards";
    fs::path home = root.Path() / "home";
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // eQSL's wait is kept for every account of the computer too.
    std::vector<std::string> runFiles = {"eqsl-wait.txt", "inbox.tmp", "tarvelin.lock"};
    // Beside the card: the account's lock, eQSL's wait, the collection of eQSL's records and what
    // the nights remember, which every copy of the program keeps.
    std::vector<std::string> cardFolder = {CardName(NumberedContact("OH#FLD", 1)),
                                           "eqsl-inbox-AG5R.adi", "eqsl-inbox-nights-AG5R.txt",
                                           "eqsl-wait-AG5R.txt", "tarvelin-AG5R.lock"};
};

TEST_F(ProgramFolderRun, AWritableProgramFolderKeepsEverythingBesideTheProgram) {
    const TProgramFiles files(FolderText(programFolder));
    SaveAsTheWindowDoes(files.ConfFile());
    EXPECT_EQ(Run({"--download"}), 2);
    EXPECT_EQ(Names(cards), cardFolder);
    std::vector<std::string> expected = runFiles;
    expected.push_back("config.ini");
    expected.push_back(ProgramName);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Names(programFolder), expected);
    EXPECT_FALSE(fs::exists(home));
}

#ifndef _WIN32
TEST_F(ProgramFolderRun, AReadOnlyProgramFolderKeepsSettingsAndStateInTheUsersFolders) {
    const fs::path settings = home / "config" / "tarvelin";
    const fs::path state = home / "state" / "tarvelin";
    const TProgramFiles files(FolderText(settings));
    // Saving makes the settings folder; the run makes the state folder itself.
    SaveAsTheWindowDoes(files.ConfFile());
    const TReadOnlyFolder mount(programFolder);
    if (!mount.Held()) {
        GTEST_SKIP() << "a read-only bind mount needs root";
    }
    QString err;
    EXPECT_EQ(Run({"--download"}, &err), 2) << err.toStdString();
    EXPECT_EQ(Names(cards), cardFolder);
    EXPECT_EQ(Names(state), runFiles);
    EXPECT_EQ(Names(settings), std::vector<std::string>{"config.ini"});
    EXPECT_EQ(Names(programFolder), std::vector<std::string>{ProgramName});
}
#endif

// Installed as the package installs it: the program in <prefix>/bin finds its translations in
// <prefix>/share/tarvelin/languages and its settings in the user's folder, even for root.
TEST_F(ProgramFolderRun, AnInstalledProgramFindsItsTranslationsInTheDataFolder) {
    const fs::path prefix = root.Path() / "usr";
    const fs::path languages = prefix / "share" / "tarvelin" / "languages";
    fs::create_directories(languages);
    for (const char* name : {"tarvelin.es.po", "lclstrconsts.es.po"}) {
        fs::copy_file(fs::path(TARVELIN_SOURCE_DIR) / "languages" / name, languages / name);
    }
    fs::create_directories(prefix / "bin");
    fs::rename(program, prefix / "bin" / ProgramName);
    program = prefix / "bin" / ProgramName;
    QString err;
    // Quiet: the run that cannot start would tell the desktop, on the bus the notice tests share.
    EXPECT_EQ(Run({"--download", "--quiet", "--lang", "es"}, &err), 2);
    err.remove('\r');
    EXPECT_EQ(err.toStdString(), "No hay indicativo guardado: abre Tarvelin, marca Guardar datos y "
                                 "ciérralo una vez.\n");
    EXPECT_EQ(Names(prefix / "bin"), std::vector<std::string>{ProgramName});
}

} // namespace
