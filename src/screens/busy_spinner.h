#pragma once
// A small indeterminate spinner: an arc that turns while the widget is shown.

#include <QWidget>

class QTimer;

namespace fw {

class BusySpinner : public QWidget {
    Q_OBJECT
public:
    explicit BusySpinner(int size = 16, QWidget* parent = nullptr);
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
