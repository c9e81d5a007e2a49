#pragma once
// What every appearance draws the same way, over the style in use (Fusion under our light and
// dark palettes, the platform's own style for "system"): check boxes whose border stands out
// from the window, a gap between a push button's symbol and its title, the flat fill of
// prominent buttons, and a ring round the control that has the keyboard focus.

#include <QProxyStyle>

namespace fw {

// `amountOfA` of a and the rest of b, channel by channel.
QColor mixColors(const QColor& a, const QColor& b, double amountOfA);

// Set to true on a push button to draw it prominent: filled flat with its palette's button
// colour (Fusion's gradient would lighten it, and white titles on it would no longer read),
// never lighter under the pointer, darker while pressed.
inline constexpr const char* kProminentButtonProperty = "fwProminent";

class AppearanceStyle : public QProxyStyle {
    Q_OBJECT
public:
    // Draws over `base`, which it takes over.
    explicit AppearanceStyle(QStyle* base);

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget = nullptr) const override;

    // Room between a push button's symbol and its title, about what desktop toolkits leave
    // (Qt's 4 leaves a symbol drawn to its edges touching the first letter).
    static constexpr int kSymbolGap = 6;
};

// Set to true on a control that draws its own focus plainly (at least 2 px of the
// highlight along its edge): it gets no second ring.
inline constexpr const char* kDrawsOwnFocusProperty = "fwDrawsOwnFocus";

// Keeps a ring round whichever control of the application has the keyboard focus, in the
// palette's highlight, with a gap between ring and control so that it shows on a fill of
// the highlight too. Lists are left out: their current row shows it. Once per application;
// later calls do nothing.
void showFocusRings();

// How far the ring lies outside the control (its gap and its width).
inline constexpr int kFocusRingGap = 2;
inline constexpr int kFocusRingWidth = 2;

}  // namespace fw
