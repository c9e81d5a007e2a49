#pragma once
// What our own light and dark appearances draw their way, over Fusion: check boxes whose
// border stands out from the window, a gap between a push button's symbol and its title,
// the flat fill of prominent buttons, and a ring round the control that has the keyboard
// focus. Under the platform's appearance ("system") its style keeps its own look: only a
// control it shows no focus on gets the ring.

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
    // Whose look the controls take: ours (the drawing below) or the base style's own.
    enum class Look { ours, platform };

    // Draws over `base`, which it takes over.
    explicit AppearanceStyle(QStyle* base, Look look = Look::ours);
    Look look() const { return look_; }

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget = nullptr) const override;
    // The buttons of dialog button boxes (ours, file dialogs, questions) carry no symbols of
    // the style's (a red stop sign on a safe Cancel, a red cross on Close), under either
    // look: a button shows a symbol where we gave it one.
    int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
                  QStyleHintReturn* returnData = nullptr) const override;

    // Room between a push button's symbol and its title, about what desktop toolkits leave
    // (Qt's 4 leaves a symbol drawn to its edges touching the first letter).
    static constexpr int kSymbolGap = 6;

private:
    Look look_;
};

// Whether a style shows the keyboard focus on a control of this kind by itself (its picture
// focused differs from its picture without the focus). False for kinds it does not draw
// whole (custom-painted controls, text areas).
bool styleShowsFocusOf(const QStyle* style, const QWidget* widget);

// Set to true on a control that draws its own focus plainly (at least 2 px of the
// highlight along its edge): it gets no second ring.
inline constexpr const char* kDrawsOwnFocusProperty = "fwDrawsOwnFocus";

// Keeps a ring round whichever control of the application has the keyboard focus, in the
// palette's highlight, with a gap between ring and control so that it shows on a fill of
// the highlight too. Lists are left out: their current row shows it; so, under the
// platform's look, is every control its style shows the focus on. Once per application;
// later calls (after a change of style) put the ring where the new style wants it.
void showFocusRings();

// The ring's colour: the palette's highlight, in the shade that stands out 3:1 from the
// surfaces it is drawn on (a selection dark enough for white text is too dark for that
// on a dark window).
QColor focusRingColor(const QPalette& palette);

// How far the ring lies outside the control (its gap and its width).
inline constexpr int kFocusRingGap = 2;
inline constexpr int kFocusRingWidth = 2;

}  // namespace fw
