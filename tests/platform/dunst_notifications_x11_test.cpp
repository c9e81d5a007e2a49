// Notifications against dunst, a real notification server, on the private session bus and
// an Xvfb display. Each test starts dunst itself with a dunstrc of its own (the machine's
// configuration is never read) and drives it the way a user does: dunstctl, its context
// menu (a dmenu stand-in that picks "Download"), and mouse clicks on its window. Run by the
// ctest test platform.x11_dunst under xvfb-run; disabled elsewhere.

#include "platform/desktop_notifications.h"
#include "platform/settings.h"

#include "support/desktop_peer.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <memory>

Q_DECLARE_METATYPE(fw::NotificationResponse)

namespace fw {
namespace {

const QString serverName = QStringLiteral("org.freedesktop.Notifications");
const QString appIconName = QStringLiteral("com.quorvex.ferrywell.desktop");
// A loaded machine may take seconds to start dunst or to pass on a click; nothing waits
// longer than this, and nothing is measured against it.
constexpr int waitLimitMs = 20000;

using Action = NotificationResponse::Action;

struct Expected {
    Action action;
    std::optional<QString> transferID;
};

std::string describe(Action action, const std::optional<QString>& transferID) {
    const char* names[] = {"open", "download", "dismissed"};
    return std::string(names[static_cast<int>(action)]) + "(" + transferID.value_or(QStringLiteral("-")).toStdString() + ")";
}

std::vector<std::string> described(const QSignalSpy& responses) {
    std::vector<std::string> lines;
    for (const QList<QVariant>& r : responses) {
        const auto response = r.first().value<NotificationResponse>();
        lines.push_back(describe(response.action, response.transferID));
    }
    return lines;
}
std::vector<std::string> described(const std::vector<Expected>& expected) {
    std::vector<std::string> lines;
    for (const Expected& e : expected) lines.push_back(describe(e.action, e.transferID));
    return lines;
}

// The text a reader of dunst's notification sees: dunst hands its message to Pango as
// markup, whose text is what the XML reader gives (Pango knows the same entities). Bad
// markup reads as an error line, which no expectation matches.
QString shownText(const QString& pangoMarkup) {
    QXmlStreamReader xml(QStringLiteral("<markup>") + pangoMarkup + QStringLiteral("</markup>"));
    QString text;
    while (!xml.atEnd())
        if (xml.readNext() == QXmlStreamReader::Characters) text += xml.text();
    if (xml.hasError()) return QStringLiteral("(not markup: ") + xml.errorString() + QStringLiteral(") ") + pangoMarkup;
    return text;
}

class DunstNotificationsX11 : public ::testing::Test {
protected:
    void SetUp() override {
        if (!test::inPrivateSession()) GTEST_SKIP() << "needs scripts/with-session-bus.sh";
        ASSERT_FALSE(qEnvironmentVariableIsEmpty("DISPLAY")) << "needs an X display (xvfb-run)";
        qunsetenv("FERRYWELL_NO_NOTIFICATIONS");
        ASSERT_TRUE(dir.isValid());
        // dunst splits its dmenu command at spaces.
        ASSERT_FALSE(dir.path().contains(u' ')) << dir.path().toStdString();
        settings = std::make_shared<Settings>(dir.filePath(QStringLiteral("settings.ini")));
        settings->registerDefaults();
        installAppIcon();
        // dunst's context menu hands its lines ("#Download (summary) [id,FW_DOWNLOAD]", one
        // per action) to dmenu and takes the line it prints: this one picks "Download".
        writeFile(dir.filePath(QStringLiteral("choose-download.sh")), "exec grep '^#Download '\n");
    }

    void TearDown() override {
        notifications.reset();
        stopDunst();
    }

    static void writeFile(const QString& path, const QByteArray& bytes) {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
        file.write(bytes);
    }

    // The application icon where the install puts it, in a hicolor theme of dunst's own
    // data folder, so that dunst finds it by the name we send.
    void installAppIcon() {
        const QString theme = dir.filePath(QStringLiteral("data/icons/hicolor"));
        writeFile(theme + QStringLiteral("/index.theme"),
                  "[Icon Theme]\nName=Hicolor\nDirectories=scalable/apps\n\n"
                  "[scalable/apps]\nSize=128\nMinSize=8\nMaxSize=512\nType=Scalable\n");
        iconPath = theme + QStringLiteral("/scalable/apps/") + appIconName + QStringLiteral(".svg");
        ASSERT_TRUE(QDir().mkpath(QFileInfo(iconPath).path()));
        ASSERT_TRUE(QFile::copy(QStringLiteral(FERRYWELL_SOURCE_DIR "/data/") + appIconName + QStringLiteral(".svg"), iconPath));
    }

