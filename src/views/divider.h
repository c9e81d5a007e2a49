#pragma once
// A horizontal divider line, one pixel of the text colour at a low opacity, drawn from
// the current palette so that it follows a switch of appearance.

#include <QWidget>

namespace fw {

class Divider : public QWidget {
    Q_OBJECT
public:
    explicit Divider(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace fw
