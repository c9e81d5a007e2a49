#include "platform/tray/status_notifier_item.h"

#include "platform/after_the_answer.h"
#include "platform/tray/dbus_menu_exporter.h"
#include "platform/tray/screen_pixels.h"
#include "platform/tray/tray_dbus_types.h"

#include <QCoreApplication>
#include <QDBusAbstractAdaptor>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QDir>
#include <QFileInfo>
#include <QtEndian>

namespace fw {

namespace {

constexpr const char* itemPath = "/StatusNotifierItem";
constexpr const char* menuPath = "/MenuBar";
constexpr const char* watcherPath = "/StatusNotifierWatcher";

SNIPixmap toSNIPixmap(const QImage& image) {
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    SNIPixmap pixmap;
    pixmap.width = argb.width();
    pixmap.height = argb.height();
    pixmap.argb.resize(qsizetype(argb.width()) * argb.height() * 4);
    auto* out = reinterpret_cast<quint32*>(pixmap.argb.data());
    for (int y = 0; y < argb.height(); ++y) {
        const auto* line = reinterpret_cast<const quint32*>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x) *out++ = qToBigEndian(line[x]);
    }
    return pixmap;
}

// The item's properties and methods, by the names panels ask for.
class StatusNotifierItemAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierItem")
    Q_PROPERTY(QString Category READ category)
    Q_PROPERTY(QString Id READ id)
    Q_PROPERTY(QString Title READ title)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(int WindowId READ windowId)
    Q_PROPERTY(QString IconThemePath READ iconThemePath)
    Q_PROPERTY(QString IconName READ iconName)
    Q_PROPERTY(fw::SNIPixmaps IconPixmap READ iconPixmap)
    Q_PROPERTY(QString OverlayIconName READ emptyName)
    Q_PROPERTY(fw::SNIPixmaps OverlayIconPixmap READ noPixmaps)
    Q_PROPERTY(QString AttentionIconName READ emptyName)
    Q_PROPERTY(fw::SNIPixmaps AttentionIconPixmap READ noPixmaps)
    Q_PROPERTY(QString AttentionMovieName READ emptyName)
    Q_PROPERTY(fw::SNIToolTip ToolTip READ toolTip)
    Q_PROPERTY(bool ItemIsMenu READ itemIsMenu)
    Q_PROPERTY(QDBusObjectPath Menu READ menu)

public:
    explicit StatusNotifierItemAdaptor(StatusNotifierItem* item) : QDBusAbstractAdaptor(item), item_(item) {
        connect(item, &StatusNotifierItem::iconChanged, this, &StatusNotifierItemAdaptor::NewIcon);
    }

    QString category() const { return QStringLiteral("ApplicationStatus"); }
    // Panels remember per Id whether the user hid the item: the name Qt's tray used.
    QString id() const { return QStringLiteral("ferrywell"); }
    QString title() const { return QStringLiteral("Ferrywell"); }
    QString status() const { return QStringLiteral("Active"); }
    int windowId() const { return 0; }
    QString iconThemePath() const { return item_->iconThemePath(); }
    QString iconName() const { return item_->iconName(); }
    SNIPixmaps iconPixmap() const {
        SNIPixmaps pixmaps;
        for (const QImage& image : item_->pixmaps()) pixmaps.push_back(toSNIPixmap(image));
        return pixmaps;
    }
    QString emptyName() const { return {}; }
    SNIPixmaps noPixmaps() const { return {}; }
    SNIToolTip toolTip() const { return SNIToolTip{{}, {}, title(), {}}; }
    bool itemIsMenu() const { return false; }
    QDBusObjectPath menu() const { return QDBusObjectPath(QLatin1String(menuPath)); }

public slots:
    void Activate(int x, int y) {
        later([item = item_, at = placeOf(x, y)] { emit item->activated(at); });
    }
    // Panels that do not draw the exported menu ask for ours.
    void ContextMenu(int x, int y) {
        later([item = item_, at = placeOf(x, y)] { emit item->menuRequested(at); });
    }
    void SecondaryActivate(int, int) {}
    void Scroll(int, const QString&) {}

signals:
    void NewTitle();
    void NewIcon();
    void NewAttentionIcon();
    void NewOverlayIcon();
    void NewToolTip();
    void NewStatus(const QString& status);

private:
    void later(std::function<void()> act) { runAfterTheAnswer(item_, std::move(act)); }
    // Panels give a place in the screen's pixels, or 0, 0 for none.
    static QPoint placeOf(int x, int y) {
        const QPoint pixel(x, y);
        return pixel.isNull() ? pixel : qtPointOfScreenPixel(pixel);
    }

