/*
 * Shows the account and its limits in forms that refresh() empties and fills again from the model.
 * The constructor builds the sections once, connects the model's token and account signals to
 * refresh() and then calls it for the first contents. Showing the tab creates the sheet presenter
 * and asks the model for fresh account data; hiding it destroys the presenter. rows() reads the
 * labels back from the forms, so it reports what is displayed and not what the model holds.
 */
#include "screens/settings/account_settings.h"

#include "model/app_model.h"
#include "screens/settings/settings_view.h"
#include "text/byte_count.h"
#include "service/site_links.h"
#include "views/formatters.h"
#include "views/sign_in_sheet.h"
#include "views/style/view_style.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace fw {

namespace {

QLabel* valueLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

// removeRow also deletes the row's widgets, so no pointer to a value label may be kept across a
// refresh. Row 0 is taken each time because the remaining rows move up.
void clearRows(QFormLayout* form) {
    while (form->rowCount() > 0) form->removeRow(0);
}

QList<std::pair<QString, QString>> rowsOf(const QFormLayout* form) {
    QList<std::pair<QString, QString>> rows;
    for (int i = 0; i < form->rowCount(); ++i) {
        auto* label = form->itemAt(i, QFormLayout::LabelRole);
        auto* field = form->itemAt(i, QFormLayout::FieldRole);
        // A row that spans both columns has no label item, and a field may be something other than
        // a label; such rows are skipped, not reported half empty.
        if (!label || !field) continue;
        auto* labelText = qobject_cast<QLabel*>(label->widget());
        auto* fieldText = qobject_cast<QLabel*>(field->widget());
        if (labelText && fieldText) rows.append({labelText->text(), fieldText->text()});
    }
    return rows;
}

QFormLayout* makeForm(QGroupBox* box) {
    auto* form = new QFormLayout(box);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    form->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return form;
}

}  // namespace

// Everything is lowered first, so "upload API" becomes "Upload Api". Only white space starts a new
// word: "pro-plus" becomes "Pro-plus".
QString AccountSettings::capitalizedWords(const QString& text) {
    QString out = text.toLower();
    bool wordStart = true;
    for (QChar& c : out) {
        if (c.isSpace()) {
            wordStart = true;
        } else if (wordStart) {
            c = c.toUpper();
            wordStart = false;
        }
    }
    return out;
}

// No plans at all and plans without this key both give "Free"; a stored name is capitalised the
// same way.
QString AccountSettings::planOf(const std::optional<std::map<QString, QString>>& plans, const QString& key) {
    if (plans) {
        if (auto it = plans->find(key); it != plans->end()) return capitalizedWords(it->second);
    }
    return capitalizedWords(QStringLiteral("free"));
}

AccountSettings::AccountSettings(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    auto* root = new QVBoxLayout(this);
    // The sections keep clear of the tab's frame.
    root->setContentsMargins(SettingsView::kPageMargin, SettingsView::kPageMargin, SettingsView::kPageMargin,
                             SettingsView::kPageMargin);
    root->setSpacing(14);

    signedIn_ = new QGroupBox("Signed in", this);
    signedInRows_ = makeForm(signedIn_);
    root->addWidget(signedIn_);

    notSignedIn_ = new QGroupBox("Not signed in", this);
    auto* notSignedInLayout = new QVBoxLayout(notSignedIn_);
    // The figures in this text are fixed words, while the Limits section takes its own from the
    // model: a change of the limits has to be made here too.
    notSignedInText_ = new QLabel(
        "Without an account you can send up to 500 MB, with links that last up to 3 days. A free account raises that "
        "to 2 GB and 7 days and turns on the devices inbox.",
        notSignedIn_);
    notSignedInText_->setWordWrap(true);
    setSecondary(notSignedInText_);
    notSignedInLayout->addWidget(notSignedInText_);
    root->addWidget(notSignedIn_);

    auto* limits = new QGroupBox("Limits", this);
    limitRows_ = makeForm(limits);
    root->addWidget(limits);

    auto* actions = new QGroupBox(this);
    auto* buttons = new QHBoxLayout(actions);
    signOut_ = new QPushButton("Sign Out", actions);
    connect(signOut_, &QPushButton::clicked, this, [this] { model_.signOut(); });
    buttons->addWidget(signOut_);
    signIn_ = new QPushButton("Sign In…", actions);
    makeProminent(signIn_);
    connect(signIn_, &QPushButton::clicked, this, [this] { model_.startSignIn(); });
    buttons->addWidget(signIn_);
    buttons->addStretch(1);
    upgrade_ = new QPushButton("Upgrade…", actions);
    connect(upgrade_, &QPushButton::clicked, this, [this] { model_.platform().urlOpener->open(pricingURL()); });
    buttons->addWidget(upgrade_);
    root->addWidget(actions);
    root->addStretch(1);

    // Connected after all sections exist, since refresh() touches every one of them.
    connect(&model_, &AppModel::tokenChanged, this, &AccountSettings::refresh);
    connect(&model_, &AppModel::meChanged, this, &AccountSettings::refresh);
    refresh();
}

