// SPDX-License-Identifier: GPL-3.0-or-later
// The main window as a screen reader finds it: the real program on an X server of the test's own,
// its widgets read back from the accessibility bus (AT-SPI) of the test session, as Orca reads
// them.
#include "program_files.h"
#include "temp_dir.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QProcess>
#include <QStringList>
#include <QTest>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using tarvelin::testing::TTempDir;

using namespace tarvelin;
using namespace tarvelin::testing;

namespace {

const QString AccessibleInterface = QStringLiteral("org.a11y.atspi.Accessible");
const QString RootPath = QStringLiteral("/org/a11y/atspi/accessible/root");
constexpr uint LabelledBy = 2; // AT-SPI's relation of a widget to the label that names it

// One object on the accessibility bus: the bus name of its program and its path there.
struct TNodeRef {
    QString Service;
    QString Path;
};

// An object as a screen reader reads it.
struct TNode {
    QString Path;
    QString Role;
    QString Name;
    std::vector<TNode> Children;
};

// The accessibility tree of one program, read from the accessibility bus.
class TAccessibleProgram {
  public:
    TAccessibleProgram(QDBusConnection bus, QString service)
        : bus_(std::move(bus)), service_(std::move(service)) {}

    TNode Read(const QString& path) const {
        TNode node{
            path, Call(path, AccessibleInterface, "GetRoleName", {}).toString(), Name(path), {}};
        for (const TNodeRef& child : Refs(Call(path, AccessibleInterface, "GetChildren", {}))) {
            node.Children.push_back(Read(child.Path));
        }
        return node;
    }

    QString Name(const QString& path) const {
        return Call(path, "org.freedesktop.DBus.Properties", "Get", {AccessibleInterface, "Name"})
            .value<QDBusVariant>()
            .variant()
            .toString();
    }

    // The objects the object stands in the relation of that type to.
    std::vector<TNodeRef> Related(const QString& path, uint type) const {
        const QDBusArgument set =
            Call(path, AccessibleInterface, "GetRelationSet", {}).value<QDBusArgument>();
        std::vector<TNodeRef> related;
        set.beginArray();
        while (!set.atEnd()) {
            uint relation = 0;
            set.beginStructure();
            set >> relation;
            for (const TNodeRef& target : ReadRefs(set)) {
                if (relation == type) {
                    related.push_back(target);
                }
            }
            set.endStructure();
        }
        set.endArray();
        return related;
    }

  private:
    QVariant Call(const QString& path, const QString& interface, const QString& method,
                  const QVariantList& arguments) const {
        QDBusMessage call = QDBusMessage::createMethodCall(service_, path, interface, method);
        call.setArguments(arguments);
        const QDBusMessage reply = bus_.call(call);
        if (reply.type() != QDBusMessage::ReplyMessage) {
            throw std::runtime_error(
                (method + " on " + path + ": " + reply.errorMessage()).toStdString());
        }
        return reply.arguments().value(0);
    }

    static std::vector<TNodeRef> Refs(const QVariant& list) {
        return ReadRefs(list.value<QDBusArgument>());
    }

    static std::vector<TNodeRef> ReadRefs(const QDBusArgument& list) {
        std::vector<TNodeRef> refs;
        list.beginArray();
        while (!list.atEnd()) {
            TNodeRef ref;
            QDBusObjectPath path;
            list.beginStructure();
            list >> ref.Service >> path;
            list.endStructure();
            ref.Path = path.path();
            refs.push_back(ref);
        }
        list.endArray();
        return refs;
    }

    QDBusConnection bus_;
    QString service_;
};

void Collect(const TNode& node, const QString& role, std::vector<const TNode*>& found) {
    if (node.Role == role) {
        found.push_back(&node);
    }
    for (const TNode& child : node.Children) {
        Collect(child, role, found);
    }
}

std::vector<const TNode*> WithRole(const TNode& tree, const QString& role) {
    std::vector<const TNode*> found;
    Collect(tree, role, found);
    return found;
}

// An X server that ends with the test; it names its display once it takes connections.
class TXServer {
  public:
    TXServer() {
        server_.start("Xvfb",
                      {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "1024x768x24"});
        while (!server_.canReadLine() && server_.waitForReadyRead(30000)) {
        }
        const QString number = QString::fromLatin1(server_.readLine()).trimmed();
        if (!number.isEmpty()) {
            display_ = ":" + number;
        }
    }
    ~TXServer() {
        server_.kill();
        server_.waitForFinished();
    }
    TXServer(const TXServer&) = delete;
    TXServer& operator=(const TXServer&) = delete;

    const QString& Display() const { return display_; }

