// The tray icon as a panel sees it: a StatusNotifierWatcher on the private session bus
// (tests/support/desktop_peers) takes the item and reads its properties. The watcher
// comes after the application, as a panel does at login.

#include "shell/tray/tray_icon.h"
#include "platform/tray/status_notifier_item.h"
#include "shell_fixture.h"
#include "support/desktop_peer.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingReply>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSystemTrayIcon>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QtEndian>

#include <gtest/gtest.h>

#include <memory>

namespace fw::test {
namespace {

// Generous: a loaded CI machine must not fail a test that only waits for an event.
constexpr int eventBound = 20000;

class TrayItemTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        if (!inPrivateSession()) GTEST_SKIP() << "needs scripts/with-session-bus.sh";
    }
    void TearDown() override {
        watcher_.reset();
        ShellTest::TearDown();
    }

    void startWatcher() {
        watcher_ = std::make_unique<DesktopPeer>(QStringLiteral("ferrywell-fake-status-notifier-watcher"));
        ASSERT_TRUE(watcher_->started()) << watcher_->errorOutput().toStdString();
    }
    void stopWatcher() { watcher_.reset(); }

    // Asks the watcher while this process keeps answering the watcher's own calls to the
    // item (a blocking call here would hold both sides).
    QString askWatcher(const QString& method, const QVariantList& args = {}) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.kde.StatusNotifierWatcher"), QStringLiteral("/StatusNotifierWatcher"),
            QStringLiteral("com.quorvex.ferrywell.test.StatusNotifierWatcher"), method);
        call.setArguments(args);
        QDBusPendingCall pending = QDBusConnection::sessionBus().asyncCall(call);
        EXPECT_TRUE(QTest::qWaitFor([&] { return pending.isFinished(); }, eventBound)) << method.toStdString();
        const QDBusPendingReply<QString> reply = pending;
        return reply.isValid() ? reply.value() : QString();
    }
    QJsonArray items() { return QJsonDocument::fromJson(askWatcher(QStringLiteral("Items")).toUtf8()).array(); }
    // The properties the watcher read last of our one item, once it has read them
    // `reads` times.
    QJsonObject itemAfterReads(int reads) {
        QJsonObject properties;
        const bool read = QTest::qWaitFor(
            [&] {
                const QJsonArray list = items();
                if (list.size() != 1 || list[0][QStringLiteral("reads")].toInt() < reads) return false;
                properties = list[0][QStringLiteral("properties")].toObject();
                return true;
            },
            eventBound);
        EXPECT_TRUE(read) << "the watcher did not read the item " << reads << " times";
        return properties;
    }

    std::unique_ptr<DesktopPeer> watcher_;
};

double luminance(QRgb rgb) { return (0.2126 * qRed(rgb) + 0.7152 * qGreen(rgb) + 0.0722 * qBlue(rgb)) / 255.0; }

// Over a panel of the given luminance, the share of the image's area that stands out
// clearly from it.
double standsOut(const QJsonObject& pixmap, double panel) {
    const int width = pixmap[QStringLiteral("width")].toInt();
    const int height = pixmap[QStringLiteral("height")].toInt();
    const QByteArray argb = QByteArray::fromBase64(pixmap[QStringLiteral("argb")].toString().toLatin1());
    if (width <= 0 || height <= 0 || argb.size() != qsizetype(width) * height * 4) return 0;
    int clear = 0;
    for (int i = 0; i < width * height; ++i) {
        const quint32 pixel = qFromBigEndian<quint32>(argb.constData() + i * 4);
        const double alpha = qAlpha(pixel) / 255.0;
        const double seen = alpha * luminance(pixel) + (1 - alpha) * panel;
        if (std::abs(seen - panel) > 0.3) ++clear;
    }
    return double(clear) / (width * height);
}

void expectReadableOnLightAndDark(const QJsonObject& properties) {
    const QJsonArray pixmaps = properties[QStringLiteral("IconPixmap")].toArray();
    ASSERT_FALSE(pixmaps.isEmpty());
    for (const QJsonValue& pixmap : pixmaps) {
        const int size = pixmap[QStringLiteral("width")].toInt();
        EXPECT_GT(standsOut(pixmap.toObject(), 0.0), 0.25) << size << " px: lost on a dark panel";
        EXPECT_GT(standsOut(pixmap.toObject(), 1.0), 0.25) << size << " px: lost on a light panel";
    }
}

// The name is one of the icons the install puts into hicolor/scalable/status.
void expectInstalledIconName(const QString& name) {
    EXPECT_TRUE(QFileInfo::exists(QStringLiteral(FERRYWELL_SOURCE_DIR "/data/icons/") + name + QStringLiteral(".svg")))
        << name.toStdString();
}

