#pragma once
// What the mouse may change without meaning to, for every window of the application:
// - a push button takes the keyboard focus by Tab only, so a click leaves the focus where
//   it was and a later Return is the window's Return, not a second press of that button;
// - a picker changes with the wheel only while it has the keyboard focus; otherwise the
//   wheel goes on to what holds it, so turning it over a form scrolls the form.
// Installed once, before the first window is built.

namespace fw {

void installInputPolicy();

}  // namespace fw
