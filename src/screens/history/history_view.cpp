/*
 * Shows one of two lists of transfers, the local history or the account's, or an empty, error or
 * sign-in page in its place. The model holds the data: its signals first bring the rows up to date
 * and then pick the page again, so a row's actions call the model and leave the widgets alone. The
 * page follows from source_ and the model's state together, and is worked out afresh at each
 * refresh. Both lists are kept in step whichever one is shown, so switching builds nothing anew. A
 * delete waits in confirmDelete_ until its dialog answers.
 */
#include "screens/history/history_view.h"

#include "model/app_model.h"
#include "text/isolated_text.h"
#include "transfer/file_names.h"
#include "views/spinner.h"
#include "screens/history/history_row.h"
#include "screens/inset_list.h"
#include "screens/list_empty_state.h"
#include "screens/page_stack.h"
#include "views/style/focus_ring.h"
#include "views/style/brand.h"
#include "views/exclusive_choice.h"
#include "views/formatters.h"
#include "views/icons.h"
#include "views/sign_in_sheet.h"
#include "views/style/view_style.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QSpacerItem>
#include <QToolButton>
#include <QVBoxLayout>

namespace fw {

// These strings are what sourceFromRawValue() matches; after a change here, a string obtained
// earlier no longer resolves.
QString HistoryView::rawValue(Source source) {
    switch (source) {
    case Source::local: return QStringLiteral("This Mac");
    case Source::account: return QStringLiteral("Account");
    }
    // Reached only by a value outside the enum.
    return {};
}

// Differs from the raw value for the local list, so a label can't be turned back into a source:
// "This Computer" matches nothing in sourceFromRawValue().
QString HistoryView::label(Source source) {
    return source == Source::local ? QStringLiteral("This Computer") : rawValue(source);
}

// The match is exact, case included: "Account" gives the account list, "account" gives nullopt.
std::optional<HistoryView::Source> HistoryView::sourceFromRawValue(const QString& raw) {
    for (Source source : kAllSources)
        if (rawValue(source) == raw) return source;
    return std::nullopt;
}

// Widgets come first, then the row lists, then the connections and the first refresh, because the
// refreshes use the widgets and row lists without checking them for null.
HistoryView::HistoryView(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(20, 20, 20, 20);
    root->setSpacing(12);

    // Header: the source picker (a segmented control), then the account list's spinner
    // or Refresh at the trailing edge.
    auto* header = new QHBoxLayout;
    auto* picker = new QWidget(this);
    picker->setObjectName("sourcePicker");
    picker->setMaximumWidth(260);
    makeChoiceGroup(picker, QStringLiteral("Transfers to show"));
    auto* segments = new QHBoxLayout(picker);
    segments->setContentsMargins(0, 0, 0, 0);
    segments->setSpacing(0);
    // The segments are kept exclusive here rather than by a button group, whose Tab stop
    // would be the segment last focused rather than the one chosen. A click chooses without
    // taking the focus, and so draws no focus rectangle in the green.
    for (Source source : kAllSources) {
        auto* button = new QPushButton(label(source), picker);
        button->setCheckable(true);
        makeExclusiveChoice(button);
        button->setChecked(source == source_);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // The style sheet selects the segments by these names to round only the outer corners.
        button->setObjectName(source == kAllSources.front() ? "firstSegment" : "lastSegment");
        segments->addWidget(button);
        // The enum value is the index, local 0 and account 1, so the enumerators must stay
        // numbered from 0 without gaps.
        segments_[static_cast<size_t>(source)] = button;
        // clicked() isn't emitted by setChecked(), so the checks that setSource() writes don't
        // call it again.
        connect(button, &QPushButton::clicked, this, [this, source] { setSource(source); });
    }
    // Must follow the loop: the sheet is set on the parent of the first segment.
    styleSegments();
    header->addWidget(picker, 1);
    header->addStretch(1);
    spinner_ = new Spinner(16, this);
    header->addWidget(spinner_);
    auto* refresh = new QToolButton(this);
    makeIconButton(refresh, "arrow.clockwise", "Refresh");
    refresh->setAutoRaise(false);
    connect(refresh, &QToolButton::clicked, this, [this] { model_.loadAccountTransfers(); });
    refresh_ = refresh;
    header->addWidget(refresh_);
    root->addLayout(header);

    stack_ = new PageStack(this);
    localList_ = new InsetList(stack_);
    accountList_ = new InsetList(stack_);
    empty_ = new ListEmptyState("clock", stack_);
    prompt_ = new SignInPrompt(model_,
                               "Sign in to see every transfer on your account — from the web, your phone and this computer.",
                               stack_);
    for (QWidget* page : {static_cast<QWidget*>(localList_), static_cast<QWidget*>(accountList_),
                          static_cast<QWidget*>(empty_), static_cast<QWidget*>(prompt_)})
        stack_->addWidget(page);
    root->addWidget(stack_, 1);

    // The callbacks below keep this reference and index it at each call, so they read the list as
    // it is then. This needs history() to return the same vector for as long as the rows are in
    // use.
    const std::vector<HistoryEntry>& history = model_.history();
    localRows_ = std::make_unique<InsetRows<HistoryRow>>(
        localList_, InsetRows<HistoryRow>::Source{
                        [&history] { return history.size(); }, [&history](size_t i) { return history[i].id; },
                        [this, &history](size_t i) {
                            return new HistoryRow(model_, localValues(history[i]), localList_->widget());
                        },
                        [this, &history](HistoryRow* row, size_t i) { row->setValues(localValues(history[i])); }});
    const std::vector<TransferMeta>& account = model_.account();
    accountRows_ = std::make_unique<InsetRows<HistoryRow>>(
        accountList_, InsetRows<HistoryRow>::Source{
                          [&account] { return account.size(); }, [&account](size_t i) { return account[i].id; },
                          [this, &account](size_t i) {
                              return new HistoryRow(model_, accountValues(account[i]), accountList_->widget());
                          },
                          [this, &account](HistoryRow* row, size_t i) { row->setValues(accountValues(account[i])); }});

    // Rows before page, so that a list receiving its first entry has its row by the time it is
    // brought to the front.
    connect(&model_, &AppModel::historyChanged, this, [this] {
        localRows_->reconcile();
        refreshContent();
    });
    connect(&model_, &AppModel::accountChanged, this, [this] {
        accountRows_->reconcile();
        refreshContent();
    });
    connect(&model_, &AppModel::tokenChanged, this, &HistoryView::refreshContent);
    connect(&model_, &AppModel::accountErrorChanged, this, &HistoryView::refreshContent);
    // Loading decides more than the spinner: an empty account list counts as empty only once
    // loading has ended.
    connect(&model_, &AppModel::accountLoadingChanged, this, [this] {
        refreshHeader();
        refreshContent();
    });

    // The signals report later changes only, so what the model already holds is drawn once here.
    localRows_->reconcile();
    accountRows_->reconcile();
    refreshHeader();
    refreshContent();
}

// Defined here because destroying the unique_ptr members needs the full InsetRows type, which the
// header only declares.
HistoryView::~HistoryView() = default;

// The colours are written into the sheet as text, so it has to be built again when the palette
// changes.
void HistoryView::styleSegments() {
    // A segmented control: joined segments, the chosen one filled with the accent.
    const QColor border = primaryAt(palette(), 0.25);
    // HexArgb keeps the border's 0.25 opacity, which the plain name() would drop. The last segment
    // has no left border, so the shared edge is drawn once.
    const QString sheet = QStringLiteral(
                              "QPushButton { border: 1px solid %1; padding: 3px 12px; background: transparent; }"
                              "QPushButton#firstSegment { border-top-left-radius: 6px; border-bottom-left-radius: 6px; }"
                              "QPushButton#lastSegment { border-top-right-radius: 6px; border-bottom-right-radius: 6px; "
                              "border-left: none; }"
                              "QPushButton:checked { background: %2; color: white; }"
                              // The focused segment shows it by its border, not by a dotted
                              // rectangle drawn inside the green.
                              "QPushButton:focus { outline: none; border-color: %3; }")
                              .arg(border.name(QColor::HexArgb), brandFill().name(),
                                   focusRingColor(palette()).name());
    segments_[0]->parentWidget()->setStyleSheet(sheet);
}

void HistoryView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange) styleSegments();
}