    // Starts dunst with the markup handling given ("full", "strip" or "no") and waits until
    // it, and not a server the bus started on its own, owns the notification service.
    // Nothing expires (a slow machine must not lose a notification before its click); a
    // rule that matches our desktop entry, app name and urgency gives the message its
    // format, so a notification it does not match shows "(not matched)" and fails.
    void startDunst(const QString& markup = QStringLiteral("full")) {
        const QString rc = dir.filePath(QStringLiteral("dunstrc"));
        writeFile(rc, QStringLiteral("[global]\n"
                                     "    markup = %1\n"
                                     "    format = \"(not matched) %s\\n%b\"\n"
                                     "    enable_recursive_icon_lookup = true\n"
                                     "    icon_theme = hicolor\n"
                                     "    dmenu = /bin/sh %2\n"
                                     "    browser = /bin/false\n"
                                     "    history_length = 100\n"
                                     "[urgency_normal]\n"
                                     "    timeout = 0\n"
                                     "[ferrywell]\n"
                                     "    appname = Ferrywell\n"
                                     "    desktop_entry = %3\n"
                                     "    msg_urgency = normal\n"
                                     "    format = \"<b>%s</b>\\n%b\"\n")
                          .arg(markup, dir.filePath(QStringLiteral("choose-download.sh")), appIconName)
                          .toUtf8());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_CONFIG_DIRS"), dir.filePath(QStringLiteral("config")));
        dunst = std::make_unique<QProcess>();
        dunst->setProcessEnvironment(env);
        dunst->setStandardOutputFile(dir.filePath(QStringLiteral("dunst.log")), QIODevice::Append);
        dunst->setStandardErrorFile(dir.filePath(QStringLiteral("dunst.log")), QIODevice::Append);
        dunst->start(QStringLiteral("dunst"), {QStringLiteral("-config"), rc});
        ASSERT_TRUE(dunst->waitForStarted(waitLimitMs)) << "dunst (Debian dunst, scripts/setup-deps.sh) did not start: "
                                                        << dunst->errorString().toStdString();
        QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
        const bool owns = QTest::qWaitFor(
            [&] {
                return dunst->state() != QProcess::Running ||
                       (bus->isServiceRegistered(serverName) && bus->servicePid(serverName).value() == dunst->processId());
            },
            waitLimitMs);
        ASSERT_TRUE(owns && dunst->state() == QProcess::Running) << "dunst did not take " << serverName.toStdString()
                                                                 << ": " << dunstLog();
    }

    void stopDunst() {
        if (!dunst) return;
        dunst->terminate();
        if (!dunst->waitForFinished(waitLimitMs)) dunst->kill();
        dunst->waitForFinished(waitLimitMs);
        dunst.reset();
        EXPECT_TRUE(QTest::qWaitFor([] { return !QDBusConnection::sessionBus().interface()->isServiceRegistered(serverName); },
                                    waitLimitMs));
    }

    std::string dunstLog() {
        QFile log(dir.filePath(QStringLiteral("dunst.log")));
        return log.open(QIODevice::ReadOnly) ? log.readAll().toStdString() : std::string();
    }

    // Runs a command to its end; our event loop is not needed meanwhile (dunst calls
    // nobody back, it only queues its signals to us).
    QString run(const QString& program, const QStringList& arguments) {
        QProcess process;
        process.start(program, arguments);
        EXPECT_TRUE(process.waitForStarted(waitLimitMs)) << program.toStdString() << " did not start";
        EXPECT_TRUE(process.waitForFinished(waitLimitMs)) << program.toStdString() << " did not end";
        EXPECT_EQ(process.exitCode(), 0) << program.toStdString() << ' ' << arguments.join(u' ').toStdString() << ": "
                                         << process.readAllStandardError().toStdString();
        return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    }
    QString dunstctl(const QStringList& arguments) { return run(QStringLiteral("dunstctl"), arguments); }

