/*
 * Shows either a sign-in prompt or the signed-in column of drop zone, running sends and inbox, and
 * keeps both in step with AppModel. The view holds no transfer data of its own: the model's
 * signals lead to reconcile and refresh methods that read the model again and adjust the widgets.
 * The constructor builds the widgets, connects the signals and then runs each of those methods
 * once. Being shown while signed in, or signing in while shown, also marks the inbox seen and
 * polls it.
 */
#include "screens/devices/devices_view.h"

#include "model/app_model.h"
#include "screens/bound_setting.h"
#include "screens/devices/inbox_row.h"
#include "screens/inset_list.h"
#include "screens/keyed_row_list.h"
#include "screens/list_empty_state.h"
#include "screens/page_stack.h"
#include "views/style/brand.h"
#include "views/drop_zone.h"
#include "views/formatters.h"
#include "views/icons.h"
#include "views/send_job_view.h"
#include "views/sign_in_sheet.h"
#include "views/symbol_label.h"
#include "views/style/view_style.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace fw {

namespace {

// The jobs sit right after the drop zone in the screen's column.
constexpr int kFirstJobIndex = 1;

}  // namespace

DevicesView::DevicesView(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    stack_ = new PageStack(this);
    outer->addWidget(stack_);

    prompt_ = new SignInPrompt(model_, "Sign in to see files from your phone and other computers, and to send to them.",
                               stack_);
    stack_->addWidget(prompt_);

    signedIn_ = new QWidget(stack_);
    column_ = new QVBoxLayout(signedIn_);
    column_->setContentsMargins(20, 20, 20, 20);
    column_->setSpacing(14);
    stack_->addWidget(signedIn_);

    // Index 0 of the column. kFirstJobIndex counts on this, so a widget added above the drop zone
    // must raise that constant.
    dropZone_ = new DropZone(model_, "iphone.and.arrow.forward", "Drop files to send to your devices",
                             "They appear on your phone, the web and your other computers.", true,
                             [this](const QList<QUrl>& urls) { model_.sendNow(urls, true, SendJob::Origin::devices); },
                             signedIn_);
    auto* choose = new QPushButton("Choose Files…", dropZone_);
    choose->setFont(styleFont(TextStyle::callout));
    connect(choose, &QPushButton::clicked, this, [this] { model_.chooseFiles(true); });
    dropZone_->addAction(choose);
    chooseFiles_ = choose;
    column_->addWidget(dropZone_);

    // Inbox header.
    auto* header = new QHBoxLayout;
    auto* title = new QLabel("Inbox", signedIn_);
    setTextStyle(title, TextStyle::headline);
    header->addWidget(title);
    updated_ = new QLabel(signedIn_);
    setTextStyle(updated_, TextStyle::caption);
    setSecondary(updated_);
    header->addWidget(updated_);
    header->addStretch(1);
    autoDownload_ = new QCheckBox("Auto-download", signedIn_);
    autoDownload_->setFont(styleFont(TextStyle::callout));
    // The checkbox needs no handler here: the binding reads and writes the setting itself.
    bindToggle(autoDownload_, model_.settings(), keys::autoDownload);
    header->addWidget(autoDownload_);
    auto* refresh = new QPushButton(signedIn_);
    makeIconButton(refresh, "arrow.clockwise", "Refresh");
    refresh->setFlat(false);  // the default, bordered button style
    connect(refresh, &QPushButton::clicked, this, [this] { model_.pollInbox(true); });
    refresh_ = refresh;
    header->addWidget(refresh_);
    column_->addLayout(header);

    error_ = new SymbolLabel("wifi.exclamationmark", {}, signedIn_);
    error_->setColor(TextRole::warning);
    error_->setTextStyle(TextStyle::callout);
    column_->addWidget(error_);

    inboxStack_ = new PageStack(signedIn_);
    inbox_ = new InsetList(inboxStack_);
    empty_ = new ListEmptyState("tray", inboxStack_);
    empty_->setTexts("Nothing here yet", "Files you send to “My devices” from your phone or the web show up here.");
    inboxStack_->addWidget(inbox_);
    inboxStack_->addWidget(empty_);
    // The stretch gives the inbox the height that the rows above leave over.
    column_->addWidget(inboxStack_, 1);

    // Job views are inserted into the same column as the fixed widgets, from index 1 on, which
    // puts them between the drop zone and the inbox header.
    jobs_ = std::make_unique<KeyedRowList<SendJobView>>(column_, kFirstJobIndex);
    // The row callbacks below keep this reference, so model_.inbox() must go on returning the same
    // vector object for as long as the view lives; its contents may change.
    const std::vector<TransferMeta>& items = model_.inbox();
    rows_ = std::make_unique<InsetRows<InboxRow>>(
        inbox_, InsetRows<InboxRow>::Source{
                    [&items] { return items.size(); }, [&items](size_t i) { return items[i].id; },
                    [this, &items](size_t i) { return new InboxRow(model_, items[i], inbox_->widget()); },
                    [&items](InboxRow* row, size_t i) { row->setItem(items[i]); }});

    // Covers a sign-in while the view is on screen, when no show event follows. If the view is
    // hidden, showEvent does the same work later.
    connect(&model_, &AppModel::tokenChanged, this, [this] {
        refreshSignedIn();
        // Signing in while the tab is shown is an appearance of the signed-in screen.
        if (model_.isSignedIn() && isVisible()) appear();
    });
    connect(&model_, &AppModel::jobsChanged, this, &DevicesView::reconcileJobs);
    connect(&model_, &AppModel::inboxChanged, this, &DevicesView::reconcileInbox);
    connect(&model_, &AppModel::inboxUpdatedChanged, this, &DevicesView::refreshHeader);
    connect(&model_, &AppModel::inboxErrorChanged, this, &DevicesView::refreshError);

    // The signals report only later changes, so the state the model already has is brought in
    // here, once all widgets and row lists exist.
    refreshSignedIn();
    reconcileJobs();
    reconcileInbox();
    refreshHeader();
    refreshError();
}

