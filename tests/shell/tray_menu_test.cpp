// The tray icon's menu as panels use it: read and clicked through libdbusmenu-glib's own
// client (PanelMenuClient), a menu held open while the model changes under it, the
// protocol's answers to ids and properties nobody has, and calls that are answered
// before what they ask for runs.

#include "panel_menu_client.h"
#include "platform/tray/dbus_menu_exporter.h"
#include "platform/tray/status_notifier_item.h"
#include "qt_printers.h"
#include "second_process.h"
#include "shell/tray/tray_icon.h"
#include "shell/tray/tray_menu.h"
#include "shell_fixture.h"
#include "support/desktop_peer.h"
#include "support/service_fixture.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QEventLoop>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace fw::test {
namespace {

// Generous: a loaded CI machine must not fail a test that only waits for an event.
constexpr int eventBound = 20000;
const QString menuPath = QStringLiteral("/MenuBar");
const QString menuInterface = QStringLiteral("com.canonical.dbusmenu");
constexpr QChar leftToRight(0x200E);
constexpr QChar isolate(0x2068);
constexpr QChar popIsolate(0x2069);

// A name as a title shows it: in its own direction inside a left-to-right line.
QString isolated(const QString& name) { return leftToRight + (isolate + name + popIsolate); }

// One event of EventGroup as a panel sends it.
struct MenuEvent {
    int id = 0;
    QString eventId;
    QDBusVariant data;
    uint timestamp = 0;
};

}  // namespace
}  // namespace fw::test

Q_DECLARE_METATYPE(fw::test::MenuEvent)

namespace fw::test {

// Counts a D-Bus signal as a panel hears it.
class TrayMenuSignalCounter : public QObject {
    Q_OBJECT
public:
    int count = 0;
public slots:
    void heard() { ++count; }
};

namespace {

QDBusArgument& operator<<(QDBusArgument& out, const MenuEvent& event) {
    out.beginStructure();
    out << event.id << event.eventId << event.data << event.timestamp;
    out.endStructure();
    return out;
}
const QDBusArgument& operator>>(const QDBusArgument& in, MenuEvent& event) {
    in.beginStructure();
    in >> event.id >> event.eventId >> event.data >> event.timestamp;
    in.endStructure();
    return in;
}

class TrayMenuTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        if (!inPrivateSession()) GTEST_SKIP() << "needs scripts/with-session-bus.sh";
        qDBusRegisterMetaType<MenuEvent>();
        qDBusRegisterMetaType<QList<MenuEvent>>();
    }
    void TearDown() override {
        client_.reset();
        if (peer_.isConnected()) QDBusConnection::disconnectFromBus(peer_.name());
        ShellTest::TearDown();
    }

    QString service() { return app().trayIcon()->item()->serviceName(); }

    // The menu as the panel library reads it, once it shows an item with that label.
    QJsonArray openMenuShowing(const QString& label) {
        client_ = std::make_unique<PanelMenuClient>(service(), menuPath);
        EXPECT_TRUE(client_->started()) << client_->errorOutput().toStdString();
        return layoutShowing(label);
    }
    QJsonArray layoutShowing(const QString& label) {
        const QJsonArray layout = client_->waitForLayout(
            [&](const QJsonArray& items) { return !PanelMenuClient::itemLabelled(items, label).isEmpty(); });
        EXPECT_FALSE(layout.isEmpty()) << "the library never read a menu with " << label.toStdString();
        return layout;
    }
    static int idOf(const QJsonArray& layout, const QString& label) {
        return PanelMenuClient::itemLabelled(layout, label)[QStringLiteral("id")].toInt();
    }