    StatusNotifierItem* item_;
};

// Our installed theme icons beside the executable (bin/../share/icons), for panels that
// do not search that prefix (an install under /opt or into a build folder's prefix).
QString installedIconThemePath() {
    const QString icons = QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/icons"));
    return QFileInfo::exists(icons + QStringLiteral("/hicolor/scalable/status")) ? icons : QString();
}

}  // namespace

StatusNotifierItem::StatusNotifierItem(QDBusConnection bus, std::function<QList<QAction*>()> menuActions,
                                       QObject* parent)
    : QObject(parent), bus_(std::move(bus)) {
    registerTrayDBusTypes();
    iconThemePath_ = installedIconThemePath();
    if (!bus_.isConnected()) return;

    new StatusNotifierItemAdaptor(this);
    // One item per process, under the name panels expect of an item.
    serviceName_ = QStringLiteral("org.kde.StatusNotifierItem-%1-1").arg(QCoreApplication::applicationPid());
    menuExporter_ = std::make_unique<DBusMenuExporter>(std::move(menuActions));
    exported_ = bus_.registerObject(QLatin1String(itemPath), this, QDBusConnection::ExportAdaptors) &&
                menuExporter_->exportOn(bus_, QLatin1String(menuPath)) && bus_.registerService(serviceName_);
    if (!exported_) return;

    watcher_ = new QDBusServiceWatcher(QLatin1String(watcherService), bus_,
                                       QDBusServiceWatcher::WatchForRegistration |
                                           QDBusServiceWatcher::WatchForUnregistration,
                                       this);
    // A panel that starts after us (the usual order at login), or restarts, gets the item.
    connect(watcher_, &QDBusServiceWatcher::serviceRegistered, this, &StatusNotifierItem::registerWithWatcher);
    connect(watcher_, &QDBusServiceWatcher::serviceUnregistered, this, [this] {
        setRegistered(false);
        emit watcherGone();
    });
    registerWithWatcher();
}

StatusNotifierItem::~StatusNotifierItem() {
    if (!exported_) return;
    // Releasing the name is what tells the watcher the item is gone.
    bus_.unregisterService(serviceName_);
    bus_.unregisterObject(QLatin1String(itemPath));
    menuExporter_->unexport();
}

void StatusNotifierItem::registerWithWatcher() {
    QDBusMessage call = QDBusMessage::createMethodCall(QLatin1String(watcherService), QLatin1String(watcherPath),
                                                       QLatin1String(watcherService),
                                                       QStringLiteral("RegisterStatusNotifierItem"));
    call << serviceName_;
    // No watcher yet is the usual case at login: the call fails without starting anything.
    call.setAutoStartService(false);
    auto* pending = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* finished) {
        finished->deleteLater();
        setRegistered(!finished->isError());
    });
}

void StatusNotifierItem::setRegistered(bool registered) {
    if (registered == registered_) return;
    registered_ = registered;
    emit registeredChanged(registered_);
}

void StatusNotifierItem::setIcon(const QString& iconName, const QList<QImage>& pixmaps) {
    iconName_ = iconName;
    pixmaps_ = pixmaps;
    emit iconChanged();
}

void StatusNotifierItem::refreshMenuSoon() {
    if (!menuExporter_ || menuCheckPending_) return;
    // Changes that come together (a send's history and jobs, several entries at once)
    // refill the menu once, and panels hear of them once.
    menuCheckPending_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            menuCheckPending_ = false;
            menuExporter_->refreshLayout();
        },
        Qt::QueuedConnection);
}

}  // namespace fw

#include "status_notifier_item.moc"
