// The open dialog of "Choose Files…": a file and a folder chosen together, the prompt on
// the accept button also while a folder is selected, and the model's picker.
#include "send_receive_fixture.h"

#include "screens/files_and_folders_dialog.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QLineEdit>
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

// Return on a folder's path typed in the name field opens that folder, as file dialogs do;
// "Choose" takes the selection, folders included.
TEST_F(FilesAndFoldersDialogTest, ReturnOnATypedFolderOpensItAndChooseTakesTheSelection) {
    const auto folder = files().folder("files/pick/Album");
    const auto inner = files().folder("files/pick/Album/Inner");
    files().file("files/pick/Album/song.txt", "s");
    files().file("files/pick/report.txt", "r");
    const QString pickPath = QString::fromStdString(files().path("files/pick").string());
    const QString albumPath = QString::fromStdString(folder.string());
    const QString innerPath = QString::fromStdString(inner.string());

    FilesAndFoldersDialog dialog("Choose", "Choose files or folders to send");
    dialog.setDirectory(pickPath);
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    auto* fsModel = dialog.findChild<QFileSystemModel*>();
    auto* name = dialog.findChild<QLineEdit*>("fileNameEdit");
    ASSERT_TRUE(fsModel && name);
    ASSERT_TRUE(settle([&] { return fsModel->rowCount(fsModel->index(pickPath)) == 2; }));

    // A name in the folder shown, then a whole path: each opens its folder.
    for (const auto& [typed, opened] : {std::pair{QStringLiteral("Album"), albumPath}, std::pair{innerPath, innerPath}}) {
        SCOPED_TRACE(typed.toStdString());
        name->setFocus();
        name->clear();
        QTest::keyClicks(name, typed);
        QCoreApplication::processEvents();
        // Return as the keyboard gives it: to the name's completion list when it is open.
        QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_Return);
        QCoreApplication::processEvents();
        EXPECT_TRUE(dialog.isVisible()) << "not chosen";
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
        EXPECT_TRUE(dialog.chosenURLs().isEmpty());
        EXPECT_EQ(QDir(dialog.directory()).absolutePath().toStdString(), opened.toStdString());
        EXPECT_TRUE(name->text().isEmpty());
    }

    // Back in "pick", the folder selected in the list and "Choose": the folder is chosen.
    dialog.setDirectory(pickPath);
    ASSERT_TRUE(settle([&] { return fsModel->rowCount(fsModel->index(pickPath)) == 2; }));
    auto* list = dialog.findChild<QListView*>("listView");
    QModelIndex album = fsModel->index(albumPath);
    if (auto* proxy = qobject_cast<QSortFilterProxyModel*>(list->model())) album = proxy->mapFromSource(album);
    list->selectionModel()->select(album, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    QCoreApplication::processEvents();
    auto* box = dialog.findChild<QDialogButtonBox*>("buttonBox");
    QPushButton* choose = box->button(QDialogButtonBox::Open);
    ASSERT_TRUE(choose && choose->isEnabled());
    QTest::mouseClick(choose, Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.chosenURLs(), QList<QUrl>{QUrl::fromLocalFile(albumPath)});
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
