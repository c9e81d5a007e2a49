// The tray's panel on a real X server with a window manager (run by the ctest test
// shell.x11_panel under Xvfb, with openbox started here), driven by xdotool as a user
// would: no taskbar entry, closed by a click on the desktop, on another program's window,
// on the main window or by Escape, and still open under a drag of files from another program that
// ends on a drop zone, which sends them.

#include "platform/tray/pointer_buttons_watch.h"
#include "platform/tray/status_notifier_item.h"
#include "platform/tray/window_compositing.h"
#include "platform/tray/x11_display.h"
#include "shell/tray/tray_icon.h"
#include "shell/tray/tray_panel.h"
#include "shell/tray/tray_panel_dismissal.h"
#include "shell_fixture.h"
#include "support/desktop_peer.h"
#include "views/drop_zone.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QProcess>
#include <QScreen>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <QtGui/qguiapplication_platform.h>

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cmath>

namespace fw::test {
namespace {

// Generous: a loaded CI machine must not fail a test that only waits for an event.
constexpr int eventBound = 20000;

// Runs a tool to its end while this process keeps serving its own windows (xdotool's
// synthetic input and xprop's questions may wait for us).
QString run(const QString& program, const QStringList& args) {
    QProcess process;
    process.start(program, args);
    if (!process.waitForStarted(10000)) return {};
    if (!QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, eventBound)) process.kill();
    return QString::fromUtf8(process.readAllStandardOutput());
}

QString xdotool(const QStringList& args) { return run(QStringLiteral("xdotool"), args); }

void click(QPoint at) {
    xdotool({"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "1"});
}

// Signals each mouse release that reaches one of our windows.
class ReleaseSpy : public QObject {
    Q_OBJECT
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonRelease && watched->isWindowType()) emit seen();
        return false;
    }
signals:
    void seen();
};

class PanelX11 : public ShellTest {
protected:
    // One window manager for all: a second one would start while the first one's mark on
    // the screen (_NET_SUPPORTING_WM_CHECK) still says a manager is there.
    static void SetUpTestSuite() {
        if (QGuiApplication::platformName() != QLatin1String("xcb") || QStandardPaths::findExecutable("openbox").isEmpty())
            return;
        // A window mapped while openbox still starts up can stay unmapped for good: the
        // tests begin once openbox runs its startup command, which it does when it is done.
        startedMark_ = new QTemporaryDir;
        windowManager_ = new QProcess;
        windowManager_->start(QStringLiteral("openbox"),
                              {QStringLiteral("--sm-disable"), QStringLiteral("--startup"),
                               QStringLiteral("touch '%1'").arg(startedMarkPath())});
    }
    static QString startedMarkPath() { return startedMark_->filePath(QStringLiteral("openbox-started")); }
    static void TearDownTestSuite() {
        if (!windowManager_) return;
        windowManager_->terminate();
        windowManager_->waitForFinished(5000);
        delete windowManager_;
        windowManager_ = nullptr;
        delete startedMark_;
        startedMark_ = nullptr;
    }
    void SetUp() override {
        ShellTest::SetUp();
        if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs an X display";
        for (const char* tool : {"openbox", "xdotool", "xprop"})
            if (QStandardPaths::findExecutable(tool).isEmpty()) GTEST_SKIP() << tool << " is not installed";
        ASSERT_TRUE(windowManager_ && windowManager_->waitForStarted(10000));
        ASSERT_TRUE(QTest::qWaitFor([] { return QFileInfo::exists(startedMarkPath()); }, eventBound))
            << "openbox did not start";
    }
    void TearDown() override {
        if (source_.state() != QProcess::NotRunning) {
            source_.kill();
            source_.waitForFinished(5000);
        }
        ShellTest::TearDown();
    }

    // The panel open under an icon at the top right, with the window manager done with it.
    // (Opened as the icon's click opens it, minus the icon: no press to tell it apart from
    // the click that closed the panel last.)
    TrayPanel* openPanel() {
        const QRect icon(1200, 0, 24, 24);
        if (!app().panel())
            app().togglePanel(icon);
        else if (!app().panel()->isVisible())
            app().panel()->showNear(icon);
        TrayPanel* panel = app().panel();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(panel, eventBound));
        return panel;
    }
    static QPoint centreOf(const QWidget* widget) { return widget->mapToGlobal(widget->rect().center()); }

