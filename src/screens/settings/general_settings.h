#pragma once
// The General tab of Settings: the download and temporary-files folders, and the switches
// for unzipping, auto-download, notifications, the login item, the tray icon and the
// appearance. Every control but the login item writes its setting the moment it changes.

#include <QString>
#include <QWidget>

#include <filesystem>
#include <functional>
#include <optional>

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QLabel;

namespace fw {

class AppModel;
class FolderRow;

class GeneralSettings : public QWidget {
    Q_OBJECT
public:
    // Asks the user for a folder, starting in `start`; none when cancelled.
    using FolderChooser = std::function<std::optional<QString>(QWidget* parent, const QString& start)>;

    explicit GeneralSettings(AppModel& model, QWidget* parent = nullptr);
    ~GeneralSettings() override;

    // Tests replace the folder dialog.
    void setFolderChooser(FolderChooser chooser);

    FolderRow* downloadFolderRow() const { return downloadRow_; }
    FolderRow* tempFolderRow() const { return tempRow_; }
    QCheckBox* toggle(const QString& title) const;
    QComboBox* appearancePicker() const { return appearance_; }
    // The login item's failure, empty while none is shown.
    QString loginErrorText() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void loginItemChanged(bool enabled);
    void rereadLoginItem();

    AppModel& model_;
    FolderChooser chooser_;
    FolderRow* downloadRow_;
    FolderRow* tempRow_;
    QCheckBox* launchAtLogin_;
    QLabel* loginError_;
    QComboBox* appearance_;
};

// One folder setting: the folder's icon and its name, or its path where the name alone
// tells too little (the full path as tooltip), "Choose…", and "Use default" while a folder
// is stored.
class FolderRow : public QWidget {
    Q_OBJECT
public:
    // What the row writes for the folder: its last component ("Downloads"), or its path as
    // the user finds it in a file manager or a shell ("~/.cache/…").
    enum class Shows { name, path };

    // `what` names the folder in its buttons' accessible names ("download folder"): a
    // screen reader going from button to button hears what each one chooses.
    FolderRow(AppModel& model, QString key, const QString& what, std::function<std::filesystem::path()> defaultFolder,
              std::function<std::optional<QString>(QWidget*, const QString&)> choose, Shows shows,
              QWidget* parent = nullptr);

    // The path with the home folder written "~": "~" itself, "~/…" below it, any other
    // path unchanged.
    static QString pathAsUserFindsIt(const QString& path, const QString& home);

    // The stored path when one is stored, else the default folder.
    QString shownPath() const;
    // The folder's text as the row shows it (its name, or its path), unshortened.
    QString shownName() const;
    QString shownTooltip() const;  // the full path
    QAbstractButton* chooseButton() const { return choose_; }
    // Null while nothing is stored (the button is then absent).
    QAbstractButton* resetButton() const;

private:
    void refresh();

    AppModel& model_;
    QString key_;
    std::function<std::filesystem::path()> defaultFolder_;
    std::function<std::optional<QString>(QWidget*, const QString&)> chooseFolder_;
    Shows shows_;
    QWidget* shown_;
    QLabel* icon_;
    class ElidedLabel* name_;
    QAbstractButton* choose_;
    QAbstractButton* reset_;
};

}  // namespace fw