    // A call from another connection, as a panel makes it; waits for its answer while
    // this process serves the call.
    QDBusMessage call(const QString& method, const QVariantList& args, const QString& path = menuPath,
                      const QString& interface = {}) {
        if (!peer_.isConnected())
            peer_ = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("panel"));
        QDBusMessage message =
            QDBusMessage::createMethodCall(service(), path, interface.isEmpty() ? menuInterface : interface, method);
        message.setArguments(args);
        QDBusPendingCall pending = peer_.asyncCall(message);
        EXPECT_TRUE(QTest::qWaitFor([&] { return pending.isFinished(); }, eventBound + 30000)) << method.toStdString();
        return pending.reply();
    }
    static QVariant events(const QList<int>& ids) {
        QList<MenuEvent> list;
        for (int id : ids) list.push_back(MenuEvent{id, QStringLiteral("clicked"), QDBusVariant(0), 0});
        return QVariant::fromValue(list);
    }

    std::unique_ptr<PanelMenuClient> client_;
    QDBusConnection peer_{QString()};
};

TEST_F(TrayMenuTest, ThePanelLibraryReadsTheLabelsAsWrittenAndItsClicksAct) {
    ViewTestAccess::setToken(model(), QStringLiteral("token"));
    std::vector<HistoryEntry> history;
    const struct {
        QString name;
        QString label;  // as the library reads it; "__" shows as "_"
    } names[] = {
        {QStringLiteral("R&D.pdf"), isolated(QStringLiteral("R&D.pdf"))},
        {QStringLiteral("a_b.txt"), isolated(QStringLiteral("a__b.txt"))},
        // Right to left: the code still comes after the name.
        {QStringLiteral("דוח שנתי.pdf"), isolated(QStringLiteral("דוח שנתי.pdf"))},
        // A direction override from outside is shown as a plain mark, not obeyed.
        {QStringLiteral("evil") + QChar(0x202E) + QStringLiteral("txt.exe"), isolated(QStringLiteral("evil__txt.exe"))},
    };
    for (const auto& name : names) {
        history.push_back(entry(QStringLiteral("e%1").arg(history.size()), QStringLiteral("123456"), 3600));
        history.back().name = name.name;
    }
    HistoryEntry longName = entry(QStringLiteral("long"), QStringLiteral("654321"), 3600);
    longName.name = QStringLiteral("Q").repeated(100) + QStringLiteral("-middle-") + QStringLiteral("Z").repeated(96) +
                    QStringLiteral(".pdf");
    history.insert(history.begin() + 2, longName);
    ViewTestAccess::setHistory(model(), history);

    const QJsonArray layout = openMenuShowing(QStringLiteral("Quit Ferrywell"));
    const QStringList labels = PanelMenuClient::labels(layout);
    for (const auto& name : names)
        EXPECT_TRUE(labels.contains(name.label + QStringLiteral(" · 123 456")))
            << name.name.toStdString() << " in " << labels.join(" | ").toStdString();
    EXPECT_TRUE(labels.contains(QStringLiteral("Send Files…")));
    EXPECT_TRUE(labels.contains(QStringLiteral("My Devices")));
    const QJsonObject heading = PanelMenuClient::itemLabelled(layout, QStringLiteral("Copy Link"));
    EXPECT_FALSE(heading[QStringLiteral("enabled")].toBool(true)) << "the heading takes no clicks";

    // A 200-character name is cut in its middle; its start, its extension and the code stay.
    QString shortened;
    for (const QString& label : labels)
        if (label.endsWith(QStringLiteral(" · 654 321"))) shortened = label;
    ASSERT_FALSE(shortened.isEmpty()) << labels.join(" | ").toStdString();
    const QString shownName = shortened.section(QStringLiteral(" · "), 0, 0);
    EXPECT_LE(shownName.size(), kRecentLinkNameLength + 3) << shownName.toStdString();
    EXPECT_TRUE(shownName.startsWith(leftToRight + (isolate + QStringLiteral("QQQ")))) << shownName.toStdString();
    EXPECT_TRUE(shownName.endsWith(QStringLiteral("ZZ.pdf") + popIsolate)) << shownName.toStdString();
    EXPECT_TRUE(shownName.contains(QChar(0x2026))) << shownName.toStdString();

    // A click as the library sends it (grouped) copies that entry's link.
    ASSERT_TRUE(client_->click(idOf(layout, names[0].label + QStringLiteral(" · 123 456"))))
        << "the library got an error for the click";
    ASSERT_TRUE(QTest::qWaitFor([&] { return fakes().clipboard->copies == 1; }, eventBound));
    EXPECT_EQ(fakes().clipboard->text, history[0].url);

    ASSERT_TRUE(client_->click(idOf(layout, QStringLiteral("Receive…"))));
    EXPECT_TRUE(QTest::qWaitFor([&] { return model().tab() == AppTab::receive && app().mainWindow(); }, eventBound));
}