// The checks are written before the early return, so a click on the segment already chosen can't
// leave it unchecked.
void HistoryView::setSource(Source source) {
    for (Source each : kAllSources) segments_[static_cast<size_t>(each)]->setChecked(each == source);
    if (source == source_) return;
    source_ = source;
    refreshHeader();
    refreshContent();
    // Comes after the refreshes, so the new page is already up when the load begins.
    if (source_ == Source::account) model_.loadAccountTransfers();
}

// Loads again at each showing, as the account's list can change from other devices while this
// screen is hidden.
void HistoryView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (source_ == Source::account) model_.loadAccountTransfers();
}

// The order matters. A failed reload with 3 transfers already held still gives accountList, so the
// rows stay; the error page needs an empty list. An empty list that is still loading, without an
// error, also gives accountList, and the header's spinner explains the blank panel.
HistoryView::Content HistoryView::content() const {
    if (source_ == Source::local) return model_.history().empty() ? Content::localEmpty : Content::localList;
    if (!model_.isSignedIn()) return Content::signInPrompt;
    if (model_.accountError() && model_.account().empty()) return Content::loadError;
    if (model_.account().empty() && !model_.accountLoading()) return Content::accountEmpty;
    return Content::accountList;
}

// On the account list exactly one of the two is visible; on the local list neither is.
void HistoryView::refreshHeader() {
    // Shown on the Account list also while signed out; a load then does nothing.
    const bool account = source_ == Source::account;
    spinner_->setVisible(account && model_.accountLoading());
    refresh_->setVisible(account && !model_.accountLoading());
}

