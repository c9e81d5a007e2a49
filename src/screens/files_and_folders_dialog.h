#pragma once
// The open dialog of the Send screen's "Choose Files…" and "Add…": files and folders
// together, several at once. The platform's dialogs pick either files or folders; this one
// is Qt's own dialog in multi-file mode whose accept also takes the selected folders.

#include "model/app_model.h"

#include <QFileDialog>
#include <QList>
#include <QUrl>

#include <functional>
#include <optional>

namespace fw {

class FilesAndFoldersDialog : public QFileDialog {
    Q_OBJECT
public:
    // prompt: the accept button's title; message: the text over the list.
    FilesAndFoldersDialog(const QString& prompt, const QString& message, QWidget* parent = nullptr);

    // What the user chose: the selected files and folders, in the list's order.
    const QList<QUrl>& chosenURLs() const { return chosen_; }

    // The paths selected in the dialog's list right now (files and folders).
    QStringList selectedPaths() const;

public slots:
    void accept() override;

private:
    QList<QUrl> chosen_;
};

// Runs the dialog modally; none when the user cancelled. While one is open, a further
// call raises it and returns none at once.
std::optional<QList<QUrl>> chooseFilesAndFolders(QWidget* parent, const QString& prompt, const QString& message);

// The model's file picker over this dialog; parent() gives the window it belongs to (may
// give null). The shell installs it with AppModel::setFilePicker.
AppModel::FilePicker filesAndFoldersPicker(std::function<QWidget*()> parent = {});

}  // namespace fw
