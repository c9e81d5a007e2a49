/*
 * Builds a two-column grid of controls and keeps it in step with the options held by the model. A
 * user's edit goes through write(), which hands the model a complete set of options with one field
 * changed. The model's signals come back to refresh(), which sets each control from the model
 * again. Because data runs both ways, the code keeps the two apart: it listens to signals for user
 * actions, compares before setting text, or blocks signals while it fills a control.
 */
#include "screens/send/options_form.h"

#include "model/app_model.h"
#include "views/formatters.h"
#include "views/style/view_style.h"

#include <QAbstractTextDocumentLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace fw {

namespace {

constexpr int kColumnSpacing = 14;
constexpr int kRowSpacing = 10;
constexpr int kPickerWidth = 200;
constexpr int kPasswordWidth = 280;
constexpr int kTextWidth = 380;

// A control that may shrink with the window but never grows past its width, at the
// leading edge of its cell.
QWidget* capped(QWidget* control, int maxWidth) {
    auto* cell = new QWidget;
    auto* row = new QHBoxLayout(cell);
    row->setContentsMargins(0, 0, 0, 0);
    control->setMaximumWidth(maxWidth);
    // Expanding lets the control take the cell's width up to its maximum, and the spacer added
    // below takes what is left. The vertical policy stays the control's own.
    control->setSizePolicy(QSizePolicy::Expanding, control->sizePolicy().verticalPolicy());
    row->addWidget(control, 1);
    row->addStretch(0);
    return cell;
}

}  // namespace

// Zero stands for no limit and one needs the singular; other values are put before the plural, so
// 5 gives "5 downloads".
QString OptionsForm::downloadLimitText(int64_t limit) {
    if (limit == 0) return QStringLiteral("Unlimited");
    if (limit == 1) return QStringLiteral("1 download");
    return QString::number(limit) + QStringLiteral(" downloads");
}

QString OptionsForm::toSelfCaptionText(bool signedIn) {
    return signedIn ? QStringLiteral("Shows up on your phone, the web and your other computers.")
                    : QStringLiteral("Sign in to send to your phone and other computers.");
}

