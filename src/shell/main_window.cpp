#include "shell/main_window.h"

#include "model/app_model.h"
#include "screens/key_bindings.h"
#include "screens/send/send_view.h"
#include "service/site_links.h"
#include "shell/about_panel.h"
#include "shell/content_view.h"
#include "shell/reading_order.h"
#include "shell/window_activation.h"
#include "views/work_area_placement.h"

#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QTimer>

namespace fw {

QString mainWindowTitle(const QString& navigationTitle) {
    return navigationTitle + QStringLiteral(" — Ferrywell");
}

MainWindow::MainWindow(AppModel& model, Commands commands, QWidget* parent)
    : QMainWindow(parent), model_(model), commands_(std::move(commands)) {
    setObjectName(QStringLiteral("main"));
    content_ = new ContentView(model_, commands_.openWindow, this);
    setCentralWidget(content_);
    setMinimumSize(kMinimumWidth, kMinimumHeight);
    resize(kDefaultWidth, kDefaultHeight);
    new WorkAreaPlacement(this, WorkAreaPlacement::Sizing::byUser, [] { return QSize(kDefaultWidth, kDefaultHeight); },
                          QSize(kMinimumWidth, kMinimumHeight));
    setWindowTitle(mainWindowTitle(content_->navigationTitle()));
    connect(content_, &ContentView::navigationTitleChanged, this,
            [this](const QString& title) { setWindowTitle(mainWindowTitle(title)); });
    buildMenus();
    // Return presses the focused button from the first screen on ("Choose Files…").
    handleWindowKeys(this);
    // Back from a dialog that closed over an open popup of its own.
    keepActiveWithTheKeyboard(this);
    // The focused control deleted (its row or card replaced) leaves the window without one.
    focusWatch_ = connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        if (!now && old && old->window() == this) keepFocusOnAControlSoon();
    });
}

MainWindow::~MainWindow() {
    // The widgets going with the window move the focus once this is no MainWindow any more.
    disconnect(focusWatch_);
}

bool MainWindow::focusNextPrevChild(bool next) {
    // A focused control being hidden or disabled hands the focus on through here: not to
    // whatever follows it in the order the widgets were made, but to what takes its place.
    if (QWidget* focus = focusWidget(); focus && (!focus->isVisible() || !focus->isEnabled())) {
        keepFocusOnAControlSoon();
        return true;
    }
    return focusNextInReadingOrder(this, next) || QMainWindow::focusNextPrevChild(next);
}

void MainWindow::keepFocusOnAControlSoon() {
    if (focusCheckPending_) return;
    focusCheckPending_ = true;
    QTimer::singleShot(0, this, [this] {
        focusCheckPending_ = false;
        keepFocusOnAControl();
    });
}

void MainWindow::keepFocusOnAControl() {
    // An open menu or list, or a dialog over the window, has the keys now.
    if (!isActiveWindow() || QApplication::activePopupWidget() || QApplication::activeModalWidget()) return;
    // A control the user put the focus on stays, a text taken by a click (the code) too;
    // a page or the window holding it is no control.
    QWidget* focus = QApplication::focusWidget();
    if (focus && focus->window() == this && focus != this && focus->isVisible() && focus->isEnabled() &&
        (focus->focusPolicy() != Qt::NoFocus || tabStopHolding(this, focus)))
        return;
    if (QWidget* home = content_->focusHome()) focusAndReveal(home, Qt::OtherFocusReason);
}

bool MainWindow::event(QEvent* event) {
    // Back from a dialog, a sheet or another window.
    if (event->type() == QEvent::WindowActivate) keepFocusOnAControlSoon();
    // Looking the icon up in the icon theme reads the whole hicolor index, which is no
    // part of the window's content: it is set once the first frame is on the screen (the
    // queued call runs after the painting under way has been flushed).
    if (event->type() == QEvent::Paint && !iconSet_) {
        iconSet_ = true;
        QMetaObject::invokeMethod(this, [this] { setWindowIcon(applicationIcon()); }, Qt::QueuedConnection);
    }
    return QMainWindow::event(event);
}

QAction* MainWindow::command(const QString& title) const {
    for (QAction* menu : menuBar()->actions()) {
        if (!menu->menu()) continue;
        for (QAction* action : menu->menu()->actions())
            if (action->text() == title) return action;
    }
    return nullptr;
}

