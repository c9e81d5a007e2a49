// The open dialog of "Choose Files…": a file and a folder chosen together, the prompt on
// the accept button also while a folder is selected, and the model's picker.
#include "send_receive_fixture.h"

#include "screens/files_and_folders_dialog.h"

#include <QDialogButtonBox>
#include <QFileSystemModel>
#include <QListView>
#include <QPushButton>
#include <QSortFilterProxyModel>

#include <gtest/gtest.h>

namespace fw::test {
namespace {

class FilesAndFoldersDialogTest : public SendReceiveTest {};

TEST_F(FilesAndFoldersDialogTest, AcceptTakesSelectedFilesAndFoldersTogether) {
    const auto file = files().file("files/pick/report.txt", "r");
    const auto folder = files().folder("files/pick/Album");
    files().file("files/pick/other.txt", "o");

    FilesAndFoldersDialog dialog("Choose", "Choose files or folders to send");
    EXPECT_EQ(dialog.windowTitle(), "Choose files or folders to send");
    EXPECT_EQ(dialog.labelText(QFileDialog::Accept), "Choose");
    EXPECT_TRUE(dialog.testOption(QFileDialog::DontUseNativeDialog));
    dialog.setDirectory(QString::fromStdString(files().path("files/pick").string()));
    dialog.show();

    auto* list = dialog.findChild<QListView*>("listView");
    ASSERT_TRUE(list);
    auto* fsModel = dialog.findChild<QFileSystemModel*>();
    ASSERT_TRUE(fsModel);
    const QString reportPath = QString::fromStdString(file.string());
    const QString albumPath = QString::fromStdString(folder.string());
    ASSERT_TRUE(settle([&] { return fsModel->index(reportPath).isValid() && fsModel->index(albumPath).isValid() &&
                                    fsModel->rowCount(fsModel->index(albumPath).parent()) == 3; }));

    // Select the folder and the file as a user would (ctrl-click in the list).
    const auto viewIndex = [&](const QString& path) {
        QModelIndex index = fsModel->index(path);
        if (auto* proxy = qobject_cast<QSortFilterProxyModel*>(list->model())) index = proxy->mapFromSource(index);
        return index;
    };
    list->selectionModel()->select(viewIndex(albumPath), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    list->selectionModel()->select(viewIndex(reportPath), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    EXPECT_EQ(dialog.selectedPaths().size(), 2);
    auto* box = dialog.findChild<QDialogButtonBox*>("buttonBox");
    ASSERT_TRUE(box);
    QCoreApplication::processEvents();
    EXPECT_EQ(box->button(QDialogButtonBox::Open)->text(), "Choose");

    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    QList<QUrl> chosen = dialog.chosenURLs();
    std::sort(chosen.begin(), chosen.end());
    QList<QUrl> expected{QUrl::fromLocalFile(albumPath), QUrl::fromLocalFile(reportPath)};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(chosen, expected);
}

TEST_F(FilesAndFoldersDialogTest, PickerStagesWhatWasChosenAndNothingOnCancel) {
    // The model asks with the prompt and message of the Send screen.
    QStringList asked;
    std::optional<QList<QUrl>> answer;
    model().setFilePicker([&](const QString& prompt, const QString& message) {
        asked << prompt << message;
        return answer;
    });
    model().chooseFiles(std::nullopt);
    EXPECT_EQ(asked, (QStringList{"Choose", "Choose files or folders to send"}));
    EXPECT_TRUE(model().staged().isEmpty());
    answer = QList<QUrl>{fileURL("x.txt", "x")};
    model().chooseFiles(std::nullopt);
    EXPECT_EQ(model().staged().size(), 1);
    // The real picker is a function the shell installs.
    EXPECT_TRUE(static_cast<bool>(filesAndFoldersPicker()));
}

}  // namespace
}  // namespace fw::test
