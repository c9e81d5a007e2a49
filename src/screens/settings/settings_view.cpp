#include "screens/settings/settings_view.h"

#include "model/app_model.h"
#include "screens/settings/about_settings.h"
#include "screens/settings/account_settings.h"
#include "screens/settings/general_settings.h"
#include "views/content_height_scroll_area.h"
#include "views/icons.h"
#include "views/work_area_placement.h"

#include <QAccessibleWidget>
#include <QAction>
#include <QKeyEvent>
#include <QTabWidget>
#include <QVBoxLayout>

namespace fw {

namespace {

// A tab's page: its content, which scrolls when the window is too short for it (on a
// small screen), with the control the keyboard focuses brought into view. It always
// answers the height its content needs at a width. The tab widget asks its stack for that
// height only while the shown page has a height for width (a wrapped text), and for the
// width-independent hints otherwise, so the window would change its height from tab to
// tab; answered by every page, the tallest page's height holds for all.
class TabPage : public QWidget {
public:
    TabPage(QWidget* content, QWidget* parent) : QWidget(parent), content_(content) {
        auto* box = new QVBoxLayout(this);
        box->setContentsMargins(0, 0, 0, 0);
        scroll_ = new ContentHeightScrollArea(content, [] { return 0; }, this);
        scroll_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);  // fills the page
        content->setAutoFillBackground(false);
        box->addWidget(scroll_);
    }
    // Whether the window is narrower or shorter than designed: only then the content can
    // need scrolling, sideways on a screen narrower than the content's least width. (At the
    // designed size a scroll bar could only be one left over from an earlier size.)
    void scrollWhen(bool narrower, bool shorter) {
        scroll_->setHorizontalScrollBarPolicy(narrower ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
        scroll_->setVerticalScrollBarPolicy(shorter ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override {
        return content_->hasHeightForWidth() ? content_->heightForWidth(width) : content_->sizeHint().height();
    }

private:
    QWidget* content_;
    ContentHeightScrollArea* scroll_;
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
    scrollWhenSmall();
    root->addWidget(tabs_);
    // The window's size is its designed size wherever the work area holds it; else the
    // tabs get less, and their pages scroll.
    root->setSizeConstraint(QLayout::SetNoConstraint);
    if (isWindow()) new WorkAreaPlacement(this, WorkAreaPlacement::Sizing::byContent, [this] { return sizeHint(); });
}

QSize SettingsView::sizeHint() const {
    // The tabs at their width with the height of their tallest page, 20 around them.
    const QMargins margins = layout()->contentsMargins();
    return {kWidth + margins.left() + margins.right(), tabs_->heightForWidth(kWidth) + margins.top() + margins.bottom()};
}

SettingsView::~SettingsView() = default;

void SettingsView::scrollWhenSmall() {
    const QSize designed = sizeHint();
    for (int i = 0; i < tabs_->count(); ++i)
        static_cast<TabPage*>(tabs_->widget(i))->scrollWhen(width() < designed.width(), height() < designed.height());
}

void SettingsView::resizeEvent(QResizeEvent* event) {
    scrollWhenSmall();
    QWidget::resizeEvent(event);
}

void SettingsView::keyPressEvent(QKeyEvent* event) {
    if (isWindow() && event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace fw
