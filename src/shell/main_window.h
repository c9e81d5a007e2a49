#pragma once
// The main window "Ferrywell": ContentView with the menu commands. Made once and kept:
// closing it only hides it, and the menus, the tray and a second start bring it back.
// Each time it shows it fits inside the work area of its screen (the screen less the
// desktop's panels), frame included: at its default size where that fits, else as large
// as the work area allows; its minimum size yields to a work area smaller than it.

#include <QKeySequence>
#include <QMainWindow>

#include <functional>

class QAction;
class QMenu;

namespace fw {

class AppModel;
class ContentView;

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    // What the menus reach beyond the model.
    struct Commands {
        std::function<void()> openWindow;  // the open-window action of this scene
        std::function<void()> showSettings;
        std::function<void()> showAbout;
        std::function<void()> quit;
    };
    MainWindow(AppModel& model, Commands commands, QWidget* parent = nullptr);
    ~MainWindow() override;

    static constexpr int kDefaultWidth = 860;
    static constexpr int kDefaultHeight = 620;
    static constexpr int kMinimumWidth = 680;
    static constexpr int kMinimumHeight = 520;

    ContentView* contentView() const { return content_; }
    // A menu command by its title ("Send Files…"), for tests.
    QAction* command(const QString& title) const;

protected:
    // Tab and Shift+Tab go through the window's controls in reading order.
    bool focusNextPrevChild(bool next) override;
    bool event(QEvent* event) override;

private:
    void buildMenus();
    void addFocusCommand(QMenu* menu, const QString& title, QKeySequence::StandardKey key);
    void openLink(const QString& url);
    // When the window is active and no control the user can see holds the focus, gives it
    // to the content's focus home; once the events under way have run (the control that
    // replaces a vanished one is shown by then).
    void keepFocusOnAControlSoon();
    void keepFocusOnAControl();

    AppModel& model_;
    Commands commands_;
    ContentView* content_;
    bool iconSet_ = false;
    bool focusCheckPending_ = false;
    QMetaObject::Connection focusWatch_;
};

// The window's title for a tab title: "Send — Ferrywell".
QString mainWindowTitle(const QString& navigationTitle);

}  // namespace fw