// The controls are made first, then connected, and refresh() runs last because it touches each of
// them.
OptionsForm::OptionsForm(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(kColumnSpacing);
    grid->setVerticalSpacing(kRowSpacing);
    grid->setColumnStretch(1, 1);

    // Returns the label so that a caller can adjust it, as the message row does. A top-aligned row
    // also pins its control to the top; other rows pass an empty alignment, which lets the control
    // fill the cell.
    const auto addRow = [grid](int row, const QString& label, QWidget* control, Qt::Alignment vertical) {
        auto* text = new QLabel(label);
        grid->addWidget(text, row, 0, Qt::AlignRight | vertical);
        // The control cell spans the column; the control inside keeps its own width limit.
        grid->addWidget(control, row, 1, vertical == Qt::AlignTop ? Qt::AlignTop : Qt::Alignment());
        return text;
    };

    expiry_ = new QComboBox;
    expiry_->setAccessibleName(QStringLiteral("Expires after"));
    addRow(0, QStringLiteral("Expires after"), capped(expiry_, kPickerWidth), Qt::AlignVCenter);

    downloadLimit_ = new QComboBox;
    downloadLimit_->setAccessibleName(QStringLiteral("Download limit"));
    // The limit is stored as qlonglong, the type that showDownloadLimit() searches for and the
    // change handler reads back.
    for (int64_t limit : downloadLimitChoices)
        downloadLimit_->addItem(downloadLimitText(limit), QVariant::fromValue<qlonglong>(limit));
    addRow(1, QStringLiteral("Download limit"), capped(downloadLimit_, kPickerWidth), Qt::AlignVCenter);

    password_ = new QLineEdit;
    password_->setEchoMode(QLineEdit::Password);
    password_->setPlaceholderText(QStringLiteral("Optional"));
    password_->setAccessibleName(QStringLiteral("Password"));
    addRow(2, QStringLiteral("Password"), capped(password_, kPasswordWidth), Qt::AlignVCenter);

    title_ = new QLineEdit;
    title_->setPlaceholderText(QStringLiteral("Optional"));
    title_->setAccessibleName(QStringLiteral("Title"));
    addRow(3, QStringLiteral("Title"), capped(title_, kTextWidth), Qt::AlignVCenter);

    message_ = new QPlainTextEdit;
    message_->setPlaceholderText(QStringLiteral("Optional note for the receiver"));
    message_->setAccessibleName(QStringLiteral("Message"));
    // Tab moves on; Return is a new line, which the field uses, so Send never sees it.
    message_->setTabChangesFocus(true);
    message_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    QLabel* messageLabel = addRow(4, QStringLiteral("Message"), capped(message_, kTextWidth), Qt::AlignTop);
    // The label's text sits on the field's first line, also once the field has grown.
    messageLabel->setContentsMargins(0, message_->frameWidth() + 4, 0, 0);

    auto* toggleColumn = new QWidget;
    auto* toggleLayout = new QVBoxLayout(toggleColumn);
    toggleLayout->setContentsMargins(0, 0, 0, 0);
    toggleLayout->setSpacing(2);
    toSelf_ = new QCheckBox(QStringLiteral("Send to my devices"));
    caption_ = new QLabel;
    caption_->setWordWrap(true);
    setTextStyle(caption_, TextStyle::caption);
    setSecondary(caption_);
    toggleLayout->addWidget(toSelf_);
    toggleLayout->addWidget(caption_);
    // The empty label keeps the toggle and its caption in the control column, in line with the
    // fields above.
    addRow(5, QString(), toggleColumn, Qt::AlignVCenter);

    // Only what the user does writes the options: filling a picker never does.
    connect(expiry_, &QComboBox::activated, this, [this](int index) {
        write([](SendOptions& o, const QVariant& v) { o.expiresIn = v.toLongLong(); }, expiry_->itemData(index));
    });
    connect(downloadLimit_, &QComboBox::activated, this, [this](int index) {
        write([](SendOptions& o, const QVariant& v) { o.maxDownloads = v.toLongLong(); },
              downloadLimit_->itemData(index));
    });
    connect(password_, &QLineEdit::textEdited, this, [this](const QString& text) {
        write([](SendOptions& o, const QVariant& v) { o.password = v.toString(); }, text);
    });
    connect(title_, &QLineEdit::textEdited, this, [this](const QString& text) {
        write([](SendOptions& o, const QVariant& v) { o.title = v.toString(); }, text);
    });
    // This field has no textEdited signal, and textChanged also fires when code sets the text. The
    // comparison with the model therefore skips a write that would change nothing, while the
    // height is fitted either way.
    connect(message_, &QPlainTextEdit::textChanged, this, [this] {
        fitMessageHeight();
        const QString text = message_->toPlainText();
        if (text != model_.options().message)
            write([](SendOptions& o, const QVariant& v) { o.message = v.toString(); }, text);
    });
    // Unlike toggled, clicked is not emitted by setChecked(), so refresh() can set the box without
    // causing a write.
    connect(toSelf_, &QCheckBox::clicked, this, [this](bool on) {
        write([](SendOptions& o, const QVariant& v) { o.toSelf = v.toBool(); }, on);
    });

    // Sign-in and account changes use the same refresh(), since it reads the expiry choices and
    // the signed-in state anew.
    connect(&model_, &AppModel::optionsChanged, this, &OptionsForm::refresh);
    connect(&model_, &AppModel::tokenChanged, this, &OptionsForm::refresh);
    connect(&model_, &AppModel::meChanged, this, &OptionsForm::refresh);
    refresh();
    // refresh() fits the height only when the message text differs, so a form that starts with an
    // empty message needs this call.
    fitMessageHeight();
}

// Changes one field in a copy and hands the whole copy back, so the other options keep their
// values. The change is a plain function pointer: the lambdas passed in can't capture anything,
// which is why the new value travels as a QVariant.
void OptionsForm::write(void (*change)(SendOptions&, const QVariant&), const QVariant& value) {
    SendOptions options = model_.options();
    change(options, value);
    model_.setOptions(std::move(options));
}

