#pragma once
// A one-line label that shortens its text to fit, in the middle or at the end, and shows
// the whole text as its tooltip when shortened.

#include <QLabel>

namespace fw {

class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(const QString& text = {}, Qt::TextElideMode mode = Qt::ElideMiddle, QWidget* parent = nullptr);

    void setFullText(const QString& text);
    const QString& fullText() const { return full_; }
    void setElideMode(Qt::TextElideMode mode);

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void relayout();
    QString full_;
    Qt::TextElideMode mode_;
};

}  // namespace fw