// Three of the states share the one empty_ page, so each sets its texts before showing it. They
// are set again at each refresh, which lets a new error message replace the old one.
void HistoryView::refreshContent() {
    switch (content()) {
    case Content::localList: stack_->setCurrentWidget(localList_); break;
    case Content::accountList: stack_->setCurrentWidget(accountList_); break;
    case Content::signInPrompt: stack_->setCurrentWidget(prompt_); break;
    case Content::localEmpty:
        empty_->setTexts("Nothing sent from this computer yet", "Transfers you send appear here with their codes and links.");
        stack_->setCurrentWidget(empty_);
        break;
    case Content::loadError:
        empty_->setTexts("Couldn't load your transfers", model_.accountError().value_or(QString()));
        stack_->setCurrentWidget(empty_);
        break;
    case Content::accountEmpty:
        empty_->setTexts("No transfers on your account", "Transfers you send while signed in show up here.");
        stack_->setCurrentWidget(empty_);
        break;
    }
}

// status stays unset, so only the expiry can make a local row dead.
HistoryRowValues HistoryView::localValues(const HistoryEntry& entry) {
    HistoryRowValues v;
    v.name = displayedName(entry.name);
    v.size = entry.size;
    v.code = entry.code;
    v.url = entry.url;
    v.expires = momentOf(entry.expiresAt);
    v.toSelf = entry.toSelf.value_or(false);
    // An unset flag counts as not extended yet, so the row still offers the extension.
    v.canExtend = !entry.extended.value_or(false);
    // Copies for the callbacks: entry refers to an element of the model's list, which may move or
    // go before the user opens the menu.
    const QString id = entry.id;
    const QString name = entry.name;
    v.onExtend = [this, id] { model_.extendTransfer(id); };
    v.onDelete = [this, id, name] { askToDelete(id, name); };
    v.onForget = [this, id] { model_.forgetHistoryEntry(id); };
    return v;
}

// onForget is left empty, so an account row has no item for removing it from the list alone.
HistoryRowValues HistoryView::accountValues(const TransferMeta& meta) {
    HistoryRowValues v;
    v.name = displayedName(meta.title.value_or(meta.name));
    v.size = meta.size;
    v.code = meta.code.value_or(QString());
    v.url = meta.shareURL();
    // Without a date, expires stays empty and the row counts as never expiring.
    if (meta.expiresAt) v.expires = momentOf(*meta.expiresAt);
    v.status = meta.status;
    v.toSelf = meta.toSelf.value_or(false);
    v.canExtend = true;
    const QString id = meta.id;
    // The dialog names the file, also when the row shows the title.
    const QString name = meta.name;
    v.onExtend = [this, id] { model_.extendTransfer(id); };
    v.onDelete = [this, id, name] { askToDelete(id, name); };
    return v;
}