TEST_F(TrayMenuTest, AMenuHeldOpenFollowsTheModelAndNeverActsOnAnotherEntry) {
    const HistoryEntry first = entry(QStringLiteral("first"), QStringLiteral("111111"), 600);
    const HistoryEntry second = entry(QStringLiteral("second"), QStringLiteral("222222"), 3600);
    ViewTestAccess::setHistory(model(), {first, second});
    const QString firstLabel = isolated(QStringLiteral("first.txt")) + QStringLiteral(" · 111 111");
    const QString secondLabel = isolated(QStringLiteral("second.txt")) + QStringLiteral(" · 222 222");
    const QJsonArray before = openMenuShowing(secondLabel);
    const int firstId = idOf(before, firstLabel);
    const int secondId = idOf(before, secondLabel);
    ASSERT_NE(firstId, 0);
    ASSERT_NE(secondId, 0);

    // A send finishes: its link comes first. The library hears of it by itself (nobody
    // opens the menu again) and the entries keep their ids.
    const HistoryEntry newest = entry(QStringLiteral("newest"), QStringLiteral("333333"), 3600);
    ViewTestAccess::setHistory(model(), {newest, first, second});
    const QJsonArray after = layoutShowing(isolated(QStringLiteral("newest.txt")) + QStringLiteral(" · 333 333"));
    EXPECT_EQ(idOf(after, firstLabel), firstId);
    EXPECT_EQ(idOf(after, secondLabel), secondId);

    // The first link expires: it leaves the menu by itself, and its id is nobody's now.
    clock().advance(std::chrono::seconds(601));
    const QJsonArray expired =
        client_->waitForLayout([&](const QJsonArray& items) { return idOf(items, firstLabel) == 0; });
    ASSERT_FALSE(expired.isEmpty()) << "the expired link stayed in the menu";
    for (const QJsonValue& item : expired) EXPECT_NE(item[QStringLiteral("id")].toInt(), firstId);

    // A click that left a panel before it heard of the change acts on nothing.
    const QDBusMessage stale = call(QStringLiteral("EventGroup"), {events({firstId})});
    EXPECT_EQ(stale.type(), QDBusMessage::ErrorMessage);
    EXPECT_EQ(fakes().clipboard->copies, 0);
    // The same for the second entry's id still copies the second entry's link.
    ASSERT_TRUE(client_->click(secondId));
    ASSERT_TRUE(QTest::qWaitFor([&] { return fakes().clipboard->copies == 1; }, eventBound));
    EXPECT_EQ(fakes().clipboard->text, second.url);

    // Signing in shows "My Devices" in the menu held open.
    ViewTestAccess::setToken(model(), QStringLiteral("token"));
    layoutShowing(QStringLiteral("My Devices"));
}

