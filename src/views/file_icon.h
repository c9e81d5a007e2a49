#pragma once
// Icons of files: FileIcon for an item on disk (a folder shows the folder icon, an
// executable the program icon, a document its type's), TypeIcon for a name that need not
// exist (a transfer's name), looked up by its last extension only, the generic data icon
// when the extension names no type. Both through the icon theme's MIME-type icons.

#include <QIcon>
#include <QString>
#include <QWidget>

namespace fw {

// The theme icon of an item on disk.
QIcon fileIcon(const QString& path);
// The theme icon of a folder, one that may not be made yet among them.
QIcon folderIcon();
// The theme icon of the type a name's last extension implies, and the MIME type's icon
// name it was found under (empty for the generic data icon).
QIcon typeIcon(const QString& name);
QString typeIconName(const QString& name);

class FileIcon : public QWidget {
    Q_OBJECT
public:
    FileIcon(const QString& path, int size, QWidget* parent = nullptr);
    void setPath(const QString& path);
    QSize sizeHint() const override { return {size_, size_}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QIcon icon_;
    int size_;
};

class TypeIcon : public QWidget {
    Q_OBJECT
public:
    TypeIcon(const QString& name, int size, QWidget* parent = nullptr);
    void setName(const QString& name);
    QSize sizeHint() const override { return {size_, size_}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QIcon icon_;
    int size_;
};

}  // namespace fw