std::vector<HistoryRow*> HistoryView::localRows() const {
    return rowsMadeSoFar(*localRows_);
}

std::vector<HistoryRow*> HistoryView::accountRows() const {
    return rowsMadeSoFar(*accountRows_);
}

// Tests the spinner's own hidden flag, so the answer also holds while the window is not on screen.
bool HistoryView::showsSpinner() const { return !spinner_->isHidden(); }

QAbstractButton* HistoryView::sourceButton(Source source) const { return segments_[static_cast<size_t>(source)]; }

QMessageBox* HistoryView::deleteDialog() const { return dialog_; }

// Returns at once; the deletion, if confirmed, runs later from the dialog's finished signal. A
// second request replaces the first, both the dialog and the pending id.
void HistoryView::askToDelete(const QString& id, const QString& name) {
    if (dialog_) dialog_->deleteLater();
    // Keeps the name as given; only the dialog's text uses the displayed form.
    confirmDelete_ = PendingDelete{id, name};
    auto* dialog = new QMessageBox(this);
    dialog_ = dialog;
    dialog->setIcon(QMessageBox::Warning);
    dialog->setWindowTitle("Delete");
    dialog->setTextFormat(Qt::PlainText);  // a name that looks like markup reads as typed
    dialog->setText(QStringLiteral("Delete “") + isolated(displayedName(name)) + QStringLiteral("”?"));
    dialog->setInformativeText("The link and code stop working for everyone.");
    // Wide enough for the message on one line (the box would size itself to the
    // question and wrap the message under it); a long name wraps instead.
    if (auto* grid = qobject_cast<QGridLayout*>(dialog->layout())) {
        const int message = dialog->fontMetrics().horizontalAdvance(dialog->informativeText());
        // The size in device-independent pixels, so a high-density icon isn't counted at twice its
        // width.
        const int icon = qRound(dialog->iconPixmap().deviceIndependentSize().width());
        // An empty row across all columns whose minimum width stretches the box. With a 300 pixel
        // message, a 48 pixel icon and a spacing of 6 it is 300 + 48 + 24 + 24 = 396. If the
        // layout is no grid, the box keeps its own width.
        grid->addItem(new QSpacerItem(message + icon + 4 * grid->spacing() + 24, 0, QSizePolicy::Minimum,
                                      QSizePolicy::Fixed),
                      grid->rowCount(), 0, 1, grid->columnCount());
    }
    QPushButton* confirm = dialog->addButton("Delete", QMessageBox::DestructiveRole);
    QPushButton* cancel = dialog->addButton(QMessageBox::Cancel);
    // The emphasis on what cannot be undone: the red of what is gone on Delete. Styles that
    // give standard buttons symbols put a red stop sign on Cancel, the safe choice.
    confirm->setIcon(tintedSymbolIcon(QStringLiteral("trash"), readableTextColor(TextRole::gone, dialog->palette())));
    cancel->setIcon(QIcon());
    // A stray Return must not delete a transfer for everyone.
    dialog->setDefaultButton(cancel);
    // Escape and closing the box then count as Cancel.
    dialog->setEscapeButton(cancel);
    // The dialog is compared first so that an older one finishing can't clear the pointer to a
    // newer one. deleteLater() destroys it only back in the event loop, so clickedButton() can
    // still be read after it.
    connect(dialog, &QMessageBox::finished, this, [this, dialog, confirm] {
        if (dialog_ == dialog) dialog_ = nullptr;
        dialog->deleteLater();
        answerDelete(dialog->clickedButton() == confirm);
    });
    dialog->open();
}

// Either answer uses up the pending request, so a second call without a new request does nothing.
void HistoryView::answerDelete(bool confirmed) {
    // The pending delete is cleared before the deletion runs, whatever it answers.
    const std::optional<PendingDelete> pending = std::exchange(confirmDelete_, std::nullopt);
    // The id is read from the local copy, as confirmDelete_ is already empty here.
    if (confirmed && pending) model_.deleteTransfer(pending->id);
}

}  // namespace fw