TEST_F(TrayMenuTest, ChangesOfOneTurnAreToldOnce) {
    ViewTestAccess::setHistory(model(), {entry(QStringLiteral("a"), QStringLiteral("111111"), 3600)});
    app();
    peer_ = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("panel"));
    TrayMenuSignalCounter layouts;
    ASSERT_TRUE(peer_.connect(service(), menuPath, menuInterface, QStringLiteral("LayoutUpdated"), &layouts,
                              SLOT(heard())));
    // Whatever the start told has come once this answer is here.
    call(QStringLiteral("GetLayout"), {0, -1, QStringList()});
    QCoreApplication::processEvents();
    layouts.count = 0;

    // Three sends finish in one turn: three new links.
    std::vector<HistoryEntry> history = model().history();
    for (const char* id : {"b", "c", "d"}) {
        history.insert(history.begin(), entry(QString::fromLatin1(id), QStringLiteral("222222"), 3600));
        ViewTestAccess::setHistory(model(), history);
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return layouts.count > 0; }, eventBound)) << "the panel heard of no change";
    // Any later signal comes before this answer.
    const QDBusMessage layout = call(QStringLiteral("GetLayout"), {0, -1, QStringList()});
    ASSERT_EQ(layout.type(), QDBusMessage::ReplyMessage) << layout.errorMessage().toStdString();
    QCoreApplication::processEvents();
    EXPECT_EQ(layouts.count, 1) << "one turn's changes were told more than once";
}

TEST_F(TrayMenuTest, AnExportThatFoundItsPathTakenLeavesThatPathAlone) {
    QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("exporter"));
    const auto disconnect = qScopeGuard([] { QDBusConnection::disconnectFromBus(QStringLiteral("exporter")); });
    QObject other;
    ASSERT_TRUE(bus.registerObject(QStringLiteral("/Taken"), &other));
    {
        DBusMenuExporter exporter({});
        EXPECT_FALSE(exporter.exportOn(bus, QStringLiteral("/Taken")));
        EXPECT_FALSE(exporter.isExported());
        exporter.unexport();
        EXPECT_EQ(bus.objectRegisteredAt(QStringLiteral("/Taken")), &other)
            << "unexport took another's object away";
    }
    EXPECT_EQ(bus.objectRegisteredAt(QStringLiteral("/Taken")), &other) << "the exporter's end took it away";
    bus.unregisterObject(QStringLiteral("/Taken"));
}