    // Waits until the widget has kept its place on the screen for a few event-loop turns.
    static bool waitUntilStill(const QWidget* widget) {
        QPoint last = centreOf(widget);
        int stillTurns = 0;
        return QTest::qWaitFor([&] {
            const QPoint now = centreOf(widget);
            stillTurns = now == last ? stillTurns + 1 : 0;
            last = now;
            return stillTurns >= 5;
        }, eventBound);
    }

    // Another program's window at the left half of the screen, files to drag in it. Its
    // start is waited for with our event loop running: the window manager may wait for
    // our windows' answers meanwhile.
    QPoint startSource(const QStringList& files) {
        source_.setProgram(DesktopPeer::programPath(QStringLiteral("ferrywell-test-drag-source")));
        source_.setArguments(QStringList{QStringLiteral("80"), QStringLiteral("300")} + files);
        source_.start();
        EXPECT_TRUE(QTest::qWaitFor([&] { return source_.canReadLine(); }, eventBound))
            << source_.readAllStandardError().toStdString();
        EXPECT_TRUE(source_.readLine().startsWith("ready"));
        const QString found = xdotool({"search", "--sync", "--name", "^Ferrywell test drag source"}).section('\n', 0, 0);
        const QString geometry = xdotool({"getwindowgeometry", "--shell", found});
        QPoint at;
        int width = 0;
        int height = 0;
        for (const QString& line : geometry.split('\n')) {
            if (line.startsWith("X=")) at.setX(line.mid(2).toInt());
            if (line.startsWith("Y=")) at.setY(line.mid(2).toInt());
            if (line.startsWith("WIDTH=")) width = line.mid(6).toInt();
            if (line.startsWith("HEIGHT=")) height = line.mid(7).toInt();
        }
        EXPECT_GT(width, 0) << geometry.toStdString();
        return at + QPoint(width / 2, height / 2);
    }

    static inline QProcess* windowManager_ = nullptr;
    static inline QTemporaryDir* startedMark_ = nullptr;
    QProcess source_;
    ReleaseSpy releases_;
};

TEST_F(PanelX11, DISABLED_IsNoTaskbarOrPagerEntry) {
    TrayPanel* panel = openPanel();
    const QString id = QString::number(panel->winId());
    QString states;
    const auto skipsTaskbarAndPager = [&] {
        states = run("xprop", {"-id", id, "_NET_WM_STATE"});
        return states.contains("_NET_WM_STATE_SKIP_TASKBAR") && states.contains("_NET_WM_STATE_SKIP_PAGER");
    };
    EXPECT_TRUE(QTest::qWaitFor(skipsTaskbarAndPager, eventBound)) << states.toStdString();

    // Shown again after a close: still none. (Once the window manager has let the closed
    // window go, as it has before any later click: it takes the states off a window it
    // lets go, and doing so after a show in the same moment would take off the new ones.)
    panel->hide();
    ASSERT_TRUE(QTest::qWaitFor([&] { return run("xprop", {"-id", id, "WM_STATE"}).contains("not found"); },
                                eventBound))
        << "the window manager kept the closed panel";
    openPanel();
    EXPECT_TRUE(QTest::qWaitFor(skipsTaskbarAndPager, eventBound)) << states.toStdString();
}

