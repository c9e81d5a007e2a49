// Switching the appearance while widgets are shown: each text must end in the colour a
// widget built fresh in the new appearance has, and secondary text must stay readable.

#include "platform/settings.h"
#include "views/account_footer.h"
#include "views/style/brand.h"
#include "views/elided_label.h"
#include "views/notice_banner.h"
#include "views/drop_zone.h"
#include "views/result_card.h"
#include "views/send_job_view.h"
#include "views/symbol_label.h"
#include "views/update_banner.h"
#include "views/style/view_style.h"
#include "support/contrast.h"
#include "view_test.h"
#include "views/style/theme.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

namespace fw::test {
namespace {

QLabel* labelWithText(const QWidget* root, const QString& text) {
    for (QLabel* label : root->findChildren<QLabel*>()) {
        auto* elided = qobject_cast<ElidedLabel*>(label);
        if ((elided ? elided->fullText() : label->text()) == text) return label;
    }
    return nullptr;
}

std::string textColor(const QWidget* widget) {
    return widget->palette().color(QPalette::Active, widget->foregroundRole()).name().toStdString();
}

// The representative widgets of a window, built together in one shown window.
struct Widgets {
    std::unique_ptr<QWidget> window;
    QLabel* secondary = nullptr;    // a plain label given the secondary colour
    QLabel* footerName = nullptr;   // the account footer's name (signed in)
    QLabel* footerPlan = nullptr;   // and its plan line (secondary)
    QLabel* noticeText = nullptr;   // the notice banner's text
    QLabel* updateNotes = nullptr;  // the update banner's notes (secondary)
    QLabel* cardDetails = nullptr;  // the result card's size and expiry (secondary)
    QLabel* cardScan = nullptr;     // "Scan to download" (secondary)
    SymbolLabel* cardStatus = nullptr;
    QPushButton* prominent = nullptr;  // "Copy link"
    SymbolLabel* failure = nullptr;    // a failure line in the warning orange
    QLabel* warning = nullptr;         // a plain label in the warning orange
};

class AppearanceSwitchTest : public ViewTest {
protected:
    void TearDown() override {
        applyTheme(std::nullopt);
        ViewTest::TearDown();
    }

    Widgets build() {
        Widgets w;
        w.window = std::make_unique<QWidget>();
        auto* column = new QVBoxLayout(w.window.get());
        w.secondary = makeLabel(QStringLiteral("Other transfers"), TextStyle::caption, w.window.get());
        setSecondary(w.secondary);
        column->addWidget(w.secondary);
        auto* footer = new AccountFooter(model(), w.window.get());
        column->addWidget(footer);
        model().setNotice(QStringLiteral("Extended by 3 days."));
        column->addWidget(new NoticeBanner(model(), *model().notice(), w.window.get()));
        column->addWidget(new UpdateBanner(
            model(), UpdateInfo{QStringLiteral("1.4.0"), std::nullopt, QStringLiteral("Faster uploads.")}, w.window.get()));
        auto* card = new ResultCard(model(), entry(), [] {}, w.window.get());
        column->addWidget(card);
        // For the picture: a cancelled job's dimmed symbol, a drop zone, a disabled
        // prominent button.
        SendJobPtr cancelled = sendJob(QStringLiteral("report.pdf"), 1000);
        cancelled->setState(SendJobState::of(SendJobState::Kind::cancelled));
        column->addWidget(new SendJobView(model(), cancelled, true, w.window.get()));
        column->addWidget(new DropZone(model(), QStringLiteral("paperplane.circle.fill"), QStringLiteral("Drop to get a link"),
                                       QStringLiteral("The link is copied when it's ready"), true, {}, w.window.get()));
        w.failure = new SymbolLabel(QStringLiteral("exclamationmark.triangle.fill"), QStringLiteral("Wrong password."),
                                    w.window.get());
        w.failure->setColor(TextRole::warning);
        column->addWidget(w.failure);
        w.warning = makeLabel(QStringLiteral("Couldn't register the login item."), TextStyle::caption, w.window.get());
        setTextColor(w.warning, TextRole::warning);
        column->addWidget(w.warning);
        auto* disabled = new QPushButton(QStringLiteral("Send"), w.window.get());
        makeProminent(disabled);
        disabled->setEnabled(false);
        column->addWidget(disabled);

        w.footerName = footer->findChild<ElidedLabel*>();
        w.footerPlan = labelWithText(footer, footer->planText());
        w.noticeText = labelWithText(w.window.get(), QStringLiteral("Extended by 3 days."));
        w.updateNotes = labelWithText(w.window.get(), QStringLiteral("Faster uploads."));
        w.cardDetails = labelWithText(card, card->detailsText());
        w.cardScan = labelWithText(card, QStringLiteral("Scan to download"));
        w.cardStatus = card->findChild<SymbolLabel*>();
        w.prominent = card->copyLinkButton();
        w.window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w.window.get()));
        return w;
    }
};

const char* const kThemes[] = {"system", "light", "dark"};