TEST_F(TrayMenuTest, IdsAndPropertiesNobodyHasAreAnsweredWithAnError) {
    ViewTestAccess::setHistory(model(), {entry(QStringLiteral("kept"), QStringLiteral("123456"), 3600)});
    app();
    const std::optional<AppTab> tabBefore = model().tab();
    const int receive = TrayMenuIds::receive;
    const int unknown = 4242;
    const QString invalidArgs = QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs");
    const QVariantList noIds{QVariant::fromValue(QList<int>{unknown})};
    const struct {
        const char* what;
        QString method;
        QVariantList args;
    } refused[] = {
        {"property of an unknown id", QStringLiteral("GetProperty"), {unknown, QStringLiteral("label")}},
        {"unknown property", QStringLiteral("GetProperty"), {receive, QStringLiteral("no-such-property")}},
        {"layout under an unknown id", QStringLiteral("GetLayout"), {unknown, -1, QStringList()}},
        {"properties of unknown ids only", QStringLiteral("GetGroupProperties"), {noIds[0], QStringList()}},
        {"event for an unknown id",
         QStringLiteral("Event"),
         {unknown, QStringLiteral("clicked"), QVariant::fromValue(QDBusVariant(0)), 0u}},
        {"events for unknown ids only",
         QStringLiteral("EventGroup"),
         {events({unknown, unknown + 1})}},
        {"opening an unknown id", QStringLiteral("AboutToShow"), {unknown}},
        {"opening unknown ids only", QStringLiteral("AboutToShowGroup"), noIds},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.what);
        const QDBusMessage reply = call(c.method, c.args);
        EXPECT_EQ(reply.type(), QDBusMessage::ErrorMessage);
        EXPECT_EQ(reply.errorName(), invalidArgs) << reply.errorMessage().toStdString();
    }
    EXPECT_TRUE(model().tab() == tabBefore) << "nothing acted";

    // Known ids and protocol defaults are answered.
    const QDBusMessage label = call(QStringLiteral("GetProperty"), {receive, QStringLiteral("label")});
    EXPECT_EQ(label.arguments().value(0).value<QDBusVariant>().variant().toString(), "Receive…");
    const QDBusMessage enabled = call(QStringLiteral("GetProperty"), {receive, QStringLiteral("enabled")});
    EXPECT_EQ(enabled.arguments().value(0).value<QDBusVariant>().variant(), QVariant(true));
    const QDBusMessage group = call(QStringLiteral("GetGroupProperties"),
                                    {QVariant::fromValue(QList<int>{receive, unknown}), QStringList()});
    ASSERT_EQ(group.type(), QDBusMessage::ReplyMessage) << group.errorMessage().toStdString();
    const QDBusMessage opened =
        call(QStringLiteral("AboutToShowGroup"), {QVariant::fromValue(QList<int>{0, unknown})});
    ASSERT_EQ(opened.type(), QDBusMessage::ReplyMessage) << opened.errorMessage().toStdString();
    EXPECT_EQ(qdbus_cast<QList<int>>(opened.arguments().value(1)), QList<int>{unknown});

    // Events for known and unknown ids: the unknown ones come back, the known ones act.
    const QDBusMessage mixed = call(QStringLiteral("EventGroup"), {events({receive, unknown})});
    ASSERT_EQ(mixed.type(), QDBusMessage::ReplyMessage) << mixed.errorMessage().toStdString();
    EXPECT_EQ(qdbus_cast<QList<int>>(mixed.arguments().value(0)), QList<int>{unknown});
    EXPECT_TRUE(QTest::qWaitFor([&] { return model().tab() == AppTab::receive; }, eventBound));

    const struct {
        const char* name;
        QVariant expected;
    } properties[] = {
        {"Version", QVariant(3u)},
        {"TextDirection", QVariant(QStringLiteral("ltr"))},
        {"Status", QVariant(QStringLiteral("normal"))},
        {"IconThemePath", QVariant(QStringList())},
    };
    for (const auto& p : properties) {
        SCOPED_TRACE(p.name);
        const QDBusMessage reply = call(QStringLiteral("Get"), {menuInterface, QString::fromLatin1(p.name)}, menuPath,
                                        QStringLiteral("org.freedesktop.DBus.Properties"));
        ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        EXPECT_EQ(reply.arguments().value(0).value<QDBusVariant>().variant(), p.expected);
    }
}

// What the call starts runs a loop of its own (a modal dialog does), which ends once the
// caller has had its answer, or after a bound. True when the answer came while it ran.
struct AnsweredFirst {
    QDBusPendingCall* pending = nullptr;
    bool ran = false;
    bool answeredWhileRunning = false;
    void operator()() {
        ran = true;
        QEventLoop loop;
        QTimer check;
        QObject::connect(&check, &QTimer::timeout, &loop, [&] {
            if (pending && pending->isFinished()) loop.quit();
        });
        check.start(5);
        QTimer::singleShot(eventBound, &loop, &QEventLoop::quit);
        loop.exec();
        answeredWhileRunning = pending && pending->isFinished();
    }
};

TEST_F(TrayMenuTest, AClickIsAnsweredBeforeTheDialogItOpens) {
    // "Send Files…" opens the file dialog, modal.
    app();
    auto answered = std::make_shared<AnsweredFirst>();
    model().setFilePicker([answered](const QString&, const QString&) -> std::optional<QList<QUrl>> {
        (*answered)();
        return std::nullopt;
    });
    QDBusMessage message = QDBusMessage::createMethodCall(service(), menuPath, menuInterface, QStringLiteral("EventGroup"));
    message << events({TrayMenuIds::sendFiles});
    peer_ = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("panel"));
    QDBusPendingCall pending = peer_.asyncCall(message);
    answered->pending = &pending;
    ASSERT_TRUE(QTest::qWaitFor([&] { return answered->ran; }, eventBound));
    EXPECT_TRUE(answered->answeredWhileRunning) << "the click was answered only after the dialog";
    EXPECT_FALSE(pending.isError()) << pending.error().message().toStdString();
}

