#pragma once
// Where the keyboard goes in the main window. The rules live in these files, one part each:
//   screens/focus_home.h        (this) the control a screen names as its focus home
//   screens/send/send_view.cpp  the Send screen's home, and how the focus follows its faces
//                               (a staging change, Send waiting for its plan)
//   shell/content_view.cpp      the window's home: the screen's, else its first Tab stop,
//                               else the tabs
//   shell/main_window.cpp       when the window puts the focus back there: a dialog or sheet
//                               closed, the focused control hidden or deleted
//   shell/window_activation.h   the window active again where Qt dropped its activation
//   shell/reading_order.h       the order Tab and Shift+Tab go in, and scrolling a control
//                               given the focus into view
//   screens/key_bindings.h      what Return and Escape press from wherever the focus is

class QWidget;

namespace fw {

class FocusHome {
public:
    // The control the keyboard belongs on in what the screen shows now, null when the
    // window is to choose (the screen's first Tab stop). Asking changes nothing.
    virtual QWidget* focusHome() const = 0;

protected:
    ~FocusHome() = default;
};

}  // namespace fw
