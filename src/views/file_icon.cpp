#include "views/file_icon.h"

#include "views/icons.h"

#include <QFileInfo>
#include <QHash>
#include <QMimeDatabase>
#include <QPainter>

namespace fw {

namespace {

const char* const kGenericDataIcon = "application-x-generic";

QIcon themeIconOf(const QMimeType& type) {
    installIconThemeFallback();
    QIcon icon = QIcon::fromTheme(type.iconName());
    if (icon.isNull()) icon = QIcon::fromTheme(type.genericIconName());
    if (icon.isNull()) icon = QIcon::fromTheme(QLatin1String(kGenericDataIcon));
    return icon;
}

QString lastExtension(const QString& name) {
    // The last path component's part after its last dot: "a.tar.gz" → "gz", "Makefile" → "".
    const QString last = name.section(QLatin1Char('/'), -1);
    const qsizetype dot = last.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : last.mid(dot + 1);
}

std::optional<QMimeType> typeOfExtension(const QString& extension) {
    if (extension.isEmpty()) return std::nullopt;
    const QMimeType type = QMimeDatabase().mimeTypeForFile(QStringLiteral("x.") + extension, QMimeDatabase::MatchExtension);
    if (!type.isValid() || type.isDefault()) return std::nullopt;
    return type;
}

// What a name's extension gives: its type's icon and the icon name it was found under.
struct TypeIconOf {
    QIcon icon;
    QString iconName;
};

// Type icons by extension. Lists of hundreds of transfers ask for the same few types,
// and each lookup matches the MIME globs and searches the icon theme; both answers stay
// the same until the icon theme changes. Views run on the main thread only.
TypeIconOf typeIconOfExtension(const QString& extension) {
    static QHash<QString, TypeIconOf> cache;
    static QString cachedTheme;
    installIconThemeFallback();
    if (QIcon::themeName() != cachedTheme) {
        cache.clear();
        cachedTheme = QIcon::themeName();
    }
    auto found = cache.constFind(extension);
    if (found != cache.constEnd()) return *found;
    TypeIconOf entry;
    if (const auto type = typeOfExtension(extension)) {
        entry.icon = themeIconOf(*type);
        entry.iconName = type->iconName();
    } else {
        entry.icon = QIcon::fromTheme(QLatin1String(kGenericDataIcon));
    }
    cache.insert(extension, entry);
    return entry;
}

void paintIcon(QWidget* widget, const QIcon& icon, int size) {
    QPainter painter(widget);
    const QRect square(QPoint((widget->width() - size) / 2, (widget->height() - size) / 2), QSize(size, size));
    icon.paint(&painter, square);
}

}  // namespace

QIcon folderIcon() {
    installIconThemeFallback();
    return QIcon::fromTheme(QStringLiteral("folder"));
}

QIcon fileIcon(const QString& path) {
    installIconThemeFallback();
    const QFileInfo info(path);
    if (info.isDir()) return folderIcon();
    if (info.isFile() && info.isExecutable()) {
        const QIcon program = QIcon::fromTheme(QStringLiteral("application-x-executable"));
        if (!program.isNull()) return program;
    }
    return themeIconOf(QMimeDatabase().mimeTypeForFile(info));
}

QString typeIconName(const QString& name) { return typeIconOfExtension(lastExtension(name)).iconName; }

QIcon typeIcon(const QString& name) { return typeIconOfExtension(lastExtension(name)).icon; }

FileIcon::FileIcon(const QString& path, int size, QWidget* parent) : QWidget(parent), size_(size) {
    setFixedSize(size, size);
    setPath(path);
}

void FileIcon::setPath(const QString& path) {
    icon_ = fileIcon(path);
    update();
}

void FileIcon::paintEvent(QPaintEvent*) { paintIcon(this, icon_, size_); }

TypeIcon::TypeIcon(const QString& name, int size, QWidget* parent) : QWidget(parent), size_(size) {
    setFixedSize(size, size);
    setName(name);
}

void TypeIcon::setName(const QString& name) {
    icon_ = typeIcon(name);
    update();
}

void TypeIcon::paintEvent(QPaintEvent*) { paintIcon(this, icon_, size_); }

}  // namespace fw