TEST_F(TrayMenuTest, TheIconsClickIsAnsweredBeforeWhatItOpens) {
    QDBusPendingCall* current = nullptr;
    AnsweredFirst answered;
    TrayIcon::Actions actions;
    actions.togglePanel = [&](const QRect&) {
        answered.pending = current;
        answered();
    };
    // A label of its own (the scenes are not made here), whose click runs a loop.
    TrayIcon label(model(), std::move(actions));
    ASSERT_NE(label.item(), nullptr);
    QDBusMessage message =
        QDBusMessage::createMethodCall(label.item()->serviceName(), QStringLiteral("/StatusNotifierItem"),
                                       QStringLiteral("org.kde.StatusNotifierItem"), QStringLiteral("Activate"));
    message << 10 << 10;
    peer_ = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("panel"));
    QDBusPendingCall pending = peer_.asyncCall(message);
    current = &pending;
    ASSERT_TRUE(QTest::qWaitFor([&] { return answered.ran; }, eventBound));
    EXPECT_TRUE(answered.answeredWhileRunning) << "Activate was answered only after the panel's loop";
}

// The real application, on its own, as a panel's library finds it on the bus.
class TrayMenuOfTheApplication : public ServiceTest {
protected:
    void SetUp() override {
        ServiceTest::SetUp();
        if (!inPrivateSession()) GTEST_SKIP() << "needs scripts/with-session-bus.sh";
    }
    void TearDown() override {
        if (app_.state() != QProcess::NotRunning) {
            app_.kill();
            app_.waitForFinished(5000);
        }
        ServiceTest::TearDown();
    }
    QProcess app_;
};

TEST_F(TrayMenuOfTheApplication, QuitFerrywellInThePanelsMenuEndsIt) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("FERRYWELL_SERVICE_URL"), QString::fromStdString(service().baseURL()));
    // Folders of its own: a history left by an earlier test in the same session would add
    // its links to the menu.
    const QTemporaryDir folders;
    for (const char* variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        environment.insert(QString::fromLatin1(variable), folders.filePath(QString::fromLatin1(variable)));
    app_.setProcessEnvironment(environment);
    app_.setProgram(ferrywellExecutable());
    app_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    app_.start();
    ASSERT_TRUE(app_.waitForStarted(10000));
    // The item's name, as a panel's watcher is given it.
    const QString item = QStringLiteral("org.kde.StatusNotifierItem-%1-1").arg(app_.processId());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return QDBusConnection::sessionBus().interface()->isServiceRegistered(item).value(); }, eventBound))
        << "the application put up no tray item";

    PanelMenuClient client(item, menuPath);
    ASSERT_TRUE(client.started()) << client.errorOutput().toStdString();
    const QJsonArray layout = client.waitForLayout([](const QJsonArray& items) {
        return !PanelMenuClient::itemLabelled(items, QStringLiteral("Quit Ferrywell")).isEmpty();
    });
    ASSERT_FALSE(layout.isEmpty()) << client.errorOutput().toStdString();
    EXPECT_EQ(PanelMenuClient::labels(layout),
              (QStringList{"Send Files…", "Receive…", "", "Quit Ferrywell"}))
        << "signed out, nothing sent yet";

    ASSERT_EQ(app_.state(), QProcess::Running);
    client.send("click " + QByteArray::number(PanelMenuClient::itemLabelled(layout, "Quit Ferrywell")["id"].toInt()));
    EXPECT_TRUE(QTest::qWaitFor([&] { return app_.state() == QProcess::NotRunning; }, eventBound))
        << "the application still runs";
    EXPECT_EQ(app_.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app_.exitCode(), 0);
}

}  // namespace
}  // namespace fw::test

#include "tray_menu_test.moc"
