#pragma once
// A view that scrolls only when it must: as tall as its content while the window has room,
// it is the first to give height up when the window has none, down to the least the owner
// keeps shown, and scrolls then. Whatever brings the focus to a control inside it but a
// click (Tab coming round from outside, the focus given as its window opens), the control
// comes into view: Qt's scroll area follows only Tab moves made inside it. An owner that
// places the focus inside it on purpose without scrolling can turn that off.

#include <QScrollArea>

#include <functional>

namespace fw {

class ContentHeightScrollArea : public QScrollArea {
public:
    // `leastHeight` gives the height of content it keeps when the window is short.
    ContentHeightScrollArea(QWidget* content, std::function<int()> leastHeight, QWidget* parent = nullptr);

    // The width the content is laid out at, for an owner that knows it before any layout
    // has run (a panel of fixed width): the content's height is then its height at it.
    void setContentWidth(int width);
    // Whether a control that takes the focus is brought into view (it is, at first).
    void setFollowsFocus(bool follows) { followsFocus_ = follows; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void bringIntoView(QWidget* focus);

    std::function<int()> leastHeight_;
    int contentWidth_ = 0;
    bool followsFocus_ = true;
};

}  // namespace fw
