/*
 * Builds two alternative faces, an account button with a menu and a sign-in offer, and shows the
 * one that matches the model's sign-in state. Model signals lead to refresh(), which rereads
 * everything it displays, while the menu is filled separately each time it is about to open. User
 * actions go back to the model or to its platform's URL opener.
 */
#include "views/account_footer.h"

#include "model/app_model.h"
#include "service/site_links.h"
#include "views/style/brand.h"
#include "views/elided_label.h"
#include "views/formatters.h"
#include "views/icons.h"
#include "views/menu_button.h"
#include "views/plain_tool_tip.h"
#include "views/style/view_style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace fw {

AccountFooter::AccountFooter(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    // One face at a time; the hidden one takes no room (a stacked layout would keep the
    // taller face's height for both).
    auto* faces = new QVBoxLayout(this);
    faces->setContentsMargins(0, 0, 0, 0);

    // Signed in: the account button, a menu without an indicator.
    account_ = new MenuButton(this);
    account_->setAutoRaise(true);
    account_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    menu_ = new QMenu(account_);
    account_->setMenu(menu_);
    // Filling the menu just before it opens means its entries show the model's state at that
    // moment, with no need to update them on every change.
    connect(menu_, &QMenu::aboutToShow, this, &AccountFooter::rebuildMenu);

    // The button's content is a layout of child widgets placed on it, which allows a symbol beside
    // two lines of text in different fonts.
    auto* label = new QHBoxLayout(account_);
    label->setContentsMargins(4, 4, 4, 4);
    label->setSpacing(8);
    auto* symbol = new QLabel(account_);
    const int size = QFontMetrics(styleFont(TextStyle::title2)).height();
    setBrandSymbolPixmap(symbol, QStringLiteral("person.crop.circle.fill"), size);
    auto* lines = new QVBoxLayout;
    lines->setSpacing(0);
    // Eliding in the middle keeps both the start and the end of a long account name readable.
    name_ = new ElidedLabel({}, Qt::ElideMiddle, account_);
    name_->setFont(styleFont(TextStyle::callout));
    plan_ = makeLabel({}, TextStyle::caption2, account_);
    setSecondary(plan_);
    lines->addWidget(name_);
    lines->addWidget(plan_);
    label->addWidget(symbol, 0, Qt::AlignVCenter);
    label->addLayout(lines, 1);
    // The labels cover most of the button; letting mouse events pass through them makes clicks,
    // hover and tooltips work on the button itself.
    for (QWidget* child : {static_cast<QWidget*>(symbol), static_cast<QWidget*>(name_), static_cast<QWidget*>(plan_)})
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The height follows the symbol, which is as tall as a title2 line: a 20-pixel symbol gives a
    // 36-pixel button.
    account_->setFixedHeight(size + 16);

    // Signed out: the offer and "Sign In".
    signedOut_ = new QWidget(this);
    auto* signedOut = signedOut_;
    auto* column = new QVBoxLayout(signedOut);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto* offer = makeLabel(QStringLiteral("Up to 500 MB without an account"), TextStyle::caption, signedOut);
    offer->setWordWrap(true);
    setSecondary(offer);
    signIn_ = new QPushButton(primarySymbolIcon(QStringLiteral("person.crop.circle")), QStringLiteral("Sign In"),
                              signedOut);
    makeProminent(signIn_);
    signIn_->setIcon(tintedSymbolIcon(QStringLiteral("person.crop.circle"), Qt::white));
    signIn_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(signIn_, &QPushButton::clicked, this, [this] { model_.startSignIn(); });
    column->addWidget(offer);
    column->addWidget(signIn_);

    faces->addWidget(account_);
    faces->addWidget(signedOut);

    // Both signals run the same complete refresh, so the order in which they arrive does not
    // matter.
    connect(&model_, &AppModel::tokenChanged, this, &AccountFooter::refresh);
    connect(&model_, &AppModel::meChanged, this, &AccountFooter::refresh);
    // Sets the first state; until this call both faces count as shown and the labels are empty.
    refresh();
}

// Asks isHidden() rather than isVisible(), so the answer is right even before the window
// containing the footer is shown.
bool AccountFooter::showsSignedIn() const { return !account_->isHidden(); }
QString AccountFooter::nameText() const { return name_->fullText(); }
QString AccountFooter::planText() const { return plan_->text(); }

// Both visibilities derive from the same question, so exactly one face is shown. The texts are set
// even while signed out, when their face is hidden.
void AccountFooter::refresh() {
    account_->setVisible(model_.isSignedIn());
    signedOut_->setVisible(!model_.isSignedIn());
    name_->setFullText(model_.accountName());
    plan_->setText(model_.planName() + QStringLiteral(" · ") + formatByteCount(model_.limits().maxBytes));
    // The tooltip and the accessible name carry the whole account name, which the label may have
    // to shorten.
    account_->setToolTip(plainToolTip(model_.accountName()));
    account_->setAccessibleName(model_.accountName());
}

void AccountFooter::rebuildMenu() {
    // clear() deletes the actions the menu owns, and their connections go with them, so reopening
    // the menu does not pile up entries or handlers.
    menu_->clear();
    // The first two entries are disabled because they only inform.
    menu_->addAction(model_.accountName())->setEnabled(false);
    menu_->addAction(model_.planName() + QStringLiteral(" plan · up to ") + formatByteCount(model_.limits().maxBytes))
        ->setEnabled(false);
    menu_->addSeparator();
    connect(menu_->addAction(QStringLiteral("Upgrade…")), &QAction::triggered, this,
            [this] { model_.platform().urlOpener->open(pricingURL()); });
    connect(menu_->addAction(QStringLiteral("Sign Out")), &QAction::triggered, this, [this] { model_.signOut(); });
}

}  // namespace fw