// Defined here, where SignInSheetPresenter is a complete type: the header only declares it, and
// the unique_ptr needs the full type to delete it.
AccountSettings::~AccountSettings() = default;

void AccountSettings::refresh() {
    const bool signedIn = model_.isSignedIn();
    signedIn_->setVisible(signedIn);
    notSignedIn_->setVisible(!signedIn);
    signOut_->setVisible(signedIn);
    signIn_->setVisible(!signedIn);

    // Cleared when signed out as well, so the hidden section keeps nothing of the previous
    // account.
    clearRows(signedInRows_);
    if (signedIn) {
        signedInRows_->addRow("Account", valueLabel(model_.accountName(), signedIn_));
        signedInRows_->addRow("Transfer plan", valueLabel(model_.planName(), signedIn_));
        const std::optional<MeResponse>& me = model_.me();
        // Account data or its plans may be absent while signed in; the two rows are then left out
        // instead of claiming "Free".
        if (me && me->plans) {
            signedInRows_->addRow("Media plan", valueLabel(planOf(me->plans, "media"), signedIn_));
            signedInRows_->addRow("Upload API plan", valueLabel(planOf(me->plans, "api"), signedIn_));
        }
        signedInRows_->addRow("This computer shows as", valueLabel(deviceLabel(), signedIn_));
    }

    clearRows(limitRows_);
    const TransferLimits limits = model_.limits();
    QStringList expiries;
    for (int64_t seconds : limits.expiries) expiries << formatExpiry(seconds);
    // The section's box is not a member; it is reached as the widget its form was installed on.
    QWidget* limitsBox = limitRows_->parentWidget();
    limitRows_->addRow("Max transfer size", valueLabel(formatByteCount(limits.maxBytes), limitsBox));
    limitRows_->addRow("Link expiry", valueLabel(expiries.join(QStringLiteral(", ")), limitsBox));
}

QList<std::pair<QString, QString>> AccountSettings::rows() const {
    QList<std::pair<QString, QString>> rows;
    if (showsSignedIn()) rows += rowsOf(signedInRows_);
    rows += rowsOf(limitRows_);
    return rows;
}

// isHidden() tells what refresh() chose, even while the tab or window is not on screen;
// isVisible() would be false then.
bool AccountSettings::showsSignedIn() const { return !signedIn_->isHidden(); }

QString AccountSettings::notSignedInText() const { return notSignedIn_->isHidden() ? QString() : notSignedInText_->text(); }

void AccountSettings::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // While this tab is shown it can hold the one sign-in sheet: it does when the sign-in
    // starts from this window.
    if (!presenter_) presenter_ = std::make_unique<SignInSheetPresenter>(model_, this);
    // Asked on each show; when the model reports meChanged, refresh() rebuilds the rows.
    model_.refreshMe();
}

void AccountSettings::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // A sheet shown here goes with the tab, without ending the sign-in: the main window
    // takes it up.
    presenter_.reset();
}

}  // namespace fw
