// The shared button looks: the prominent green button's symbol, the room beside a title,
// the width reserved for alternating titles, and no style symbols on dialog buttons.

#include "views/style/appearance_style.h"
#include "views/icons.h"
#include "views/preview_dialog.h"
#include "views/style/view_style.h"
#include "view_test.h"
#include "views/style/theme.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QImage>
#include <QMessageBox>
#include <QProxyStyle>
#include <QPushButton>
#include <QStyleFactory>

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

// A desktop whose style gives standard buttons symbols, as the GNOME and KDE platform
// themes make Qt's styles do (offscreen, no theme asks for them).
class SymbolsOnStandardButtons : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == SH_DialogButtonBox_ButtonsHaveIcons) return 1;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

TEST_F(ButtonStyleTest, DialogButtonsCarryNoSymbolsOfTheStyle) {
    const QString file = tempPath(QStringLiteral("notes.txt"));
    for (const AppearanceStyle::Look look : {AppearanceStyle::Look::ours, AppearanceStyle::Look::platform}) {
        QApplication::setStyle(new AppearanceStyle(new SymbolsOnStandardButtons(QStyleFactory::create("Fusion")), look));
        PreviewDialog preview(model(), QUrl::fromLocalFile(file));
        QFileDialog files;
        files.setOption(QFileDialog::DontUseNativeDialog);
        QMessageBox question(QMessageBox::Warning, QStringLiteral("Delete"), QStringLiteral("Delete?"),
                             QMessageBox::Cancel);
        for (QWidget* dialog : {static_cast<QWidget*>(&preview), static_cast<QWidget*>(&files),
                                static_cast<QWidget*>(&question)}) {
            const QList<QAbstractButton*> buttons = dialog->findChild<QDialogButtonBox*>()->buttons();
            ASSERT_FALSE(buttons.isEmpty());
            for (const QAbstractButton* button : buttons)
                EXPECT_TRUE(button->icon().isNull())
                    << dialog->metaObject()->className() << " › " << button->text().toStdString();
        }
    }
    applyTheme(std::nullopt);
}

}  // namespace
}  // namespace fw::test
