#pragma once
// A small indeterminate progress indicator (a turning arc in the text colour), running
// only while visible.

#include <QWidget>

class QTimer;

namespace fw {

class Spinner : public QWidget {
    Q_OBJECT
public:
    explicit Spinner(int size = 16, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {size_, size_}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    int size_;
    int angle_ = 0;
    QTimer* timer_;
};

}  // namespace fw
