/*
 * Shows one notice as a tinted strip with a symbol, selectable text and a cross. Text comes in
 * through the constructor or setText, while the cross only clears the notice in the model and does
 * not hide the banner itself. The model is held by reference, so it must outlive the banner.
 */
#include "views/notice_banner.h"

#include "model/app_model.h"
#include "views/icons.h"
#include "views/style/view_style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>

namespace fw {

NoticeBanner::NoticeBanner(AppModel& model, const QString& text, QWidget* parent) : QWidget(parent), model_(model) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 8, 16, 8);
    row->setSpacing(10);

    auto* symbol = new QLabel(this);
    const int size = QFontMetrics(styleFont(TextStyle::body)).height();
    setSymbolPixmap(symbol, QStringLiteral("info.circle.fill"), size);
    text_ = makeLabel(text, TextStyle::callout, this);
    text_->setWordWrap(true);
    text_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    close_ = new QToolButton(this);
    makeIconButton(close_, QStringLiteral("xmark"), QStringLiteral("Dismiss"), 12);
    connect(close_, &QToolButton::clicked, this, [this] { model_.setNotice(std::nullopt); });

    row->addWidget(symbol, 0, Qt::AlignVCenter);
    row->addWidget(text_, 1);
    row->addWidget(close_, 0, Qt::AlignVCenter);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    setAccessibleName(text);
}

// The accessible name is a separate copy of the text, so both have to change together here.
void NoticeBanner::setText(const QString& text) {
    text_->setText(text);
    setAccessibleName(text);
}

QString NoticeBanner::text() const { return text_->text(); }

void NoticeBanner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), primaryAt(palette(), 0.05));
}

}  // namespace fw
