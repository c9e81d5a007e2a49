#pragma once
// The QR code of a text on a white rounded card (white in the dark appearance too): the
// code at size × size with 10 of margin on every side, corner radius 14. Empty, taking no
// space, when no code can be made.

#include <QImage>
#include <QString>
#include <QWidget>

namespace fw {

class QRCodeView : public QWidget {
    Q_OBJECT
public:
    QRCodeView(const QString& text, double size, QWidget* parent = nullptr);

    void setText(const QString& text);
    const QString& text() const { return text_; }
    bool hasCode() const { return !image_.isNull(); }

    static constexpr int kMargin = 10;
    static constexpr int kRadius = 14;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    double size_;
    QImage image_;
};

}  // namespace fw
