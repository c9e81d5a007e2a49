#pragma once
// The ring round whatever has the keyboard focus: its colour and size, and the one way it
// is painted, both by the frame that follows the focus from control to control and by the
// delegates of lists, whose current row carries it.

#include <QColor>

class QPainter;
class QPalette;
class QRectF;
class QStyle;
class QWidget;

namespace fw {

// How far the ring lies outside the control (its gap and its width).
inline constexpr int kFocusRingGap = 2;
inline constexpr int kFocusRingWidth = 2;

// The ring's colour: the palette's highlight, in the shade that stands out 3:1 from the
// surfaces it is drawn on (a selection dark enough for white text is too dark for that
// on a dark window).
QColor focusRingColor(const QPalette& palette);

// Paints the ring, kFocusRingWidth wide, just inside `outer` (its outer edge), its corners
// rounded by `radius`, in focusRingColor(palette). Every ring is painted here.
void paintFocusRing(QPainter* painter, const QRectF& outer, const QPalette& palette, double radius = 5);

// Whether a style shows the keyboard focus on a control of this kind plainly by itself: its
// picture focused differs from its picture without the focus by a line round nearly all of
// it that stands out 3:1 from what it covers. False for kinds it does not draw whole
// (custom-painted controls, text areas).
bool styleShowsFocusOf(const QStyle* style, const QWidget* widget);

// Set to true on a control that draws its own focus plainly (at least 2 px of the
// highlight along its edge): it gets no second ring.
inline constexpr const char* kDrawsOwnFocusProperty = "fwDrawsOwnFocus";

// Keeps a ring round whichever control of the application has the keyboard focus, with a
// gap between ring and control so that it shows on a fill of the highlight too. Lists are
// left out: their current row shows it; so, under the platform's look, is every control its
// style shows the focus on. Once per application; later calls (after a change of style)
// put the ring where the new style wants it.
void showFocusRings();

}  // namespace fw
