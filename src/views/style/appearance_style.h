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

    // Room between a push button's symbol and its title, about what desktop toolkits leave
    // (Qt's 4 leaves a symbol drawn to its edges touching the first letter).
    static constexpr int kSymbolGap = 6;

private:
    Look look_;
};

}  // namespace fw