TEST_F(PanelX11, DISABLED_AClickOnTheDesktopOrAnotherWindowClosesIt) {
    const QPoint source = startSource({QStringLiteral("/dev/null")});
    app().openMainWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(app().mainWindow(), eventBound));
    const QWidget* window = app().mainWindow();

    ViewTestAccess::setHistory(model(), {entry(QStringLiteral("kept"), QStringLiteral("123456"), 3600)});
    TrayPanel* panel = openPanel();
    // A click inside the panel leaves it open: a recent link's row copies and stays. The
    // second click's copy comes after everything the first one did.
    ASSERT_EQ(panel->recentRows().size(), 1u);
    for (int copies = 1; copies <= 2; ++copies) {
        click(centreOf(panel->recentRows()[0]));
        ASSERT_TRUE(QTest::qWaitFor([&] { return fakes().clipboard->copies == copies; }, eventBound));
    }
    EXPECT_TRUE(panel->isVisible()) << "a click inside closed it";

    const struct {
        const char* where;
        QPoint at;
    } elsewhere[] = {
        {"the desktop", QPoint(1270, 790)},
        {"another program's window", source},
        {"the main window", window->mapToGlobal(QPoint(window->width() / 2, window->height() - 20))},
    };
    for (const auto& c : elsewhere) {
        SCOPED_TRACE(c.where);
        panel = openPanel();
        ASSERT_TRUE(panel->isVisible());
        ASSERT_FALSE(panel->frameGeometry().contains(c.at)) << "the place is under the panel";
        click(c.at);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !panel->isVisible(); }, eventBound)) << "the panel stayed open";
    }

    // After the click that closed it, another one (in the main window, where this process
    // sees it arrive: the screen's raw events for it come no later): the icon's toggle
    // opens the panel.
    const QRect icon(1200, 0, 24, 24);
    QSignalSpy released(&releases_, &ReleaseSpy::seen);
    qApp->installEventFilter(&releases_);
    click(window->mapToGlobal(QPoint(window->width() / 2, window->height() - 20)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return released.count() > 0; }, eventBound));
    QCoreApplication::processEvents();
    app().togglePanel(icon);
    EXPECT_TRUE(panel->isVisible()) << "the icon's click after a click elsewhere did not open it";
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel, eventBound));

    // When the click that closes it is the icon's own, the icon's toggle follows it: the
    // panel stays closed.
    click(icon.center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !panel->isVisible(); }, eventBound));
    app().togglePanel(icon);
    EXPECT_FALSE(panel->isVisible()) << "the icon's click that closed the panel opened it again";

    // Escape too, typed on the keyboard: the panel has the focus once it is open.
    panel = openPanel();
    // This show comes from no input event of ours, as the icon's click on a real tray
    // reaches the tray's program: the keyboard's focus goes to the panel all the same.
    const QString panelId = QString::number(panel->winId());
    ASSERT_TRUE(QTest::qWaitFor([&] { return xdotool({"getwindowfocus"}).trimmed() == panelId; }, eventBound))
        << "the panel has no focus";
    xdotool({"key", "Escape"});
    EXPECT_TRUE(QTest::qWaitFor([&] { return !panel->isVisible(); }, eventBound)) << "Escape left the panel open";
}