  private:
    QProcess server_;
    QString display_;
};

class WindowAccessibility : public ::testing::Test {
  protected:
    void SetUp() override {
        // The session's accessibility bus, started as a screen reader would start it.
        const QDBusMessage address =
            QDBusConnection::sessionBus().call(QDBusMessage::createMethodCall(
                "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress"));
        ASSERT_EQ(address.type(), QDBusMessage::ReplyMessage)
            << address.errorMessage().toStdString();
        bus = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(
            address.arguments().value(0).toString(), "test_window_accessibility"));
        ASSERT_TRUE(bus->isConnected()) << bus->lastError().message().toStdString();
        ASSERT_FALSE(x.Display().isEmpty());

        fs::copy_file(TARVELIN_PROGRAM, folder.Path() / ProgramName);
        fs::copy(TARVELIN_LANGUAGES, folder.Path() / "languages");
        // An account in the call sign box, as most users see the window.
        folder.Write("config.ini", "[eQSL_User]\r\nUser=AG5R\r\n\r\n[Preferences]\r\nPath=" +
                                       folder.Path().string() + "\r\n");
    }
    void TearDown() override {
        program.kill();
        program.waitForFinished();
        bus.reset();
        QDBusConnection::disconnectFromBus("test_window_accessibility");
    }

    // Starts the program in the language and waits for its main window on the bus.
    std::optional<TNode> MainWindow(const QString& language) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("DISPLAY", x.Display());
        environment.insert("QT_QPA_PLATFORM", "xcb");
        environment.insert("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
        program.setProcessEnvironment(environment);
        program.start(QString::fromStdString((folder.Path() / ProgramName).string()),
                      {"--lang", language});
        if (!program.waitForStarted()) {
            return std::nullopt;
        }
        std::optional<TNode> window;
        const bool found = QTest::qWaitFor(
            [&] {
                window = FindMainWindow();
                return window.has_value() || program.state() == QProcess::NotRunning;
            },
            60000);
        EXPECT_TRUE(found && window.has_value())
            << "no main window on the accessibility bus; "
            << (program.state() == QProcess::NotRunning
                    ? "the program ended: " + program.readAllStandardError().toStdString()
                    : std::string("none within a minute"));
        return window;
    }

    // The program's frame that holds the call sign box: the splash window comes first.
    std::optional<TNode> FindMainWindow() {
        const QDBusMessage registered = bus->call(QDBusMessage::createMethodCall(
            "org.a11y.atspi.Registry", RootPath, AccessibleInterface, "GetChildren"));
        if (registered.type() != QDBusMessage::ReplyMessage) {
            return std::nullopt;
        }
        const QDBusArgument list = registered.arguments().value(0).value<QDBusArgument>();
        list.beginArray();
        std::vector<QString> services;
        while (!list.atEnd()) {
            QString service;
            QDBusObjectPath path;
            list.beginStructure();
            list >> service >> path;
            list.endStructure();
            services.push_back(service);
        }
        list.endArray();
        for (const QString& service : services) {
            if (bus->interface()->servicePid(service).value() != program.processId()) {
                continue;
            }
            accessible.emplace(*bus, service);
            try {
                for (const TNode& frame : accessible->Read(RootPath).Children) {
                    if (!WithRole(frame, "combo box").empty()) {
                        return frame;
                    }
                }
            } catch (const std::runtime_error&) {
                // A window that went while it was read, as the splash window does.
            }
        }
        return std::nullopt;
    }

    TTempDir folder;
    TXServer x;
    std::unique_ptr<QDBusConnection> bus;
    QProcess program;
    std::optional<TAccessibleProgram> accessible;
};

} // namespace

// Each box that takes typing is named by its label, in the language the window speaks, as the
// password and folder boxes always were; the call sign box is a list of the saved accounts whose
// line takes the typing, and the list is labelled too.
TEST_F(WindowAccessibility, EveryBoxIsNamedByItsLabel) {
    struct Case {
        const char* language;
        QStringList labels; // the call sign's, the QTH nickname's, the password's, the folder's
    };
    for (const Case& c : {
             Case{"en",
                  {"eQSL User:", "QTH nickname:", "eQSL Password:", "Path to store your QSLs:"}},
             Case{"es",
                  {"Usuario de eQSL:", "Apodo QTH:", "Contraseña de eQSL:",
                   "Carpeta para tus QSL:"}},
         }) {
        const std::optional<TNode> window = MainWindow(c.language);
        ASSERT_TRUE(window.has_value()) << c.language;
        QStringList boxes;
        for (const TNode* box : WithRole(*window, "text")) {
            boxes << box->Name;
        }
        EXPECT_EQ(boxes.join(" | ").toStdString(), c.labels.join(" | ").toStdString())
            << c.language;
        const std::vector<const TNode*> accounts = WithRole(*window, "combo box");
        ASSERT_EQ(accounts.size(), 1u) << c.language;
        QStringList labels;
        for (const TNodeRef& label : accessible->Related(accounts[0]->Path, LabelledBy)) {
            labels << accessible->Name(label.Path);
        }
        EXPECT_EQ(labels.join(" | ").toStdString(), c.labels[0].toStdString()) << c.language;
        program.kill();
        program.waitForFinished();
    }
}
