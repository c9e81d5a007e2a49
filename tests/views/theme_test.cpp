// The appearances: our own palettes for "light" and "dark", the platform's palette and
// style back for anything else.

#include "support/contrast.h"
#include "views/style/brand.h"
#include "views/style/theme.h"

#include <QApplication>
#include <QPalette>
#include <QProxyStyle>
#include <QStyle>

#include <gtest/gtest.h>

namespace fw {
namespace {

// Our selection is the brand's hue in a shade that its white text reads on.
void expectBrandSelection(const QPalette& palette) {
    const QColor highlight = palette.color(QPalette::Highlight);
    EXPECT_EQ(highlight, brandFill());
    EXPECT_NEAR(highlight.hslHue(), brandGreen().hslHue(), 3);
    EXPECT_GE(test::contrastRatio(highlight, palette.color(QPalette::HighlightedText)), 4.5);
}

TEST(Theme, ThemesSetOurPalettesAndAnythingElseGivesThePlatformsBack) {
    // The style drawn under the application's own (which adds focus rings and the like).
    const auto styleName = [] {
        auto* ours = qobject_cast<QProxyStyle*>(QApplication::style());
        return ours ? ours->baseStyle()->name() : QApplication::style()->name();
    };
    const QPalette platform = QGuiApplication::palette();
    const QString platformStyle = styleName();

    applyTheme(QStringLiteral("dark"));
    expectBrandSelection(QGuiApplication::palette());
    EXPECT_LT(QGuiApplication::palette().color(QPalette::Window).lightness(), 128);
    EXPECT_EQ(styleName().toLower(), QStringLiteral("fusion"));

    applyTheme(QStringLiteral("light"));
    expectBrandSelection(QGuiApplication::palette());
    EXPECT_GT(QGuiApplication::palette().color(QPalette::Window).lightness(), 128);

    for (const std::optional<QString>& other :
         {std::optional<QString>(QStringLiteral("Dark")), std::optional<QString>(QStringLiteral("system")),
          std::optional<QString>()}) {
        applyTheme(QStringLiteral("dark"));
        applyTheme(other);
        EXPECT_EQ(QGuiApplication::palette(), platform) << other.value_or("none").toStdString();
        EXPECT_EQ(styleName(), platformStyle);
    }
}

}  // namespace
}  // namespace fw