TEST_F(AppearanceSwitchTest, LiveWidgetsTakeTheColoursOfTheNewAppearance) {
    ViewTestAccess::setToken(model(), QStringLiteral("token"));
    for (const char* from : kThemes) {
        for (const char* to : kThemes) {
            if (QByteArray(from) == to) continue;
            const std::string step = std::string(from) + " → " + to;
            applyTheme(QString::fromLatin1(from));
            Widgets live = build();
            ASSERT_TRUE(live.footerName && live.footerPlan && live.noticeText && live.updateNotes && live.cardDetails &&
                        live.cardScan && live.cardStatus)
                << step;
            applyTheme(QString::fromLatin1(to));
            processEvents();
            Widgets fresh = build();

            const QPalette palette = QApplication::palette();
            const QColor window = palette.color(QPalette::Window);
            const QColor secondary = secondaryColor(palette);
            // Each text as a window built in the new appearance has it.
            const std::pair<const char*, std::pair<QWidget*, QWidget*>> texts[] = {
                {"secondary label", {live.secondary, fresh.secondary}},
                {"footer name", {live.footerName, fresh.footerName}},
                {"footer plan", {live.footerPlan, fresh.footerPlan}},
                {"notice text", {live.noticeText, fresh.noticeText}},
                {"update notes", {live.updateNotes, fresh.updateNotes}},
                {"card details", {live.cardDetails, fresh.cardDetails}},
                {"scan caption", {live.cardScan, fresh.cardScan}},
                {"failure line", {labelWithText(live.failure, live.failure->text()),
                                  labelWithText(fresh.failure, fresh.failure->text())}},
                {"warning label", {live.warning, fresh.warning}},
            };
            for (const auto& [what, pair] : texts)
                EXPECT_EQ(textColor(pair.first), textColor(pair.second)) << step << ": " << what;
            const std::string primary = palette.color(QPalette::WindowText).name().toStdString();
            EXPECT_EQ(textColor(live.footerName), primary) << step;
            EXPECT_EQ(textColor(live.noticeText), primary) << step;
            const std::pair<const char*, QWidget*> dimmed[] = {{"secondary label", live.secondary},
                                                               {"footer plan", live.footerPlan},
                                                               {"update notes", live.updateNotes},
                                                               {"card details", live.cardDetails},
                                                               {"scan caption", live.cardScan}};
            for (const auto& [what, widget] : dimmed)
                EXPECT_EQ(textColor(widget), secondary.name().toStdString()) << step << ": " << what;
            // The prominent button keeps its white on green, and its disabled green fades
            // into the new window colour.
            EXPECT_EQ(live.prominent->palette().color(QPalette::Disabled, QPalette::Button),
                      fresh.prominent->palette().color(QPalette::Disabled, QPalette::Button))
                << step;
            EXPECT_EQ(live.prominent->palette().color(QPalette::Active, QPalette::Window), window) << step;

            // And the whole window looks like the fresh one, pixel for pixel (without the
            // focus ring, which only the window with the focus shows).
            fresh.window->resize(live.window->size());
            if (QWidget* focus = QApplication::focusWidget()) focus->clearFocus();
            processEvents();
            const QImage livePicture = live.window->grab().toImage();
            const QImage freshPicture = fresh.window->grab().toImage();
            EXPECT_TRUE(livePicture == freshPicture) << step;
            if (livePicture != freshPicture && qEnvironmentVariableIsSet("FERRYWELL_SCREENSHOT_DIR")) {
                const QString dir = qEnvironmentVariable("FERRYWELL_SCREENSHOT_DIR");
                livePicture.save(dir + QStringLiteral("/switch-%1-%2-live.png").arg(from, to));
                freshPicture.save(dir + QStringLiteral("/switch-%1-%2-fresh.png").arg(from, to));
            }

            // Secondary text stays readable on the window and on the faint fills of cards
            // and banners (at most 5 % of the text colour over the window).
            for (const QColor& background : {window, over(primaryAt(palette, 0.05), window)})
                EXPECT_GE(contrastRatio(secondary, background), 4.5)
                    << step << ": " << secondary.name().toStdString() << " on " << background.name().toStdString();
            // So does the orange of warnings, in the shade of the new appearance.
            if (QByteArray(to) != "system") {
                const QColor orange = live.warning->palette().color(QPalette::WindowText);
                for (const QColor& background : {window, over(primaryAt(palette, 0.05), window)})
                    EXPECT_GE(contrastRatio(orange, background), 4.5)
                        << step << ": " << orange.name().toStdString() << " on " << background.name().toStdString();
            }
        }
    }
}

// A text's shade follows what it says, not its colour's value: a colour given as such is
// shown as it is even when it happens to be the warning orange's, in every appearance and
// after a switch.
TEST_F(AppearanceSwitchTest, AFixedColourIsShownAsGivenWhateverItsValue) {
    const QColor platformOrange = QColor::fromRgb(230, 126, 0);
    applyTheme(QStringLiteral("light"));
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    QLabel* fixed = makeLabel(QStringLiteral("Paused"), TextStyle::body, &window);
    setTextColor(fixed, platformOrange);
    column->addWidget(fixed);
    QLabel* warning = makeLabel(QStringLiteral("Wrong password."), TextStyle::body, &window);
    setTextColor(warning, TextRole::warning);
    column->addWidget(warning);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    for (const char* theme : {"light", "dark", "system"}) {
        SCOPED_TRACE(theme);
        applyTheme(QString::fromLatin1(theme));
        processEvents();
        EXPECT_EQ(textColor(fixed), platformOrange.name().toStdString());
        EXPECT_EQ(textColor(warning), readableTextColor(TextRole::warning, QApplication::palette()).name().toStdString());
    }
}

TEST_F(AppearanceSwitchTest, TheSavedAppearanceIsAppliedForTheFirstWindow) {
    fakes().settings->setValue(QLatin1String(keys::theme), QStringLiteral("dark"));
    applyTheme(model().savedTheme());
    Widgets first = build();
    const QPalette palette = QApplication::palette();
    EXPECT_LT(palette.color(QPalette::Window).lightness(), 80);
    EXPECT_EQ(textColor(first.secondary), secondaryColor(palette).name().toStdString());
    EXPECT_GE(contrastRatio(first.cardDetails->palette().color(QPalette::WindowText), palette.color(QPalette::Window)), 4.5);
}

}  // namespace
}  // namespace fw::test