DevicesView::~DevicesView() = default;

// Picks at most three sends to the user's own devices, in the model's order. A running one counts
// wherever it was started; an ended one stays only if it started on this screen. With four running
// sends to self the fourth is left out, and it moves up when an earlier one leaves the list.
std::vector<SendJobPtr> DevicesView::listedJobs(const std::vector<SendJobPtr>& jobs) {
    std::vector<SendJobPtr> listed;
    for (const SendJobPtr& job : jobs) {
        if (listed.size() == 3) break;
        if (!job->options.toSelf) continue;
        if (job->state().isRunning() || job->origin == SendJob::Origin::devices) listed.push_back(job);
    }
    return listed;
}

void DevicesView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The "updated … ago" text ages while the view is hidden, so it is worked out again on each
    // show.
    refreshHeader();
    if (model_.isSignedIn()) appear();
}

// Shared by showEvent and the token handler, both of which check for a sign-in first. It polls
// with false, where the Refresh button passes true.
void DevicesView::appear() {
    model_.markInboxSeen();
    model_.pollInbox(false);
}

void DevicesView::refreshSignedIn() {
    // The cast gives both branches of the conditional one common type, QWidget*.
    stack_->setCurrentWidget(model_.isSignedIn() ? signedIn_ : static_cast<QWidget*>(prompt_));
}

// Runs when the job list changes and when a single job does, and works out the whole list afresh
// each time.
void DevicesView::reconcileJobs() {
    // A job's state decides whether it is listed (a send from elsewhere leaves when it
    // ends), so every job's change is followed; the views update their own progress.
    for (const SendJobPtr& job : model_.jobs())
        connect(job.get(), &SendJob::changed, this, &DevicesView::reconcileJobs, Qt::UniqueConnection);
    // ids follows the order of listed, so index i names the same job in both. The id is what ties
    // a job to its view across calls.
    const std::vector<SendJobPtr> listed = listedJobs(model_.jobs());
    std::vector<QString> ids;
    for (const SendJobPtr& job : listed) ids.push_back(job->id.toString());
    jobs_->reconcile(
        ids, [&](size_t i) { return new SendJobView(model_, listed[i], true, signedIn_); }, [](SendJobView*, size_t) {});
}

void DevicesView::reconcileInbox() {
    // The rows are brought up to date even when the inbox is empty, so that old ones do not linger
    // behind the empty state.
    rows_->reconcile();
    inboxStack_->setCurrentWidget(model_.inbox().empty() ? static_cast<QWidget*>(empty_) : inbox_);
}

// Without a time of a last update the label is hidden and its old text stays, which is why
// updatedText checks for hidden first. The time comes from the platform's clock.
void DevicesView::refreshHeader() {
    const std::optional<QDateTime>& updated = model_.inboxUpdated();
    updated_->setVisible(updated.has_value());
    if (updated) updated_->setText("updated " + formatTimeAgo(*updated, model_.platform().clock->now()));
}

void DevicesView::refreshError() {
    const std::optional<QString>& error = model_.inboxError();
    error_->setVisible(error.has_value());
    error_->setText(error.value_or(QString()));
}

bool DevicesView::showsPrompt() const { return stack_->currentWidget() == prompt_; }

// Returns only views that already exist, so it can hold fewer than the jobs listed.
std::vector<SendJobView*> DevicesView::jobViews() const {
    return rowsMadeSoFar(*jobs_);
}

std::vector<InboxRow*> DevicesView::inboxRows() const {
    return rowsMadeSoFar(*rows_);
}

// isHidden asks whether the label itself was hidden, so the answer also holds while the window is
// not on screen, where isVisible would be false.
QString DevicesView::updatedText() const { return updated_->isHidden() ? QString() : updated_->text(); }

QString DevicesView::errorText() const { return error_->isHidden() ? QString() : error_->text(); }

bool DevicesView::showsEmptyState() const { return inboxStack_->currentWidget() == empty_; }

}  // namespace fw
