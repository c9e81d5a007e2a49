#include "views/sign_in_sheet.h"

#include "model/app_model.h"
#include "views/style/brand.h"
#include "views/icons.h"
#include "views/spinner.h"
#include "views/symbol_label.h"
#include "views/view_inspect.h"
#include "views/style/view_style.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include <vector>

namespace fw {

namespace {

QLabel* centredText(const QString& text, TextStyle style, QWidget* parent) {
    auto* label = makeLabel(text, style, parent);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

// The user code in large green type on a rounded green tint, selectable. Drawn by hand
// rather than with a style sheet, which would fix the label's palette when first shown.
class CodeBox : public QLabel {
public:
    CodeBox(const QString& code, QWidget* parent) : QLabel(code, parent) {
        setTextFormat(Qt::PlainText);
        setFont(monospacedFont(systemFontOfSize(34, QFont::Bold)));
        setTextColor(this, TextRole::brand);
        setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        setContentsMargins(20, 8, 20, 8);
        setAlignment(Qt::AlignCenter);
        setAccessibleName(code);
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        {
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            QColor fill = brandGreen();
            fill.setAlphaF(static_cast<float>(kBrandTint));
            QPainterPath path;
            path.addRoundedRect(QRectF(rect()), 12, 12);
            painter.fillPath(path, fill);
        }
        QLabel::paintEvent(event);
    }
};

QLabel* symbolLabel(const QString& symbol, int size, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setAlignment(Qt::AlignCenter);
    setBrandSymbolPixmap(label, symbol, size);
    return label;
}

}  // namespace

SignInSheet::SignInSheet(AppModel& model, QWidget* parent) : QDialog(parent), model_(model) {
    setWindowTitle(QStringLiteral("Sign in to Ferrywell"));
    setFixedWidth(kWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(28, 28, 28, 28);
    column->setSpacing(16);

    column->addWidget(symbolLabel(QStringLiteral("person.crop.circle.badge.checkmark"), 44, this), 0, Qt::AlignHCenter);
    auto* title = centredText(QStringLiteral("Sign in to Ferrywell"), TextStyle::title2, this);
    title->setFont(styleFont(TextStyle::title2, QFont::DemiBold));
    column->addWidget(title);
    auto* offer =
        centredText(QStringLiteral("Free account: 2 GB transfers, 7-day links, and your devices inbox."), TextStyle::body, this);
    setSecondary(offer);
    offer->setFixedWidth(kWidth - 56);
    column->addWidget(offer);

    stateRows_ = new QVBoxLayout;
    stateRows_->setSpacing(16);
    column->addLayout(stateRows_);

    cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    cancel_->setAutoDefault(false);
    connect(cancel_, &QPushButton::clicked, this, &SignInSheet::reject);  // Escape rejects too
    column->addWidget(cancel_, 0, Qt::AlignHCenter);

    connect(&model_, &AppModel::signInChanged, this, &SignInSheet::refresh);
    refresh();
}

void SignInSheet::refresh() {
    if (rows_) {
        rows_->hide();
        rows_->deleteLater();
    }
    rows_ = new QWidget(this);
    auto* rows = new QVBoxLayout(rows_);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(16);
    const auto& state = model_.signIn();
    if (state && state->kind == SignInState::Kind::waiting) {
        auto* check = centredText(QStringLiteral("Check that your browser shows this code, then press Approve:"),
                                  TextStyle::callout, rows_);
        check->setFixedWidth(kWidth - 56);
        rows->addWidget(check);
        auto* code = new CodeBox(state->userCode, rows_);
        rows->addWidget(code, 0, Qt::AlignHCenter);
        // The spinner and its text as one row, so the row has the text's height.
        auto* waitingRow = new QWidget(rows_);
        auto* waiting = new QHBoxLayout(waitingRow);
        waiting->setContentsMargins(0, 0, 0, 0);
        waiting->setSpacing(8);
        waiting->addStretch(1);
        waiting->addWidget(new Spinner(14, waitingRow));
        auto* text = makeLabel(QStringLiteral("Waiting for approval…"), TextStyle::body, waitingRow);
        setSecondary(text);
        waiting->addWidget(text);
        waiting->addStretch(1);
        rows->addWidget(waitingRow);
        auto* again = new QPushButton(QStringLiteral("Open Browser Again"), rows_);
        again->setAutoDefault(false);
        connect(again, &QPushButton::clicked, this, [this] {
            if (const auto& s = model_.signIn(); s && s->kind == SignInState::Kind::waiting)
                model_.platform().urlOpener->open(s->url);
        });
        rows->addWidget(again, 0, Qt::AlignHCenter);
    } else if (state && state->kind == SignInState::Kind::failed) {
        auto* failed = new SymbolLabel(QStringLiteral("exclamationmark.triangle.fill"), state->message, rows_);
        failed->setColor(TextRole::warning);
        failed->setSingleLine(false);
        failed->setCentred(true);
        rows->addWidget(failed);
        auto* again = new QPushButton(QStringLiteral("Try Again"), rows_);
        makeProminent(again);
        connect(again, &QPushButton::clicked, this, [this] { model_.startSignIn(); });
        rows->addWidget(again, 0, Qt::AlignHCenter);
    } else {
        rows->addWidget(new Spinner(24, rows_), 0, Qt::AlignHCenter);
    }
    stateRows_->addWidget(rows_);
    // Added to a sheet on screen, the rows would stay hidden until the event loop shows
    // them, and the height measured now would leave them out.
    rows_->show();
    fitHeight();
}

bool SignInSheet::event(QEvent* event) {
    const bool handled = QDialog::event(event);
    // Anything that changes what the rows need (a font, a wrapped message that settles
    // at its width) asks for a new layout: the height follows.
    if (event->type() == QEvent::LayoutRequest) fitHeight();
    return handled;
}

void SignInSheet::fitHeight() {
    // The width is fixed; the height is what the rows need at that width (wrapped texts
    // included), so nothing is squeezed and the sheet never widens for a long message.
    layout()->activate();
    const int height = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(kWidth) : layout()->totalSizeHint().height();
    if (minimumHeight() != height || maximumHeight() != height) setFixedHeight(height);
}

QList<QWidget*> SignInSheet::stateRows() const {
    QList<QWidget*> shown;
    if (!rows_) return shown;
    for (int i = 0; i < rows_->layout()->count(); ++i)
        if (QWidget* row = rows_->layout()->itemAt(i)->widget()) shown.append(row);
    return shown;
}

QStringList SignInSheet::texts() const { return shownTexts(this); }

QPushButton* SignInSheet::button(const QString& title) const {
    return qobject_cast<QPushButton*>(findShownButton(this, title));
}

bool SignInSheet::showsSpinner() const {
    return rows_ && !rows_->findChildren<Spinner*>().isEmpty();
}

void SignInSheet::closeQuietly() {
    quiet_ = true;
    accept();
}

void SignInSheet::done(int result) {
    // Dismissed by the user (Cancel, Escape, the window's close button): the sign-in is
    // abandoned. Closed because the sign-in ended: nothing more to do.
    // Cancelling clears the model's sign-in, which makes the presenter close this sheet
    // quietly from inside this call: that inner close has nothing left to do.
    if (finishing_) return;
    finishing_ = true;
    if (!quiet_) model_.cancelSignIn();
    QDialog::done(result);
    finishing_ = false;
}

namespace {

// Every live presenter, in the order they were made (the main window's comes first).
std::vector<SignInSheetPresenter*>& presenters() {
    static std::vector<SignInSheetPresenter*> all;
    return all;
}

}  // namespace

SignInSheetPresenter::SignInSheetPresenter(AppModel& model, QWidget* window)
    : QObject(window), model_(model), window_(window) {
    presenters().push_back(this);
    connect(&model_, &AppModel::signInChanged, this, &SignInSheetPresenter::follow);
    follow();
}

SignInSheetPresenter::~SignInSheetPresenter() {
    std::erase(presenters(), this);
    const bool held = sheet_ != nullptr;
    if (sheet_) sheet_->closeQuietly();
    // The sign-in goes on: the user still needs its code and its Cancel.
    if (held && model_.signIn()) {
        for (SignInSheetPresenter* other : presenters())
            if (&other->model_ == &model_) {
                other->follow();
                break;
            }
    }
}

bool SignInSheetPresenter::anySheetShown() const {
    for (const SignInSheetPresenter* presenter : presenters())
        if (&presenter->model_ == &model_ && presenter->sheet_ && presenter->sheet_->isVisible()) return true;
    return false;
}

SignInSheetPresenter* SignInSheetPresenter::chooseHolder() const {
    SignInSheetPresenter* onScreen = nullptr;
    SignInSheetPresenter* first = nullptr;
    const QWidget* active = QApplication::activeWindow();
    for (SignInSheetPresenter* presenter : presenters()) {
        if (&presenter->model_ != &model_) continue;
        const QWidget* window = presenter->window_->window();
        if (active && window == active) return presenter;
        if (!onScreen && presenter->window_->isVisible()) onScreen = presenter;
        if (!first) first = presenter;
    }
    return onScreen ? onScreen : first;
}

void SignInSheetPresenter::follow() {
    if (model_.signIn()) {
        // Each presenter hears the change; the first to hear it places the one sheet.
        if (anySheetShown()) return;
        SignInSheetPresenter* holder = chooseHolder();
        if (!holder) return;
        holder->sheet_ = new SignInSheet(model_, holder->window_);
        holder->sheet_->setAttribute(Qt::WA_DeleteOnClose);
        holder->sheet_->setWindowModality(Qt::WindowModal);
        holder->sheet_->show();
    } else if (sheet_) {
        sheet_->closeQuietly();
    }
}

SignInPrompt::SignInPrompt(AppModel& model, const QString& text, QWidget* parent) : QWidget(parent), model_(model) {
    auto* column = new QVBoxLayout(this);
    column->setSpacing(14);
    column->addStretch(1);
    column->addWidget(symbolLabel(QStringLiteral("laptopcomputer.and.iphone"), 54, this), 0, Qt::AlignHCenter);
    auto* title = centredText(QStringLiteral("My devices"), TextStyle::title2, this);
    title->setFont(styleFont(TextStyle::title2, QFont::DemiBold));
    column->addWidget(title);
    // At most 380 wide, centred: a wrapping label needs a row of its own for that (with a
    // layout alignment it would be given its preferred width and too little height).
    auto* body = centredText(text, TextStyle::body, this);
    body->setMaximumWidth(380);
    body->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    setSecondary(body);
    auto* bodyRow = new QHBoxLayout;
    bodyRow->addStretch(0);
    bodyRow->addWidget(body, 1);
    bodyRow->addStretch(0);
    column->addLayout(bodyRow);
    signIn_ = new QPushButton(QStringLiteral("Sign In"), this);
    makeProminent(signIn_);
    signIn_->setMinimumSize(110, 32);  // the large control size
    connect(signIn_, &QPushButton::clicked, this, [this] { model_.startSignIn(); });
    column->addWidget(signIn_, 0, Qt::AlignHCenter);
    column->addStretch(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

}  // namespace fw
