/*
 * Turns the views' symbol names into icons of one colour, rendered again for each size and pixel
 * ratio asked for. A name goes through one table to a theme icon or a bundled SVG, whose shape
 * becomes an alpha mask that is then filled with the colour. The public icon functions differ only
 * in the tone and tints they hand to makeIcon, which wraps them in an icon engine; symbolPixmap
 * uses that engine directly for a single rendering. Theme lookups depend on the search paths, so
 * both routes run installIconThemeFallback before anything is rendered.
 */
#include "views/icons.h"

#include "views/bundled_symbols.h"
#include "views/style/view_style.h"

#include <QApplication>
#include <QDir>
#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QSvgRenderer>

#include <optional>

namespace fw {

namespace {

// The one table from the symbol names the views use to icon-theme names (freedesktop
// names, found in the platform's theme or in Adwaita), or to a bundled symbol (":" + its
// name) where no theme icon fits.
const QHash<QString, QString>& symbolTable() {
    // Built on the first call and shared from then on. Look-ups go through value(), so an unknown
    // name gives an empty string, which the code below reads as "no such symbol".
    static const QHash<QString, QString> table = {
        {QStringLiteral("paperplane"), QStringLiteral(":paperplane")},
        {QStringLiteral("paperplane.fill"), QStringLiteral(":paperplane-filled")},
        {QStringLiteral("paperplane.circle.fill"), QStringLiteral(":paperplane-circle-filled")},
        {QStringLiteral("arrow.down.circle"), QStringLiteral(":arrow-down-circle")},
        {QStringLiteral("arrow.down.circle.fill"), QStringLiteral(":arrow-down-circle-filled")},
        {QStringLiteral("arrow.up.circle.fill"), QStringLiteral(":arrow-up-circle-filled")},
        {QStringLiteral("arrow.down.app.fill"), QStringLiteral(":arrow-down-app-filled")},
        {QStringLiteral("arrow.clockwise"), QStringLiteral("view-refresh-symbolic")},
        {QStringLiteral("arrow.uturn.backward"), QStringLiteral("edit-undo-symbolic")},
        {QStringLiteral("laptopcomputer.and.iphone"), QStringLiteral(":laptop-and-phone")},
        {QStringLiteral("iphone.and.arrow.forward"), QStringLiteral(":phone-arrow-forward")},
        {QStringLiteral("clock.arrow.circlepath"), QStringLiteral("document-open-recent-symbolic")},
        {QStringLiteral("clock"), QStringLiteral("document-open-recent-symbolic")},
        {QStringLiteral("info.circle"), QStringLiteral("help-about-symbolic")},
        {QStringLiteral("info.circle.fill"), QStringLiteral("help-about-symbolic")},
        {QStringLiteral("xmark"), QStringLiteral("window-close-symbolic")},
        {QStringLiteral("xmark.circle"), QStringLiteral("edit-delete-symbolic")},
        {QStringLiteral("xmark.circle.fill"), QStringLiteral(":xmark-circle-filled")},
        {QStringLiteral("checkmark"), QStringLiteral("object-select-symbolic")},
        {QStringLiteral("checkmark.circle.fill"), QStringLiteral("emblem-default-symbolic")},
        {QStringLiteral("exclamationmark.triangle.fill"), QStringLiteral("dialog-warning-symbolic")},
        {QStringLiteral("wifi.exclamationmark"), QStringLiteral("network-wireless-offline-symbolic")},
        {QStringLiteral("person.crop.circle"), QStringLiteral("avatar-default-symbolic")},
        {QStringLiteral("person.crop.circle.fill"), QStringLiteral("avatar-default-symbolic")},
        {QStringLiteral("person.crop.circle.badge.checkmark"), QStringLiteral("avatar-default-symbolic")},
        {QStringLiteral("link"), QStringLiteral(":link")},
        {QStringLiteral("number"), QStringLiteral(":number-sign")},
        {QStringLiteral("safari"), QStringLiteral("web-browser-symbolic")},
        {QStringLiteral("square.and.arrow.up"), QStringLiteral("send-to-symbolic")},
        {QStringLiteral("doc.on.clipboard"), QStringLiteral("edit-paste-symbolic")},
        {QStringLiteral("ellipsis.circle"), QStringLiteral("view-more-symbolic")},
        {QStringLiteral("folder"), QStringLiteral("folder-symbolic")},
        {QStringLiteral("gearshape"), QStringLiteral("emblem-system-symbolic")},
        {QStringLiteral("plus"), QStringLiteral("list-add-symbolic")},
        {QStringLiteral("plus.circle"), QStringLiteral("list-add-symbolic")},
        {QStringLiteral("minus.circle.fill"), QStringLiteral(":minus-circle-filled")},
        {QStringLiteral("power"), QStringLiteral("system-shutdown-symbolic")},
        {QStringLiteral("qrcode"), QStringLiteral(":qrcode")},
        {QStringLiteral("trash"), QStringLiteral("user-trash-symbolic")},
        {QStringLiteral("tray"), QStringLiteral(":tray")},
        {QStringLiteral("tray.and.arrow.down.fill"), QStringLiteral(":tray-arrow-down-filled")},
    };
    return table;
}

// tint is a colour fixed when the icon is made; the other two are worked out from the application
// palette at each rendering.
enum class Tone { tint, primary, secondary };

// The symbol's shape at a size in real pixels, black or the theme's grey: an alpha mask.
QImage symbolMask(const QString& symbolName, QSize pixels) {
    const QString mapped = symbolTable().value(symbolName);
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels. Clearing it first lets the early returns below hand
    // back a fully transparent mask.
    image.fill(Qt::transparent);
    if (mapped.isEmpty()) return image;
    if (mapped.startsWith(QLatin1Char(':'))) {
        QSvgRenderer renderer(bundledSymbolSVG(mapped.mid(1)));
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        // The drawing fills the whole rectangle, stretched if its proportions differ; the theme
        // branch below keeps proportions instead.
        renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(pixels)));
        return image;
    }
    const QIcon theme = QIcon::fromTheme(mapped);
    if (theme.isNull()) return image;
    // The size is already in real pixels, so the ratio is given as 1.0; the application's own
    // ratio would enlarge it a second time.
    const QPixmap pixmap = theme.pixmap(pixels, 1.0);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The theme may return another size than asked: 16×8 for a 24×24 mask is scaled to 24×12 and
    // drawn 6 pixels down, centred.
    const QSize drawn = pixmap.size().scaled(pixels, Qt::KeepAspectRatio);
    painter.drawPixmap(QRect(QPoint((pixels.width() - drawn.width()) / 2, (pixels.height() - drawn.height()) / 2),
                             drawn),
                       pixmap);
    return image;
}

