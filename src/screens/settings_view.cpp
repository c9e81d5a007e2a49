#include "screens/settings_view.h"

#include "model/app_model.h"
#include "screens/about_settings.h"
#include "screens/account_settings.h"
#include "screens/general_settings.h"
#include "views/icons.h"

#include <QAccessibleWidget>
#include <QAction>
#include <QKeyEvent>
#include <QTabWidget>
#include <QVBoxLayout>

namespace fw {

namespace {

// A tab's page that always answers the height it needs at a width. The tab widget asks
// its stack for that height only while the shown page has a height for width (a wrapped
// text), and for the width-independent hints otherwise, so the window would change its
// height from tab to tab; answered by every page, the tallest page's height holds for all.
class TabPage : public QWidget {
public:
    TabPage(QWidget* content, QWidget* parent) : QWidget(parent) {
        auto* box = new QVBoxLayout(this);
        box->setContentsMargins(0, 0, 0, 0);
        box->addWidget(content);
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override {
        return layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width) : layout()->totalSizeHint().height();
    }
};

// The view as a window, told to assistive tools as one (named by its title).
QAccessibleInterface* settingsWindowAccessible(const QString&, QObject* object) {
    auto* view = qobject_cast<SettingsView*>(object);
    return view && view->isWindow() ? new QAccessibleWidget(view, QAccessible::Window) : nullptr;
}

}  // namespace

SettingsView::SettingsView(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    static const bool accessibleAsWindow = [] {
        QAccessible::installFactory(settingsWindowAccessible);
        return true;
    }();
    (void)accessibleAsWindow;
    // Ctrl+W closes the window, as it closes the main window. (Escape comes as a key that
    // no control took, so that an open list of the Appearance picker closes first.)
    auto* close = new QAction(QStringLiteral("Close Window"), this);
    close->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_W));
    connect(close, &QAction::triggered, this, [this] {
        if (isWindow()) this->close();
    });
    addAction(close);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(20, 20, 20, 20);
    tabs_ = new QTabWidget(this);
    general_ = new GeneralSettings(model_, tabs_);
    account_ = new AccountSettings(model_, tabs_);
    about_ = new AboutSettings(model_, tabs_);
    tabs_->addTab(new TabPage(general_, tabs_), secondarySymbolIcon("gearshape"), "General");
    tabs_->addTab(new TabPage(account_, tabs_), secondarySymbolIcon("person.crop.circle"), "Account");
    tabs_->addTab(new TabPage(about_, tabs_), secondarySymbolIcon("info.circle"), "About");
    // The tabs have a fixed width and the height of their content, with 20 around them.
    tabs_->setFixedWidth(kWidth);
    root->addWidget(tabs_);
    root->setSizeConstraint(QLayout::SetFixedSize);
}

SettingsView::~SettingsView() = default;

void SettingsView::keyPressEvent(QKeyEvent* event) {
    if (isWindow() && event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace fw