TEST_F(PanelX11, DISABLED_ADragFromAnotherProgramOntoAZoneSendsAndTheNextClickElsewhereCloses) {
    const QString file = fileURL("from-the-file-manager.txt", "dragged from another program").toLocalFile();
    const QPoint source = startSource({file});
    ViewTestAccess::setHistory(model(), {entry(QStringLiteral("kept"), QStringLiteral("123456"), 3600)});
    TrayPanel* panel = openPanel();
    DropZone* zone = panel->linkDropZone();
    const QPoint target = centreOf(zone);

    // Press in the other program: the panel stays while the button is held.
    xdotool({"mousemove", QString::number(source.x()), QString::number(source.y()), "mousedown", "1"});
    for (int step = 1; step <= 4; ++step)
        xdotool({"mousemove", QString::number(source.x() + step * 6), QString::number(source.y())});
    EXPECT_TRUE(panel->isVisible()) << "closed at the press that starts the drag";
    // Over the zone: it lights up once the drag reaches it.
    const QPoint path[] = {(source + target) / 2, target - QPoint(10, 0), target};
    for (const QPoint& at : path) xdotool({"mousemove", QString::number(at.x()), QString::number(at.y())});
    EXPECT_TRUE(QTest::qWaitFor([&] { return zone->isTargeted(); }, eventBound)) << "the drag never reached the zone";
    xdotool({"mouseup", "1"});

    ASSERT_TRUE(QTest::qWaitFor([&] { return !model().jobs().empty(); }, eventBound)) << "the drop sent nothing";
    const SendJobPtr sent = model().jobs().front();
    EXPECT_EQ(sent->origin, SendJob::Origin::menuBar);
    EXPECT_EQ(sent->plan.name, QStringLiteral("from-the-file-manager.txt"));
    ASSERT_TRUE(waitForEnd(sent));
    ASSERT_EQ(sent->state().kind, SendJobState::Kind::done) << sent->state().message.toStdString();

    // Still open after the release: a recent link's row takes a click. First the send's
    // own copy of its link, and the panel's layout after the finished job's view.
    ASSERT_TRUE(QTest::qWaitFor([&] { return fakes().clipboard->text == sent->state().entry->url; }, eventBound));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::processEvents();
    ASSERT_FALSE(panel->recentRows().empty());
    // The lists scroll in a view of their own, whose content settles a few turns later.
    ASSERT_TRUE(waitUntilStill(panel->recentRows().back())) << "the row kept moving";
    click(centreOf(panel->recentRows().back()));
    EXPECT_TRUE(QTest::qWaitFor([&] { return fakes().clipboard->text == panel->recentRows().back()->entry().url; },
                                eventBound))
        << "the panel closed under the drop";
    EXPECT_TRUE(panel->isVisible());

    // The drop left the focus with the other program; a click there still closes the panel.
    click(source);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !panel->isVisible(); }, eventBound)) << "the panel stayed open";
    waitForIdle();
}

// Activated with no press since the click elsewhere that closed it (the keyboard in a
// panel, an assistive tool, a script calling Activate), far from that click: the panel
// opens, also right after the click. (Within an icon's reach of the click and 2 s of it,
// an activation without a press of its own is taken for that click's toggle.)
TEST_F(PanelX11, DISABLED_AnActivationWithoutAPressAfterAClickElsewhereOpensIt) {
    const QRect icon(1200, 0, 24, 24);
    TrayPanel* panel = openPanel();
    click(QPoint(1270, 790));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !panel->isVisible(); }, eventBound)) << "the click did not close it";

    // The item's Activate as a script calls it, at the icon's place.
    QDBusMessage activate = QDBusMessage::createMethodCall(app().trayIcon()->item()->serviceName(),
                                                           QStringLiteral("/StatusNotifierItem"),
                                                           QStringLiteral("org.kde.StatusNotifierItem"),
                                                           QStringLiteral("Activate"));
    activate << icon.left() << icon.top();
    const QDBusPendingCall pending = QDBusConnection::sessionBus().asyncCall(activate);
    EXPECT_TRUE(QTest::qWaitFor([&] { return panel->isVisible(); }, eventBound))
        << "the activation after a click elsewhere was swallowed";
    ASSERT_TRUE(pending.isFinished() || QTest::qWaitFor([&] { return pending.isFinished(); }, eventBound));
    EXPECT_FALSE(pending.isError()) << pending.error().message().toStdString();

    // The same after a click elsewhere, with a panel that gives no place.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel, eventBound));
    click(QPoint(1270, 790));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !panel->isVisible(); }, eventBound));
    xdotool({"mousemove", "1212", "12"});
    app().togglePanel(QRect());
    EXPECT_TRUE(panel->isVisible()) << "the activation with no place was swallowed";
}