    // Waits until dunst shows this many notifications, as `dunstctl count displayed` tells.
    bool displayed(int count) {
        return QTest::qWaitFor([&] { return dunstctl({QStringLiteral("count"), QStringLiteral("displayed")}).toInt() == count; },
                               waitLimitMs);
    }

    // What dunst keeps of the notifications it has closed, newest first: the list behind
    // `dunstctl history` (asked directly; dunstctl would need systemd's busctl for it).
    QList<QVariantMap> history() {
        const QDBusMessage reply = QDBusConnection::sessionBus().call(QDBusMessage::createMethodCall(
            serverName, QStringLiteral("/org/freedesktop/Notifications"), QStringLiteral("org.dunstproject.cmd0"),
            QStringLiteral("NotificationListHistory")));
        QList<QVariantMap> entries;
        if (reply.type() != QDBusMessage::ReplyMessage) {
            ADD_FAILURE() << reply.errorMessage().toStdString();
            return entries;
        }
        reply.arguments().value(0).value<QDBusArgument>() >> entries;
        return entries;
    }
    QVariantMap historyEntry(uint id) {
        for (const QVariantMap& entry : history())
            if (entry.value(QStringLiteral("id")).toUInt() == id) return entry;
        ADD_FAILURE() << "notification " << id << " is not in dunst's history";
        return {};
    }

    // Posts as the model does and waits until dunst has given the notification its id.
    uint post(const QString& title, const QString& body, const std::optional<QString>& transferID = std::nullopt) {
        QSignalSpy delivered(notifications.get(), &DesktopNotifications::delivered);
        notifications->post(title, body, transferID, transferID.has_value());
        EXPECT_TRUE(delivered.wait(waitLimitMs)) << title.toStdString();
        return delivered.isEmpty() ? 0 : delivered.first().first().toUInt();
    }

    // Clicks dunst's window (the one notification on screen) with this mouse button.
    void click(int button) {
        QString window;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                window = run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                         QStringLiteral("--class"), QStringLiteral("Dunst")})
                             .section(u'\n', 0, 0);
                return !window.isEmpty();
            },
            waitLimitMs))
            << "dunst shows no window";
        run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QStringLiteral("--window"), window, QStringLiteral("20"),
                                        QStringLiteral("20"), QStringLiteral("click"), QString::number(button)});
    }

    QTemporaryDir dir;
    QString iconPath;
    std::shared_ptr<Settings> settings;
    std::unique_ptr<QProcess> dunst;
    std::unique_ptr<DesktopNotifications> notifications;
};

// What dunst shows is what the app meant, whatever markup handling the user chose: the
// body goes escaped where dunst reads markup and as it is where it does not, the summary
// always as it is; the body starts with the mark of the interface's direction; the app
// name, desktop entry and urgency are the ones a user's rule for Ferrywell matches; the
// category, the icon and the default action are as we send them.
TEST_F(DunstNotificationsX11, DISABLED_WhatDunstShowsIsWhatTheAppMeant) {
    struct Case {
        QString title;
        QString body;
        std::optional<QString> transferID;
        Qt::LayoutDirection direction;
        QString category;
    };
    const std::vector<Case> cases{
        {QStringLiteral("Downloaded \u2068Tom & Jerry <b>final</b>.zip\u2069"),
         QStringLiteral("/home/u/Downloads/Tom & Jerry <b>final</b>.zip"), std::nullopt, Qt::LeftToRight,
         QStringLiteral("transfer.complete")},
        {QStringLiteral("New file from \u2068Dana's <phone>\u2069"), QStringLiteral("\u2068Q&A <draft> 5>3.pdf\u2069 (2 KB)"),
         QStringLiteral("T1"), Qt::LeftToRight, QStringLiteral("transfer")},
        {QStringLiteral("Couldn't send \u2068\u05D3\u05D5\u05D7 & \u05E1\u05D9\u05DB\u05D5\u05DD.pdf\u2069"),
         QStringLiteral("\u2068\u05D3\u05D5\u05D7 & \u05E1\u05D9\u05DB\u05D5\u05DD.pdf\u2069 is over your limit"), std::nullopt,
         Qt::LeftToRight, QStringLiteral("transfer.error")},
        {QStringLiteral("Ready to share"), QStringLiteral("\u2068\u05D3\u05D5\u05D7.pdf\u2069 \u00B7 code 123 456"), std::nullopt,
         Qt::RightToLeft, QStringLiteral("transfer.complete")},
    };
    for (const QString& markup : {QStringLiteral("full"), QStringLiteral("strip"), QStringLiteral("no")}) {
        SCOPED_TRACE("markup = " + markup.toStdString());
        startDunst(markup);
        notifications = std::make_unique<DesktopNotifications>(settings);
        std::vector<uint> ids;
        for (const Case& c : cases) {
            QGuiApplication::setLayoutDirection(c.direction);
            ids.push_back(post(c.title, c.body, c.transferID));
        }
        QGuiApplication::setLayoutDirection(Qt::LeftToRight);
        ASSERT_TRUE(displayed(static_cast<int>(cases.size())));
        dunstctl({QStringLiteral("close-all")});
        ASSERT_TRUE(displayed(0));
        for (size_t i = 0; i < cases.size(); ++i) {
            const Case& c = cases[i];
            SCOPED_TRACE(c.title.toStdString());
            const QVariantMap entry = historyEntry(ids[i]);
            const QChar mark = c.direction == Qt::RightToLeft ? QChar(0x200F) : QChar(0x200E);
            EXPECT_EQ(shownText(entry.value(QStringLiteral("message")).toString()).toStdString(),
                      (c.title + u'\n' + mark + c.body).toStdString());
            EXPECT_EQ(entry.value(QStringLiteral("summary")).toString().toStdString(), c.title.toStdString());
            EXPECT_EQ(entry.value(QStringLiteral("appname")).toString().toStdString(), "Ferrywell");
            EXPECT_EQ(entry.value(QStringLiteral("category")).toString().toStdString(), c.category.toStdString());
            EXPECT_EQ(entry.value(QStringLiteral("icon_path")).toString().toStdString(), iconPath.toStdString());
            EXPECT_EQ(entry.value(QStringLiteral("default_action_name")).toString().toStdString(), "default");
        }
        notifications.reset();
        stopDunst();
    }
}

