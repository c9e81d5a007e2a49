#include "screens/files_and_folders_dialog.h"

#include "views/work_area_placement.h"

#include <QAbstractItemView>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QSortFilterProxyModel>
#include <QTreeView>
#include <QListView>

#include <optional>

namespace fw {

namespace {

// The folder a name or path typed in the name field names (a name or relative path counts
// from the folder shown, "~" is the home folder); none for anything else, several quoted
// names included.
std::optional<QString> typedFolder(QString typed, const QString& shown) {
    if (typed.isEmpty() || typed.startsWith(QLatin1Char('"'))) return std::nullopt;
    if (typed == QLatin1String("~") || typed.startsWith(QLatin1String("~/"))) typed = QDir::homePath() + typed.mid(1);
    const QFileInfo info(QDir(shown), typed);
    if (!info.isDir()) return std::nullopt;
    return info.absoluteFilePath();
}

}  // namespace

FilesAndFoldersDialog::FilesAndFoldersDialog(const QString& prompt, const QString& message, QWidget* parent)
    : QFileDialog(parent) {
    // Only Qt's own dialog lets a folder and a file be chosen together.
    setOption(QFileDialog::DontUseNativeDialog, true);
    setFileMode(QFileDialog::ExistingFiles);
    setAcceptMode(QFileDialog::AcceptOpen);
    setLabelText(QFileDialog::Accept, prompt);
    setWindowTitle(message);
    setDirectory(QDir::home());
    // Folders can be selected alongside files in both views.
    for (QAbstractItemView* view : findChildren<QAbstractItemView*>())
        if (qobject_cast<QListView*>(view) || qobject_cast<QTreeView*>(view))
            view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Inside the work area, over the window it belongs to, as every window of ours: at a
    // large scale the size Qt gives it runs off a short screen, with its buttons. Its
    // least size yields to the area; the list then shows fewer rows.
    auto* placement = new WorkAreaPlacement(this, WorkAreaPlacement::Sizing::byUser, [this] { return size(); },
                                            minimumSizeHint());
    placement->setFirstOver(parent);
    auto* name = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    // The dialog renames its accept button "Open" while a folder is selected (meaning: go
    // into it); here accepting chooses the folder, so the prompt stays.
    auto* box = findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    QPointer<QPushButton> ok = box ? box->button(QDialogButtonBox::Open) : nullptr;
    if (!ok) return;
    // Queued, so that it runs after the dialog's own updates of the button.
    const auto keepPrompt = [ok, prompt] {
        if (ok && ok->text() != prompt) ok->setText(prompt);
    };
    if (name) connect(name, &QLineEdit::textChanged, this, keepPrompt, Qt::QueuedConnection);
    for (QAbstractItemView* view : findChildren<QAbstractItemView*>())
        if (view->selectionModel())
            connect(view->selectionModel(), &QItemSelectionModel::selectionChanged, this, keepPrompt,
                    Qt::QueuedConnection);
    connect(this, &QFileDialog::currentChanged, this, keepPrompt, Qt::QueuedConnection);
    connect(this, &QFileDialog::directoryEntered, this, keepPrompt, Qt::QueuedConnection);
}

QStringList FilesAndFoldersDialog::selectedPaths() const {
    // The list view of the dialog shows the file-system model through a proxy or directly;
    // its selection holds one index per row (column 0).
    QStringList paths;
    const auto* list = findChild<QListView*>(QStringLiteral("listView"));
    if (!list || !list->selectionModel()) return paths;
    const QAbstractItemModel* shown = list->model();
    const QModelIndexList rows = list->selectionModel()->selectedRows();
    paths.reserve(rows.size());
    // By a set: thousands of rows selected at once cost in step with their number.
    QSet<QString> listed;
    listed.reserve(rows.size());
    for (const QModelIndex& index : rows) {
        QModelIndex source = index;
        if (const auto* proxy = qobject_cast<const QSortFilterProxyModel*>(shown)) source = proxy->mapToSource(index);
        if (const auto* files = qobject_cast<const QFileSystemModel*>(source.model())) {
            const QString path = files->filePath(source);
            if (!path.isEmpty() && !listed.contains(path)) {
                listed.insert(path);
                paths << path;
            }
        }
    }
    return paths;
}

void FilesAndFoldersDialog::accept() {
    // Return in the name field (the field keeps the focus, also while its completion list
    // is open) on a folder opens that folder, as file dialogs do; typing its name selected
    // it, so choosing would send it. "Choose" takes the focus when clicked.
    if (auto* name = findChild<QLineEdit*>(QStringLiteral("fileNameEdit")); name && name->hasFocus()) {
        if (const std::optional<QString> folder = typedFolder(name->text(), directory().absolutePath())) {
            setDirectory(*folder);
            name->clear();
            return;
        }
    }
    QStringList paths = selectedPaths();
    bool anyFolder = false;
    for (const QString& path : paths) anyFolder = anyFolder || QFileInfo(path).isDir();
    if (!anyFolder) {
        // Only files (or a typed name): the dialog's own rules, which also open a typed
        // folder instead of choosing it.
        QFileDialog::accept();
        chosen_.clear();
        if (result() == QDialog::Accepted)
            for (const QString& file : selectedFiles()) chosen_ << QUrl::fromLocalFile(file);
        return;
    }
    chosen_.clear();
    for (const QString& path : paths)
        if (QFileInfo::exists(path)) chosen_ << QUrl::fromLocalFile(path);
    if (chosen_.isEmpty()) return;
    QDialog::accept();
}

std::optional<QList<QUrl>> chooseFilesAndFolders(QWidget* parent, const QString& prompt, const QString& message) {
    // One at a time: a further request while the dialog is open (the desktop's "Send
    // Files…" again, served from the dialog's own event loop) brings it forward instead of
    // stacking a second one; what the open one chooses is what gets staged.
    static QPointer<FilesAndFoldersDialog> open;
    if (open) {
        open->raise();
        open->activateWindow();
        return std::nullopt;
    }
    FilesAndFoldersDialog dialog(prompt, message, parent);
    open = &dialog;
    if (dialog.exec() != QDialog::Accepted || dialog.chosenURLs().isEmpty()) return std::nullopt;
    return dialog.chosenURLs();
}

AppModel::FilePicker filesAndFoldersPicker(std::function<QWidget*()> parent) {
    return [parent = std::move(parent)](const QString& prompt, const QString& message) {
        return chooseFilesAndFolders(parent ? parent() : nullptr, prompt, message);
    };
}

}  // namespace fw
