#pragma once
// A tool button that opens its menu when pressed and draws no menu arrow (the account
// corner, a row's actions button). Hiding the arrow with a style sheet would fix the
// button's palette, and its children's, at polish time: they would keep the colours of
// the appearance they were first shown in.

#include <QToolButton>

namespace fw {

class MenuButton : public QToolButton {
    Q_OBJECT
public:
    explicit MenuButton(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace fw
