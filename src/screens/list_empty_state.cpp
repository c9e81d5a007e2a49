/*
 * Builds a centred column of a symbol, a headline and a wrapping message, with a stretch above and
 * below that share the spare height. The texts live in the labels, where setTexts puts them and
 * title and message read them back. The symbol is a pixmap with its colour painted in, so
 * changeEvent has it drawn again when the palette changes.
 */
#include "screens/list_empty_state.h"

#include "views/icons.h"
#include "views/style/view_style.h"

#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>

namespace fw {

ListEmptyState::ListEmptyState(const QString& symbol, QWidget* parent) : QWidget(parent), symbol_(symbol) {
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(8);
    layout->addStretch(1);
    icon_ = new QLabel(this);
    icon_->setAlignment(Qt::AlignCenter);
    layout->addWidget(icon_);
    title_ = new QLabel(this);
    setTextStyle(title_, TextStyle::headline);
    title_->setAlignment(Qt::AlignCenter);
    layout->addWidget(title_);
    message_ = new QLabel(this);
    setSecondary(message_);
    message_->setAlignment(Qt::AlignCenter);
    message_->setWordWrap(true);
    layout->addWidget(message_);
    layout->addStretch(1);
    refreshSymbol();
}

void ListEmptyState::setTexts(const QString& title, const QString& message) {
    title_->setText(title);
    message_->setText(message);
}

QString ListEmptyState::title() const { return title_->text(); }
QString ListEmptyState::message() const { return message_->text(); }

void ListEmptyState::refreshSymbol() {
    // The pixmap keeps the colour and the pixel ratio it was drawn with.
    icon_->setPixmap(symbolPixmap(symbol_, 36, secondaryColor(palette()), devicePixelRatioF()));
}

void ListEmptyState::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange) refreshSymbol();
}

}  // namespace fw