// The icon's click as a tray host passes it on: the press and the release go to the host's
// window, which then calls Activate with the pointer's place in the screen's own pixels.
// Here the icon is a point of the desktop in a top panel's row, where no window of ours
// is. Run with the others at scale 1, and by shell.x11_panel_scaled under
// QT_SCALE_FACTOR=2, where the screen's pixels are twice Qt's.
TEST_F(PanelX11, DISABLED_TheIconsClickTogglesItAtAnyScale) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    const qreal ratio = screen->devicePixelRatio();
    const auto inPixels = [ratio](QPoint at) { return (QPointF(at) * ratio).toPoint(); };
    const QPoint icon(screen->geometry().center().x(), 6);
    QSignalSpy activations(app().trayIcon()->item(), &StatusNotifierItem::activated);
    // Activate as the host calls it; true once the panel has had it.
    const auto activate = [&](QPoint at) {
        const qsizetype before = activations.count();
        QDBusMessage call = QDBusMessage::createMethodCall(app().trayIcon()->item()->serviceName(),
                                                           QStringLiteral("/StatusNotifierItem"),
                                                           QStringLiteral("org.kde.StatusNotifierItem"),
                                                           QStringLiteral("Activate"));
        const QPoint pixel = inPixels(at);
        call << pixel.x() << pixel.y();
        QDBusConnection::sessionBus().asyncCall(call);
        return QTest::qWaitFor([&] { return activations.count() > before; }, eventBound);
    };
    const auto iconsClick = [&] {
        click(inPixels(icon));
        return activate(icon);
    };

    enum class Then {
        closingClicksToggle,  // Activate at the closing click's place, as the host passes that click on
        iconsClick,           // 0.3 s after the closing click
        activationAtIcon,     // no press: the keyboard in the host, or a press the watch missed
    };
    const struct {
        const char* what;
        QPoint closingClick;
        Then then;
        bool opens;
    } cases[] = {
        {"the icon's own click closes it, and its toggle leaves it closed", icon, Then::closingClicksToggle, false},
        {"a click 28 px beside the icon closes it; the icon's click after it opens it", icon + QPoint(28, 0),
         Then::iconsClick, true},
        {"a click 28 px beside the icon closes it; an activation at the icon with no press opens it",
         icon + QPoint(28, 0), Then::activationAtIcon, true},
        {"a click 16 px left of the icon closes it; an activation at the icon with no press opens it",
         icon - QPoint(16, 0), Then::activationAtIcon, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(iconsClick());
        TrayPanel* panel = app().panel();
        ASSERT_TRUE(panel && panel->isVisible()) << "the icon's click did not open it";
        ASSERT_TRUE(QTest::qWaitForWindowExposed(panel, eventBound));
        // Under the icon, half on either side of it. (While the window manager takes the
        // window in, Qt may say it is at its frame's corner for a moment.)
        const auto underTheIcon = [&] {
            const QRect at = panel->geometry();
            return std::abs(at.center().x() + 0.5 - icon.x()) <= 1.0 && std::abs(at.top() - (icon.y() + 5)) <= 1;
        };
        EXPECT_TRUE(QTest::qWaitFor(underTheIcon, eventBound))
            << "at " << panel->geometry().x() << ", " << panel->geometry().y() << " for an icon at " << icon.x()
            << ", " << icon.y();

        click(inPixels(c.closingClick));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !panel->isVisible(); }, eventBound)) << "the click left it open";
        switch (c.then) {
        case Then::closingClicksToggle: ASSERT_TRUE(activate(c.closingClick)); break;
        case Then::iconsClick:
            QTest::qWait(300);
            ASSERT_TRUE(iconsClick());
            break;
        case Then::activationAtIcon: ASSERT_TRUE(activate(icon)); break;
        }
        EXPECT_EQ(panel->isVisible(), c.opens);
        if (panel->isVisible()) {
            ASSERT_TRUE(QTest::qWaitForWindowExposed(panel, eventBound));
            panel->hide();
        }
    }
}