// Every way a user answers a notification on dunst comes back as the response the app
// routes, once, for that notification only. Each case starts with nothing on screen,
// posts, acts when dunst shows what it posted, and leaves nothing on screen.
TEST_F(DunstNotificationsX11, DISABLED_WhatTheUserDoesOnDunstComesBackAsTheResponse) {
    startDunst();
    notifications = std::make_unique<DesktopNotifications>(settings);
    QSignalSpy responses(notifications.get(), &Notifications::responded);
    const QStringList action0{QStringLiteral("action"), QStringLiteral("0")};
    const QStringList context{QStringLiteral("context")};
    const QStringList close{QStringLiteral("close")};
    const QStringList popHistory{QStringLiteral("history-pop")};
    const int middleButton = 2;  // dunst's own default: do the action, then close
    const int leftButton = 1;    // dunst's own default: close

    struct Step {
        QStringList dunstctl;  // or a click when empty
        int button = 0;
        std::vector<Expected> responses;  // what this step brings, in order
        int displayedAfter = -1;          // what dunst still shows after it, when checked
    };
    struct Case {
        const char* name;
        std::vector<std::pair<QString, std::optional<QString>>> posts;  // bodies and transfer ids
        int displayed;                                                  // what dunst shows of them
        std::vector<Step> steps;
    };
    const std::vector<Case> cases{
        {"a keyboard's default action on an inbox item opens My devices", {{"a.zip", "T1"}}, 1,
         {{action0, 0, {{Action::open, "T1"}}}}},
        {"a plain notification's default action opens the window", {{"b.txt", std::nullopt}}, 1,
         {{action0, 0, {{Action::open, std::nullopt}}}}},
        {"the context menu's Download downloads that item", {{"c.zip", "T3"}}, 1,
         {{context, 0, {{Action::download, "T3"}}}}},
        {"a middle click does the default action, and the close after it is no dismissal", {{"d.zip", "T4"}}, 1,
         {{{}, middleButton, {{Action::open, "T4"}}, 0}}},
        {"a left click closes: a dismissal, which the app routes nowhere", {{"e.zip", "T5"}}, 1,
         {{{}, leftButton, {{Action::dismissed, "T5"}}, 0}}},
        // dunst leaves a notification on screen after `dunstctl action` and the context
        // menu: its other action still works, and the user's close after them is no
        // dismissal.
        {"an item opened from the keyboard can still be downloaded", {{"f.zip", "T6"}}, 1,
         {{action0, 0, {{Action::open, "T6"}}, 1}, {context, 0, {{Action::download, "T6"}}, 1}, {close, 0, {}, 0}}},
        // dunst keeps a closed notification in its history and can show it again, but
        // takes no action for it any more; nor do we.
        {"a closed notification brought back from the history does nothing", {{"g.zip", "T7"}}, 1,
         {{close, 0, {{Action::dismissed, "T7"}}, 0}, {popHistory, 0, {}, 1}, {action0, 0, {}}, {context, 0, {}}}},
        // Two posts that dunst takes for one (same summary, body and icon) are stacked: it
        // closes the first as expired, and the one left answers for the second.
        {"of two identical posts dunst stacks into one, the one left is the second",
         {{"h.zip", "T8"}, {"h.zip", "T9"}}, 1, {{action0, 0, {{Action::open, "T9"}}}}},
    };

    std::vector<Expected> expected;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& [body, transferID] : c.posts) post(QStringLiteral("New file from Phone"), body, transferID);
        ASSERT_TRUE(displayed(c.displayed));
        for (const Step& step : c.steps) {
            if (step.dunstctl.isEmpty())
                click(step.button);
            else
                dunstctl(step.dunstctl);
            expected.insert(expected.end(), step.responses.begin(), step.responses.end());
            // A response that never comes would hold up every later case: stop here.
            ASSERT_TRUE(QTest::qWaitFor([&] { return responses.count() >= static_cast<int>(expected.size()); }, waitLimitMs))
                << (step.dunstctl.isEmpty() ? "button " + std::to_string(step.button) : step.dunstctl.join(u' ').toStdString())
                << ": seen " << ::testing::PrintToString(described(responses)) << ", wanted "
                << ::testing::PrintToString(described(expected));
            if (step.displayedAfter >= 0) {
                EXPECT_TRUE(displayed(step.displayedAfter));
            }
        }
        dunstctl({QStringLiteral("close-all")});
        ASSERT_TRUE(displayed(0));
    }
    // A last notification answered: dunst sends to us in order, so whatever a case above
    // brought late or twice is in the list before this one.
    post(QStringLiteral("Downloaded z.txt"), QStringLiteral("/tmp/z.txt"));
    ASSERT_TRUE(displayed(1));
    dunstctl(action0);
    expected.push_back({Action::open, std::nullopt});
    ASSERT_TRUE(QTest::qWaitFor([&] { return responses.count() >= static_cast<int>(expected.size()); }, waitLimitMs));

    EXPECT_EQ(described(responses), described(expected));
}