TEST_F(TrayItemTest, WatcherAfterTheApplicationGetsTheItemIdleAndSending) {
    TrayIcon* label = app().trayIcon();
    ASSERT_TRUE(label->isPutUp());
    EXPECT_FALSE(label->isShown()) << "no panel yet";

    startWatcher();
    ASSERT_TRUE(QTest::qWaitFor([&] { return label->isShown(); }, eventBound)) << "the item did not register";
    const QJsonObject idle = itemAfterReads(1);
    EXPECT_EQ(idle[QStringLiteral("Title")].toString(), "Ferrywell");
    EXPECT_EQ(idle[QStringLiteral("Id")].toString(), "ferrywell");
    EXPECT_EQ(idle[QStringLiteral("Status")].toString(), "Active");
    EXPECT_EQ(idle[QStringLiteral("IconName")].toString(), "com.quorvex.ferrywell.desktop-idle-symbolic");
    expectInstalledIconName(idle[QStringLiteral("IconName")].toString());
    expectReadableOnLightAndDark(idle);

    // A running send: the panel hears NewIcon and reads the busy icon.
    SendPlan plan;
    plan.name = QStringLiteral("a.bin");
    plan.size = 100;
    auto job = std::make_shared<SendJob>(plan, SendOptions{3600, 0, {}, {}, {}, false}, SendJob::Origin::window);
    ViewTestAccess::setJobs(model(), {job});
    const QJsonObject sending = itemAfterReads(2);
    EXPECT_EQ(sending[QStringLiteral("IconName")].toString(), "com.quorvex.ferrywell.desktop-sending-symbolic");
    expectInstalledIconName(sending[QStringLiteral("IconName")].toString());
    expectReadableOnLightAndDark(sending);
    EXPECT_NE(sending[QStringLiteral("IconPixmap")], idle[QStringLiteral("IconPixmap")]);
    EXPECT_EQ(sending[QStringLiteral("Title")].toString(), "Ferrywell");

    job->setState(SendJob::State::failed(QStringLiteral("x")));
    EXPECT_EQ(itemAfterReads(3)[QStringLiteral("IconName")].toString(), "com.quorvex.ferrywell.desktop-idle-symbolic");
}

TEST_F(TrayItemTest, PanelClosesWithTheWatcherAndTheItemComesBackWithTheNext) {
    TrayIcon* label = app().trayIcon();
    startWatcher();
    ASSERT_TRUE(QTest::qWaitFor([&] { return label->isShown(); }, eventBound));
    app().togglePanel(QRect());
    ASSERT_TRUE(app().panel()->isVisible());

    stopWatcher();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !app().panel()->isVisible(); }, eventBound)) << "the panel stayed";
    EXPECT_FALSE(label->isShown());

    startWatcher();
    EXPECT_TRUE(QTest::qWaitFor([&] { return label->isShown(); }, eventBound)) << "no second registration";
    EXPECT_EQ(itemAfterReads(1)[QStringLiteral("Title")].toString(), "Ferrywell");
}

TEST_F(TrayItemTest, SettingOffTakesTheItemOffThePanel) {
    TrayIcon* label = app().trayIcon();
    startWatcher();
    ASSERT_TRUE(QTest::qWaitFor([&] { return label->isShown(); }, eventBound));
    ASSERT_EQ(items().size(), 1);
    settings().setValue(QLatin1String(keys::showMenuBarExtra), false);
    EXPECT_TRUE(QTest::qWaitFor([&] { return items().isEmpty(); }, eventBound)) << "the panel still shows the item";
    settings().setValue(QLatin1String(keys::showMenuBarExtra), true);
    EXPECT_TRUE(QTest::qWaitFor([&] { return items().size() == 1; }, eventBound));
}

TEST_F(TrayItemTest, PanelDrawsTheLauncherMenuAndItsClicksAct) {
    ViewTestAccess::setToken(model(), QStringLiteral("token"));
    // An underscore is the menu protocol's mnemonic mark: a name keeps its own.
    ViewTestAccess::setHistory(model(), {entry(QStringLiteral("a_b"), QStringLiteral("123456"), 3600)});
    startWatcher();
    ASSERT_TRUE(QTest::qWaitFor([&] { return app().trayIcon()->isShown(); }, eventBound));
    itemAfterReads(1);
    const QJsonArray menu = QJsonDocument::fromJson(askWatcher(QStringLiteral("Menu")).toUtf8()).array();
    QStringList labels;
    int receive = 0;
    for (const QJsonValue& entry : menu) {
        labels << entry[QStringLiteral("label")].toString();
        if (entry[QStringLiteral("label")].toString() == QStringLiteral("Receive…")) receive = entry[QStringLiteral("id")].toInt();
    }
    EXPECT_TRUE(labels.contains(QStringLiteral("Send Files…"))) << labels.join(", ").toStdString();
    EXPECT_TRUE(labels.contains(QStringLiteral("My Devices"))) << "signed in";
    // The name kept in its own direction (first strong isolate … pop directional isolate)
    // inside a left-to-right line.
    EXPECT_TRUE(labels.contains(QChar(0x200E) + (QChar(0x2068) + QStringLiteral("a__b.txt") + QChar(0x2069)) +
                                QStringLiteral(" · 123 456")))
        << labels.join(", ").toStdString();
    ASSERT_NE(receive, 0) << labels.join(", ").toStdString();

    askWatcher(QStringLiteral("Click"), {receive});
    EXPECT_TRUE(QTest::qWaitFor([&] { return model().tab() == AppTab::receive && app().mainWindow(); }, eventBound));
}

// On X11 (run by the shell.x11_tray test under Xvfb): a panel with only an XEmbed tray
// gets Qt's icon, which goes once a watcher takes our item.
using TrayItemX11 = TrayItemTest;

TEST_F(TrayItemX11, DISABLED_QtsIconStandsInUntilAWatcherTakesTheItem) {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs an X display";
    TrayIcon* label = app().trayIcon();
    ASSERT_NE(label->xembedIcon(), nullptr) << "no watcher: the XEmbed stand-in is up";
    EXPECT_FALSE(label->xembedIcon()->icon().isNull());

    startWatcher();
    ASSERT_TRUE(QTest::qWaitFor([&] { return label->isShown(); }, eventBound));
    EXPECT_EQ(label->xembedIcon(), nullptr) << "two icons on one panel";

    settings().setValue(QLatin1String(keys::showMenuBarExtra), false);
    EXPECT_EQ(label->xembedIcon(), nullptr);
}

}  // namespace
}  // namespace fw::test