// A panel that draws no menu of its own asks for ours at the click's place, in the
// screen's pixels: the menu opens there, at any scale (see the test above).
TEST_F(PanelX11, DISABLED_TheMenuAskedForOpensAtThePanelsPointAtAnyScale) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QPoint at(screen->geometry().center().x(), 6);
    const QPoint pixel = (QPointF(at) * screen->devicePixelRatio()).toPoint();
    app();
    QDBusMessage call = QDBusMessage::createMethodCall(app().trayIcon()->item()->serviceName(),
                                                       QStringLiteral("/StatusNotifierItem"),
                                                       QStringLiteral("org.kde.StatusNotifierItem"),
                                                       QStringLiteral("ContextMenu"));
    call << pixel.x() << pixel.y();
    QDBusConnection::sessionBus().asyncCall(call);
    ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; }, eventBound))
        << "no menu opened";
    QWidget* menu = QApplication::activePopupWidget();
    const auto closeMenu = qScopeGuard([menu] { menu->hide(); });
    ASSERT_TRUE(qobject_cast<QMenu*>(menu));
    EXPECT_TRUE(menu->actions().size() >= 3) << "not the tray's menu";
    EXPECT_TRUE(QTest::qWaitFor([&] { return menu->geometry().topLeft() == at; }, eventBound))
        << "at " << menu->x() << ", " << menu->y() << " for " << at.x() << ", " << at.y();
}

// While the panel is hidden a press anywhere wakes nothing: the pointer's place is not
// asked for, and our own windows' events pass no filter of the panel's. (The first press
// after the closing click is still heard, and only ends the wait for that click's toggle.)
TEST_F(PanelX11, DISABLED_APressElsewhereWhileTheShownPanelIsHiddenWakesNothing) {
    QWidget panel;
    panel.setGeometry(900, 40, 300, 200);
    int hidden = 0;
    const auto pointerPosition = [&] {
        if (!panel.isVisible()) ++hidden;
        return QCursor::pos();
    };
    int closes = 0;
    TrayPanelDismissal dismissal(panel, [&] { ++closes; panel.hide(); }, pointerPosition);

    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel, eventBound));
    click(QPoint(100, 700));
    ASSERT_TRUE(QTest::qWaitFor([&] { return closes == 1; }, eventBound)) << "the click elsewhere did not close it";

    // Hidden: a click elsewhere, then one more open-and-close, whose events come after
    // this click's on the same connection.
    click(QPoint(120, 700));
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel, eventBound));
    click(QPoint(140, 700));
    ASSERT_TRUE(QTest::qWaitFor([&] { return closes == 2; }, eventBound));
    EXPECT_EQ(hidden, 0) << "the pointer was asked for while the panel was hidden";
}

// Qt's "-display" switch chooses the display over DISPLAY; our own connections to the X
// server go to Qt's display too: the pointer watch of the panel, the check for a
// compositing manager on Qt's screen.
TEST_F(PanelX11, DISABLED_OurOwnConnectionsGoToTheDisplayQtWentTo) {
    const QByteArray display = qgetenv("DISPLAY");
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    ASSERT_NE(x11, nullptr);
    xcb_connection_t* connection = x11->connection();
    // A compositing manager on Qt's screen (0), as it says so: it owns the selection.
    const xcb_window_t owner = xcb_generate_id(connection);
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, owner, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    const QByteArray name = QByteArrayLiteral("_NET_WM_CM_S0");
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(name.size()), name.constData()), nullptr);
    ASSERT_NE(atom, nullptr);
    xcb_set_selection_owner(connection, owner, atom->atom, XCB_CURRENT_TIME);
    std::free(atom);
    xcb_flush(connection);
    const auto restore = qScopeGuard([&] {
        qputenv("DISPLAY", display);
        useX11Display({});
        xcb_destroy_window(connection, owner);
        xcb_flush(connection);
    });

    // As after "ferrywell -display :N" with DISPLAY naming another screen of a server
    // that is not there.
    useX11Display(display);
    qputenv("DISPLAY", ":57.1");
    EXPECT_TRUE(compositingManagerRunning()) << "asked another screen than Qt's";
    const std::unique_ptr<PointerButtonsWatch> watch = PointerButtonsWatch::create();
    qputenv("DISPLAY", display);  // for xdotool
    ASSERT_NE(watch, nullptr) << "no watch on Qt's display";
    QSignalSpy presses(watch.get(), &PointerButtonsWatch::pressed);
    click(QPoint(100, 700));
    EXPECT_TRUE(QTest::qWaitFor([&] { return presses.count() > 0; }, eventBound)) << "the watch heard no press";
}

}  // namespace
}  // namespace fw::test

#include "panel_x11_test.moc"