void MainWindow::openLink(const QString& url) {
    // A link the desktop cannot open is ignored without a message.
    if (model_.platform().urlOpener) model_.platform().urlOpener->open(url);
}

namespace {

// Runs the standard edit command on a text field or text view; false for any other widget.
bool editText(QWidget* widget, QKeySequence::StandardKey key) {
    const auto run = [key](auto* text) {
        switch (key) {
        case QKeySequence::Cut: text->cut(); return true;
        case QKeySequence::Copy: text->copy(); return true;
        case QKeySequence::Paste: text->paste(); return true;
        case QKeySequence::SelectAll: text->selectAll(); return true;
        default: return false;
        }
    };
    if (auto* line = qobject_cast<QLineEdit*>(widget)) return run(line);
    if (auto* plain = qobject_cast<QPlainTextEdit*>(widget)) return run(plain);
    if (auto* rich = qobject_cast<QTextEdit*>(widget)) return run(rich);
    return false;
}

}  // namespace

void MainWindow::addFocusCommand(QMenu* menu, const QString& title, QKeySequence::StandardKey key) {
    // The window owns the standard key; the command goes to the focused text field or text
    // view, else to the shown screen when it has a use for it (Paste on the Send screen
    // stages files). A second owner of the key would make it ambiguous.
    QAction* action = menu->addAction(title);
    action->setShortcut(key);
    connect(action, &QAction::triggered, this, [this, key] {
        if (editText(focusWidget(), key)) return;
        if (auto* send = qobject_cast<SendView*>(content_->screen()); send && key == QKeySequence::Paste) send->paste();
    });
}

void MainWindow::buildMenus() {
    AppModel* model = &model_;

    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    QAction* send = file->addAction(QStringLiteral("Send Files…"));
    send->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    connect(send, &QAction::triggered, this, [model] {
        model->showMainWindow(AppTab::send);
        model->chooseFiles(std::nullopt);
    });
    QAction* receive = file->addAction(QStringLiteral("Receive…"));
    receive->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R));
    connect(receive, &QAction::triggered, this, [model] { model->showMainWindow(AppTab::receive); });
    file->addSeparator();
    // As the window's close button: the window hides, the application goes on.
    QAction* close = file->addAction(QStringLiteral("Close Window"));
    close->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_W));
    connect(close, &QAction::triggered, this, &QWidget::close);
    // Linux has no application menu: quitting lives in File.
    QAction* quit = file->addAction(QStringLiteral("Quit Ferrywell"));
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    quit->setMenuRole(QAction::QuitRole);
    connect(quit, &QAction::triggered, this, [this] {
        if (commands_.quit) commands_.quit();
    });

    QMenu* edit = menuBar()->addMenu(QStringLiteral("&Edit"));
    addFocusCommand(edit, QStringLiteral("Cut"), QKeySequence::Cut);
    addFocusCommand(edit, QStringLiteral("Copy"), QKeySequence::Copy);
    addFocusCommand(edit, QStringLiteral("Paste"), QKeySequence::Paste);
    addFocusCommand(edit, QStringLiteral("Select All"), QKeySequence::SelectAll);
    QAction* paste = edit->addAction(QStringLiteral("Paste Files to Send"));
    paste->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_V));
    connect(paste, &QAction::triggered, this, [model] {
        model->showMainWindow(AppTab::send);
        model->pasteFiles();
    });
    edit->addSeparator();
    // ... and Settings in Edit, where Linux applications keep their preferences.
    QAction* settings = edit->addAction(QStringLiteral("Settings…"));
    settings->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    settings->setMenuRole(QAction::PreferencesRole);
    connect(settings, &QAction::triggered, this, [this] {
        if (commands_.showSettings) commands_.showSettings();
    });

    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    const std::pair<QString, const QString& (*)()> links[] = {
        {QStringLiteral("Ferrywell Website"), &siteBaseURL},
        {QStringLiteral("Terms of Service"), &termsURL},
        {QStringLiteral("Privacy Policy"), &privacyURL},
    };
    for (const auto& [title, link] : links) {
        QAction* action = help->addAction(title);
        const auto url = link;
        connect(action, &QAction::triggered, this, [this, url] { openLink(url()); });
    }
    help->addSeparator();
    QAction* about = help->addAction(QStringLiteral("About Ferrywell"));
    about->setMenuRole(QAction::AboutRole);
    connect(about, &QAction::triggered, this, [this] {
        if (commands_.showAbout) commands_.showAbout();
    });
}

}  // namespace fw
