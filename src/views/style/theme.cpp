/*
 * Switches the whole application between its own light and dark looks and the platform's.
 * applyTheme sets the style first, then the palette, then has the focus rings placed for that
 * style. The platform's style name lives in one static string, filled on the first call that finds
 * a QApplication, so the way back stays open however many themes follow.
 */
#include "views/style/theme.h"

#include "views/style/appearance_style.h"
#include "views/style/focus_ring.h"
#include "views/style/brand.h"
#include "views/style/colors.h"

#include <QApplication>
#include <QColor>
#include <QGuiApplication>
#include <QPalette>
#include <QPointer>
#include <QStyle>
#include <QStyleFactory>

namespace fw {

namespace {

QPalette lightPalette() {
    QPalette p;
    const QColor window(246, 246, 246), base(255, 255, 255), text(30, 30, 30), disabled(150, 150, 150);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, QColor(240, 240, 240));
    p.setColor(QPalette::ToolTipBase, base);
    p.setColor(QPalette::ToolTipText, text);
    // A placeholder is text too: 4.5:1 on the field.
    p.setColor(QPalette::PlaceholderText, readableOn(QColor(128, 128, 128), std::vector{base}, kTextContrastWithRoom));
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, QColor(240, 240, 240));
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, Qt::red);
    p.setColor(QPalette::Light, Qt::white);
    p.setColor(QPalette::Midlight, QColor(227, 227, 227));
    p.setColor(QPalette::Mid, QColor(160, 160, 160));
    p.setColor(QPalette::Dark, QColor(160, 160, 160));
    p.setColor(QPalette::Shadow, QColor(105, 105, 105));
    p.setColor(QPalette::Highlight, brandFill());
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Link, brandGreen().darker(110));
    p.setColor(QPalette::LinkVisited, brandGreen().darker(140));
    // Setting a role without a group writes all groups, so the disabled shades must come after the
    // general ones or be overwritten.
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, disabled);
    p.setColor(QPalette::Disabled, QPalette::Highlight, QColor(190, 190, 190));
    return p;
}

QPalette darkPalette() {
    QPalette p;
    const QColor window(45, 45, 45), base(30, 30, 30), text(235, 235, 235), disabled(120, 120, 120);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, QColor(38, 38, 38));
    p.setColor(QPalette::ToolTipBase, QColor(60, 60, 60));
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, readableOn(QColor(140, 140, 140), std::vector{base}, kTextContrastWithRoom));
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, QColor(58, 58, 58));
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, QColor(255, 100, 100));
    p.setColor(QPalette::Light, QColor(75, 75, 75));
    p.setColor(QPalette::Midlight, QColor(62, 62, 62));
    p.setColor(QPalette::Mid, QColor(40, 40, 40));
    p.setColor(QPalette::Dark, QColor(25, 25, 25));
    p.setColor(QPalette::Shadow, QColor(10, 10, 10));
    p.setColor(QPalette::Highlight, brandFill());
    p.setColor(QPalette::HighlightedText, Qt::white);
    // The factors are percentages of the colour's HSV value: 150 multiplies it by 1.5 and 120 by
    // 1.2, leaving visited links the dimmer ones.
    p.setColor(QPalette::Link, brandGreen().lighter(150));
    p.setColor(QPalette::LinkVisited, brandGreen().lighter(120));
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, disabled);
    p.setColor(QPalette::Disabled, QPalette::Highlight, QColor(80, 80, 80));
    return p;
}

// The style the platform chose, remembered before the first theme replaces it.
QString& platformStyleName() {
    static QString name;
    return name;
}

// The name of the style drawn under ours.
QString baseStyleName(QStyle* style) {
    // Unwrapped, because the look is compared separately and the factory must be given the inner
    // style's name.
    if (auto* ours = qobject_cast<AppearanceStyle*>(style)) return ours->baseStyle()->name();
    return style->name();
}

// The style of that name, under ours with that look; the one in use stays when it is that
// already.
void useStyle(const QString& name, AppearanceStyle::Look look) {
    // Going from light to dark keeps the style, as both are Fusion with Look::ours. On a platform
    // whose own style is Fusion, leaving dark still builds a new one, because the look differs.
    // Case is ignored, as the factory ignores it too.
    if (auto* ours = qobject_cast<AppearanceStyle*>(QApplication::style());
        ours && ours->look() == look && baseStyleName(ours).compare(name, Qt::CaseInsensitive) == 0)
        return;
    // A name the factory does not know gives null, and the style in use stays. setStyle takes
    // ownership and deletes the style before it.
    if (QStyle* base = QStyleFactory::create(name)) QApplication::setStyle(new AppearanceStyle(base, look));
}

}  // namespace

void applyTheme(const std::optional<QString>& theme) {
    // A plain QGuiApplication has no widget style and gets only the palette. Before any
    // application object exists both casts give null and nothing happens.
    auto* widgets = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!widgets && !qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;
    // Read before useStyle: after a first "dark" the name found would be Fusion's and the
    // platform's would be lost.
    if (widgets && platformStyleName().isEmpty()) platformStyleName() = baseStyleName(QApplication::style());

    // "light" and "dark": Fusion with our palettes and our drawing; any other value: the
    // platform's own style, look and palette again (even when that style is Fusion too).
    const bool light = theme && *theme == QLatin1String("light");
    const bool dark = theme && *theme == QLatin1String("dark");
    if (widgets)
        light || dark ? useStyle(QStringLiteral("Fusion"), AppearanceStyle::Look::ours)
                      : useStyle(platformStyleName(), AppearanceStyle::Look::platform);
    // A default-constructed palette sets no roles, so the platform's colours show through again.
    QGuiApplication::setPalette(light ? lightPalette() : dark ? darkPalette() : QPalette());
    if (widgets) showFocusRings();
}

}  // namespace fw