QColor toneColor(Tone tone, const QColor& tint) {
    switch (tone) {
    case Tone::tint: return tint;
    case Tone::primary: return primaryColor(QGuiApplication::palette());
    case Tone::secondary: return secondaryColor(QGuiApplication::palette());
    }
    // No named tone gets here; the return covers a value outside the enumeration.
    return tint;
}

// Keeps a name and colours but no pixels, so a changed palette shows at the next paint with
// nothing to invalidate.
class SymbolIconEngine : public QIconEngine {
public:
    SymbolIconEngine(QString name, Tone tone, QColor tint, std::optional<QColor> selectedTint = std::nullopt)
        : name_(std::move(name)), tone_(tone), tint_(tint), selectedTint_(selectedTint) {}

    // QIcon asks for a copy when a shared icon is about to change; the caller owns the result.
    QIconEngine* clone() const override { return new SymbolIconEngine(*this); }
    QString key() const override { return QStringLiteral("fw-symbol"); }
    // The views' symbol name, not the theme name it maps to.
    QString iconName() override { return name_; }
    // Tests the table only: a mapped name that the theme cannot supply is not null and draws as
    // transparent.
    bool isNull() override { return symbolTable().value(name_).isEmpty(); }

    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override { return size; }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return scaledPixmap(size, mode, state, 1.0);
    }

    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State, qreal scale) override {
        // 16×16 at a scale of 1.5 gives 24×24 real pixels. At least one pixel each way is kept, as
        // a painter cannot work on an empty image.
        const QSize pixels = (QSizeF(size) * scale).toSize().expandedTo(QSize(1, 1));
        QImage image = symbolMask(name_, pixels);
        // The selected tint counts only in Selected mode and when one was given; otherwise a
        // selected icon keeps its normal colour.
        QColor color = mode == QIcon::Selected && selectedTint_ ? *selectedTint_ : toneColor(tone_, tint_);
        // Scales the colour's own alpha, so one at 0.5 drops to 0.2 instead of jumping to 0.4.
        if (mode == QIcon::Disabled) color.setAlphaF(color.alphaF() * 0.4f);
        QPainter painter(&image);
        // SourceIn takes the colour from the fill and multiplies its alpha by the mask's, so
        // smooth edges survive and the mask's black or grey disappears.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(image.rect(), color);
        // The painter has to let go of the image before its contents are moved into the pixmap.
        painter.end();
        QPixmap pixmap = QPixmap::fromImage(std::move(image));
        // Makes 24×24 real pixels at a ratio of 1.5 count as 16×16 in layout.
        pixmap.setDevicePixelRatio(scale);
        return pixmap;
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        // Taken from the device being painted on, so the symbol is rendered at that device's real
        // resolution.
        const qreal scale = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        painter->drawPixmap(rect, scaledPixmap(rect.size(), mode, state, scale));
    }

