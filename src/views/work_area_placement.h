#pragma once
// Keeps a window inside the work area of its screen (the screen less the desktop's
// panels), frame included. Each time the window shows: on the first show centred on the
// screen under the pointer (where the user is), at its designed size where that fits,
// else as large as the work area allows; later kept where it is, but pulled back inside
// when it no longer fits.
//
// A window the user resizes keeps the size it was given, and its least size yields to a
// work area smaller than it. A window whose size is its content's takes its designed size
// again whenever the content changes, never larger than the work area: what does not fit
// then is for the content to scroll.

#include <QMargins>
#include <QObject>
#include <QPointer>
#include <QSize>

#include <functional>

class QWidget;

namespace fw {

class WorkAreaPlacement : public QObject {
public:
    enum class Sizing { byUser, byContent };

    // Watches `window`, and is its child. `leastSize` is kept by a window the user sizes.
    WorkAreaPlacement(QWidget* window, Sizing sizing, std::function<QSize()> designedSize, QSize leastSize = {});

    // Sizes and places the window now: as a first placement, or keeping it where it is.
    void fit(bool firstPlacement);

    // The first placement centres the window over this widget's window, on its screen, as
    // a dialog of that window opens, in place of the screen under the pointer.
    void setFirstOver(QWidget* owner);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QMargins frameMarginsOrEstimate() const;

    QWidget* window_;
    Sizing sizing_;
    std::function<QSize()> designedSize_;
    QSize leastSize_;
    QPointer<QWidget> over_;
    bool placed_ = false;
    // The frame is known once the window manager has framed the shown window: the first
    // frame painted after a show fits the window again with the real frame.
    bool refitAfterFraming_ = false;
};

}  // namespace fw