// dunst restarted (a changed dunstrc, a crash and D-Bus activation) is a new server: it
// numbers its notifications from the start again and may read markup where the last one
// did not. Nothing of the last one's notifications answers for the new one's, and the
// new one's capabilities decide how a body goes.
TEST_F(DunstNotificationsX11, DISABLED_ARestartedDunstIsANewServer) {
    startDunst(QStringLiteral("no"));
    notifications = std::make_unique<DesktopNotifications>(settings);
    QSignalSpy responses(notifications.get(), &Notifications::responded);
    const uint before = post(QStringLiteral("New file from Phone"), QStringLiteral("a.zip (2 KB)"), QStringLiteral("T1"));
    ASSERT_TRUE(displayed(1));
    stopDunst();

    startDunst(QStringLiteral("full"));
    const QString body = QStringLiteral("/home/u/Downloads/Tom & Jerry <b>final</b>.zip");
    const uint after = post(QStringLiteral("Downloaded Tom & Jerry"), body);
    ASSERT_EQ(after, before) << "dunst no longer numbers from the start: this test shows nothing then";
    ASSERT_TRUE(displayed(1));
    dunstctl({QStringLiteral("action"), QStringLiteral("0")});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !responses.isEmpty(); }, waitLimitMs));
    const auto response = responses.first().first().value<NotificationResponse>();
    EXPECT_EQ(describe(response.action, response.transferID), describe(Action::open, std::nullopt));

    dunstctl({QStringLiteral("close-all")});
    ASSERT_TRUE(displayed(0));
    EXPECT_EQ(shownText(historyEntry(after).value(QStringLiteral("message")).toString()).toStdString(),
              (QStringLiteral("Downloaded Tom & Jerry\n\u200E") + body).toStdString());
}

}  // namespace
}  // namespace fw