private:
    QString name_;
    Tone tone_;
    // Read for Tone::tint only; the palette tones are made with an invalid colour here.
    QColor tint_;
    std::optional<QColor> selectedTint_;
};

QIcon makeIcon(const QString& name, Tone tone, const QColor& tint, std::optional<QColor> selectedTint = std::nullopt) {
    installIconThemeFallback();
    // An unknown name gives a null icon, which callers can test for, rather than an engine that
    // draws nothing.
    if (symbolTable().value(name).isEmpty()) return {};
    // The QIcon takes ownership of the engine.
    return QIcon(new SymbolIconEngine(name, tone, tint, selectedTint));
}

}  // namespace

void installIconThemeFallback() {
    // The static's initialiser runs once, so later calls are cheap, and later changes to the
    // environment variables have no effect.
    static const bool done = [] {
        // Some platform plugins (offscreen, minimal, some Wayland set-ups) search no system
        // icon folders at all: add the XDG ones, as a desktop platform would.
        QStringList paths = QIcon::themeSearchPaths();
        QStringList wanted{QDir::homePath() + QStringLiteral("/.icons")};
        const QString dataHome = qEnvironmentVariable("XDG_DATA_HOME", QDir::homePath() + QStringLiteral("/.local/share"));
        wanted << dataHome + QStringLiteral("/icons");
        QString dataDirs = qEnvironmentVariable("XDG_DATA_DIRS");
        // Covers a variable that is unset as well as one that is set but empty.
        if (dataDirs.isEmpty()) dataDirs = QStringLiteral("/usr/local/share:/usr/share");
        for (const QString& dir : dataDirs.split(QLatin1Char(':'), Qt::SkipEmptyParts))
            wanted << dir + QStringLiteral("/icons");
        // Folders are appended after the platform's own, which are therefore searched first;
        // duplicates and missing folders are left out.
        for (const QString& path : wanted)
            if (!paths.contains(path) && QDir(path).exists()) paths << path;
        QIcon::setThemeSearchPaths(paths);
        QIcon::setFallbackThemeName(QStringLiteral("Adwaita"));
        // Without a desktop theme (a bare session, the offscreen platform) the theme is
        // hicolor, which holds none of the symbolic icons: use Adwaita itself then.
        if (QIcon::themeName().isEmpty() || QIcon::themeName() == QLatin1String("hicolor"))
            QIcon::setThemeName(QStringLiteral("Adwaita"));
        return true;
    }();
    (void)done;
}

QIcon symbolIcon(const QString& symbolName) { return makeIcon(symbolName, Tone::primary, {}); }
QIcon primarySymbolIcon(const QString& symbolName) { return makeIcon(symbolName, Tone::primary, {}); }
QIcon secondarySymbolIcon(const QString& symbolName) { return makeIcon(symbolName, Tone::secondary, {}); }
QIcon tintedSymbolIcon(const QString& symbolName, const QColor& tint) { return makeIcon(symbolName, Tone::tint, tint); }
QIcon tintedSymbolIcon(const QString& symbolName, const QColor& tint, const QColor& selectedTint) {
    return makeIcon(symbolName, Tone::tint, tint, selectedTint);
}

// Bypasses makeIcon, so an unknown name gives a transparent pixmap of the full size, not a null
// one. A size of 16 at a ratio of 2 holds 32×32 real pixels.
QPixmap symbolPixmap(const QString& symbolName, int size, const QColor& tint, qreal devicePixelRatio) {
    SymbolIconEngine engine(symbolName, Tone::tint, tint);
    installIconThemeFallback();
    return engine.scaledPixmap(QSize(size, size), QIcon::Normal, QIcon::Off, devicePixelRatio);
}

// A bundled symbol keeps its leading colon: "tray" gives ":tray", while "folder" gives
// "folder-symbolic".
QString symbolThemeName(const QString& symbolName) { return symbolTable().value(symbolName); }

}  // namespace fw
