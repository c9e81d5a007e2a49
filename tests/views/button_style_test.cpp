// The shared button looks: the prominent green button's symbol, the room beside a title
// and the width reserved for alternating titles.

#include "views/icons.h"
#include "views/style/view_style.h"
#include "view_test.h"
#include "views/style/theme.h"

#include <QImage>
#include <QPushButton>

namespace fw::test {
namespace {

using ButtonStyleTest = ViewTest;

TEST_F(ButtonStyleTest, AProminentButtonDrawsItsSymbolWhiteLikeItsTitle) {
    for (const char* theme : {"light", "dark", "system"}) {
        applyTheme(QString::fromLatin1(theme));
        // The symbol as the screens give it: in the palette's text colour.
        QPushButton button(symbolIcon(QStringLiteral("folder")), QStringLiteral("Choose Files…"));
        makeProminent(&button);
        EXPECT_EQ(button.palette().color(QPalette::ButtonText), QColor(Qt::white)) << theme;
        const QImage symbol = button.icon().pixmap(QSize(16, 16)).toImage();
        int drawn = 0;
        for (int y = 0; y < symbol.height(); ++y)
            for (int x = 0; x < symbol.width(); ++x) {
                const QColor pixel = symbol.pixelColor(x, y);
                if (pixel.alpha() < 200) continue;
                ++drawn;
                EXPECT_GE(std::min({pixel.red(), pixel.green(), pixel.blue()}), 250) << theme << " at " << x << "," << y;
            }
        EXPECT_GT(drawn, 0) << theme;
    }
    applyTheme(std::nullopt);
}

TEST_F(ButtonStyleTest, PaddedButtonsHaveRoomBesideLongAndShortTitles) {
    for (const char* title : {"Show in Folder", "Open Ferrywell", "Open", "Receive…"}) {
        QPushButton button(QString::fromUtf8(title));
        padSides(&button);
        // Never narrower than the platform makes it, and 14 either side of the title.
        EXPECT_GE(button.minimumWidth(), button.sizeHint().width()) << title;
        EXPECT_GE(button.minimumWidth() - button.fontMetrics().horizontalAdvance(button.text()), 28) << title;
    }
}

TEST_F(ButtonStyleTest, ReservedWidthFitsEveryTitle) {
    QPushButton button(QStringLiteral("Copied"));
    reserveWidthFor(&button, {QStringLiteral("Copy link"), QStringLiteral("Copied")});
    EXPECT_EQ(button.text(), QStringLiteral("Copied"));
    const int reserved = button.minimumWidth();
    button.setText(QStringLiteral("Copy link"));
    EXPECT_GE(reserved, button.sizeHint().width());
}

}  // namespace
}  // namespace fw::test
