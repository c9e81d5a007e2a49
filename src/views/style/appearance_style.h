#pragma once
// What our own light and dark appearances draw their way, over Fusion: check boxes whose
// border stands out from the window, a gap between a push button's symbol and its title
// and the flat fill of prominent buttons. Under the platform's appearance ("system") its
// style keeps its own look. The focus ring is focus_ring.h's.

#include <QProxyStyle>

namespace fw {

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

}  // namespace fw