void OptionsForm::refresh() {
    const SendOptions& options = model_.options();
    // The picker must hold the current choices before showExpiry() looks for the selected one.
    // Refilling also loses the selection, which showExpiry() then restores.
    refillExpiries();
    showExpiry();
    showDownloadLimit();
    // Texts are set only when they differ, so typing keeps its cursor and selection.
    if (password_->text() != options.password) password_->setText(options.password);
    if (title_->text() != options.title) title_->setText(options.title);
    if (message_->toPlainText() != options.message) {
        // Blocking the signals keeps the textChanged handler from running, so the height has to be
        // fitted by hand below.
        const QSignalBlocker blocker(message_);
        message_->setPlainText(options.message);
        fitMessageHeight();
    }
    const bool signedIn = model_.isSignedIn();
    // Signing out disables the box, but its tick still follows the stored option.
    toSelf_->setEnabled(signedIn);
    toSelf_->setChecked(options.toSelf);
    caption_->setText(toSelfCaptionText(signedIn));
}

void OptionsForm::refillExpiries() {
    const std::vector<int64_t> choices = model_.limits().expiries;
    // An unchanged list is left alone, so a refresh during typing doesn't rebuild the picker.
    if (choices == expiryChoices_ && expiry_->count() == static_cast<int>(choices.size())) return;
    const QSignalBlocker blocker(expiry_);
    expiry_->clear();
    for (int64_t seconds : choices) expiry_->addItem(formatExpiry(seconds), QVariant::fromValue<qlonglong>(seconds));
    expiryChoices_ = choices;
}

void OptionsForm::showExpiry() {
    const QSignalBlocker blocker(expiry_);
    const int64_t current = model_.options().expiresIn;
    const int index = expiry_->findData(QVariant::fromValue<qlonglong>(current));
    // A value that is not among the choices (the limits changed) is shown as it is and
    // left alone: the send replaces it by the default.
    expiry_->setPlaceholderText(index < 0 ? formatExpiry(current) : QString());
    // An index of -1 selects nothing, which makes the combo box show the placeholder set above.
    expiry_->setCurrentIndex(index);
}

void OptionsForm::showDownloadLimit() {
    const QSignalBlocker blocker(downloadLimit_);
    const int64_t current = model_.options().maxDownloads;
    // A limit of 5 is found at index 2, while 7 gives -1 and appears as the placeholder "7
    // downloads".
    const int index = downloadLimit_->findData(QVariant::fromValue<qlonglong>(current));
    downloadLimit_->setPlaceholderText(index < 0 ? downloadLimitText(current) : QString());
    downloadLimit_->setCurrentIndex(index);
}

void OptionsForm::fitMessageHeight() {
    // The visual lines of the text (wrapped lines count), between two and four.
    int lines = 0;
    // A block counts as at least one line, even if it has not been laid out yet. Three paragraphs,
    // one of them wrapped onto two lines, give 1 + 1 + 2 = 4.
    for (QTextBlock block = message_->document()->begin(); block.isValid(); block = block.next())
        lines += std::max(1, block.layout() ? block.layout()->lineCount() : 1);
    // An empty message has one block and is raised to 2 lines; ten lines are cut to 4, and the
    // field scrolls the rest.
    lines = std::clamp(lines, kMinMessageLines, kMaxMessageLines);
    messageLines_ = lines;
    const QFontMetrics metrics(message_->font());
    const int margins = static_cast<int>(std::ceil(message_->document()->documentMargin() * 2)) + 4;
    // With 3 lines, a line spacing of 16, a document margin of 4, a frame of 1 and no contents
    // margins, this is 48 + 12 + 2 = 62 pixels.
    const int height = lines * metrics.lineSpacing() + margins + message_->frameWidth() * 2 +
                       message_->contentsMargins().top() + message_->contentsMargins().bottom();
    message_->setFixedHeight(height);
}

}  // namespace fw
