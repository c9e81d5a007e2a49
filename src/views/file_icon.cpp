#include "views/file_icon.h"

#include "views/icons.h"

#include <QFileInfo>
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

void paintIcon(QWidget* widget, const QIcon& icon, int size) {
    QPainter painter(widget);
    const QRect square(QPoint((widget->width() - size) / 2, (widget->height() - size) / 2), QSize(size, size));
    icon.paint(&painter, square);
}

}  // namespace

QIcon fileIcon(const QString& path) {
    installIconThemeFallback();
    const QFileInfo info(path);
    if (info.isDir()) return QIcon::fromTheme(QStringLiteral("folder"));
    if (info.isFile() && info.isExecutable()) {
        const QIcon program = QIcon::fromTheme(QStringLiteral("application-x-executable"));
        if (!program.isNull()) return program;
    }
    return themeIconOf(QMimeDatabase().mimeTypeForFile(info));
}

QString typeIconName(const QString& name) {
    const auto type = typeOfExtension(lastExtension(name));
    return type ? type->iconName() : QString();
}

QIcon typeIcon(const QString& name) {
    if (const auto type = typeOfExtension(lastExtension(name))) return themeIconOf(*type);
    installIconThemeFallback();
    return QIcon::fromTheme(QLatin1String(kGenericDataIcon));
}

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
