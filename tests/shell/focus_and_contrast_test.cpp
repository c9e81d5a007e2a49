// Focus and readability in the assembled window, in each appearance a start can find saved:
// the focused control shows a ring, the buttons of list rows say which row they act on, and
// texts, fills and borders reach their contrast, measured on the rendered pixels of the live
// widgets.

#include "views/style/appearance_style.h"
#include "platform/settings.h"
#include "screens/settings/about_settings.h"
#include "screens/history/history_row.h"
#include "screens/history/history_view.h"
#include "screens/send/options_form.h"
#include "screens/receive/receive_view.h"
#include "screens/send/send_view.h"
#include "screens/settings/settings_view.h"
#include "screens/send/staged_list.h"
#include "screens/send/staging_panel.h"
#include "screens/receive/transfer_card.h"
#include "shell/application_main.h"
#include "shell/content_view.h"
#include "shell/ferrywell_app.h"
#include "shell/launch_request.h"
#include "shell/main_window.h"
#include "support/contrast.h"
#include "support/model_fixture.h"
#include "support/view_test_access.h"
#include "whole_window_fixture.h"
#include "views/account_footer.h"
#include "views/style/brand.h"
#include "views/style/colors.h"
#include "views/result_card.h"
#include "views/send_job_view.h"
#include "views/sign_in_sheet.h"
#include "views/style/theme.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusFrame>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QStyleFactory>
#include <QStyleOptionButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace fw::test {
namespace {

class FocusAndContrastTest : public WholeWindowFixture {
protected:
    // Stages a real file and waits until the model has judged it (an empty file is
    // refused, and so has no plan).
    QUrl stageAnyFile(const std::string& name, const std::string& bytes = "hello") {
        const QUrl url = fileURL(name, bytes);
        model().stage({url}, std::nullopt);
        EXPECT_TRUE(settle([this] { return !model().planning(); }));
        return url;
    }

    // The Receive screen with a transfer found; an archive's card offers to unzip it.
    TransferMeta showFoundTransfer(const QString& name = QStringLiteral("album.zip")) {
        model().setTab(AppTab::receive);
        TransferMeta meta;
        meta.id = QStringLiteral("t1");
        meta.name = name;
        meta.size = 2000;
        meta.isZip = name.endsWith(QLatin1String(".zip"));
        Access::setLookup(model(), LookupState::found(meta));
        return meta;
    }
};

// Once per appearance a start can find saved.
class AppearanceTest : public FocusAndContrastTest, public ::testing::WithParamInterface<const char*> {};
// Once per appearance of our own palettes (the platform's palette is not ours to measure).
class OurPalettesTest : public AppearanceTest {};

// A widget's place in its window.
QRect inWindow(const QWidget* widget) { return QRect(widget->mapTo(widget->window(), QPoint(0, 0)), widget->size()); }

// What the user sees of a widget and `margin` pixels round it: its window rendered there,
// with whatever is drawn behind it (cards, the window) and over it.
QImage seen(const QWidget* widget, int margin = 0, std::optional<QRect> part = std::nullopt) {
    QRect area = part ? QRect(part->topLeft() + widget->mapTo(widget->window(), QPoint(0, 0)), part->size())
                      : inWindow(widget);
    return widget->window()->grab(area.adjusted(-margin, -margin, margin, margin)).toImage();
}

bool near(QRgb pixel, const QColor& color, int tolerance = 40) {
    return std::abs(qRed(pixel) - color.red()) <= tolerance && std::abs(qGreen(pixel) - color.green()) <= tolerance &&
           std::abs(qBlue(pixel) - color.blue()) <= tolerance;
}

// How thick a ring focusing drew round `edge` (in picture coordinates): across each side,
// along its middle half, the longest run of pixels from 3 inside the edge to 6 outside it
// that took a ring colour when the focus came; the thinnest side's tenth percentile.
int ringThickness(const QImage& before, const QImage& after, const QRect& edge, const std::vector<QColor>& rings) {
    const auto ringColored = [&rings](QRgb pixel) {
        return std::any_of(rings.begin(), rings.end(), [pixel](const QColor& ring) { return near(pixel, ring); });
    };
    const auto runAcross = [&](QPoint start, QPoint step) {
        int best = 0, run = 0;
        for (int i = 0; i < 10; ++i) {
            const QPoint p = start + step * i;
            if (!after.rect().contains(p)) {
                run = 0;
                continue;
            }
            const bool became = ringColored(after.pixel(p)) && !ringColored(before.pixel(p));
            run = became ? run + 1 : 0;
            best = std::max(best, run);
        }
        return best;
    };
    int thinnest = 1000;
    const auto side = [&](int from, int to, const std::function<int(int)>& across) {
        std::vector<int> runs;
        for (int along = from + (to - from) / 4; along <= to - (to - from) / 4; ++along) runs.push_back(across(along));
        std::sort(runs.begin(), runs.end());
        thinnest = std::min(thinnest, runs.empty() ? 0 : runs[runs.size() / 10]);
    };
    side(edge.left(), edge.right(), [&](int x) { return runAcross({x, edge.top() + 3}, {0, -1}); });
    side(edge.left(), edge.right(), [&](int x) { return runAcross({x, edge.bottom() - 3}, {0, 1}); });
    side(edge.top(), edge.bottom(), [&](int y) { return runAcross({edge.left() + 3, y}, {-1, 0}); });
    side(edge.top(), edge.bottom(), [&](int y) { return runAcross({edge.right() - 3, y}, {1, 0}); });
    return thinnest;
}

// Whether focusing plainly showed on the control, in the platform's own drawing: the
// pixels it changed that stand out 3:1 from what they were go round nearly all of `edge`.
bool changeStandsOut(const QImage& before, const QImage& after, const QRect& edge) {
    int standingOut = 0;
    for (int y = 0; y < after.height(); ++y)
        for (int x = 0; x < after.width(); ++x)
            if (before.pixel(x, y) != after.pixel(x, y) &&
                contrastRatio(QColor(before.pixel(x, y)), QColor(after.pixel(x, y))) >= kSymbolContrast)
                ++standingOut;
    return standingOut * 4 >= 2 * (edge.width() + edge.height()) * 3;
}

// Whether our ring is shown round the widget.
bool ringShownOn(const QWidget* widget) {
    for (QWidget* any : QApplication::allWidgets())
        if (auto* frame = qobject_cast<QFocusFrame*>(any); frame && frame->isVisible() && frame->widget() == widget)
            return true;
    return false;
}

// What a focus ring may be drawn in: the window's highlight (our light and dark palettes
// make it the brand colour) or the brand colour.
std::vector<QColor> ringColors(const QWidget* widget) {
    return {widget->window()->palette().color(QPalette::Highlight), brandGreen()};
}

TEST_P(AppearanceTest, TheFocusedControlShowsARingOfAtLeastTwoPixels) {
    start(GetParam());
    struct Control {
        const char* name;
        std::function<void()> reach;
        std::function<QWidget*()> widget;
        // The ring's edge inside the widget; the whole widget when empty.
        std::function<QRect()> edge = [] { return QRect(); };
    };
    const auto empty = [this] {
        model().setTab(AppTab::send);
        model().setStaged({});
    };
    const auto staging = [this] {
        if (model().staged().isEmpty()) stageAnyFile("report.txt");
    };
    const auto form = [this] { return screen<SendView>()->stagingPanel()->optionsForm(); };
    const Control controls[] = {
        {"the sidebar's current tab", empty, [this] { return content().sidebar(); },
         [this] { return content().sidebar()->visualItemRect(content().sidebar()->currentItem()).translated(
                      content().sidebar()->viewport()->pos()); }},
        {"“Choose Files…” (prominent)", empty, [this] { return screen<SendView>()->chooseButton(); }},
        {"“Paste”", empty, [this] { return screen<SendView>()->pasteButton(); }},
        {"“Sign In” (prominent, in the sidebar)", empty,
         [this] { return content().accountFooter()->findChild<QPushButton*>(); }},
        {"“Add…”", staging, [this] { return screen<SendView>()->stagingPanel()->addButton(); }},
        {"the staged list's current row", staging, [this] { return screen<SendView>()->stagingPanel()->stagedList(); },
         [this] { return screen<SendView>()->stagingPanel()->stagedList()->rowRect(0); }},
        {"a staged row's remove button", staging,
         [this] { return screen<SendView>()->stagingPanel()->removeButton(); }},
        {"the Title field", staging, [form] { return form()->titleField(); }},
        {"the Message field", staging, [form] { return form()->messageField(); }},
        {"the expiry picker", staging, [form] { return form()->expiryPicker(); }},
        {"the code field (it draws its own)", [this] { model().setTab(AppTab::receive); },
         [this] { return screen<ReceiveView>()->codeField(); }},
        {"“Unzip after download”", [this] { showFoundTransfer(); },
         [this] { return screen<ReceiveView>()->transferCard()->findChild<QCheckBox*>(); }},
    };
    for (const Control& control : controls) {
        SCOPED_TRACE(control.name);
        control.reach();
        QCoreApplication::processEvents();
        QWidget* widget = control.widget();
        ASSERT_NE(widget, nullptr);
        ASSERT_TRUE(widget->isVisible());
        // Before: the focus on a control far from this one.
        QWidget* signIn = content().accountFooter()->findChild<QPushButton*>();
        QWidget* elsewhere = widget == content().sidebar() ? signIn : content().sidebar();
        elsewhere->setFocus(Qt::TabFocusReason);
        // As a press of Tab does: the platform's style shows the focus it came by keyboard.
        widget->window()->setAttribute(Qt::WA_KeyboardFocusChange);
        QCoreApplication::processEvents();
        const int margin = 8;
        const QRect part = control.edge().isEmpty() ? widget->rect() : control.edge();
        const QImage before = seen(widget, margin, part);
        widget->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        ASSERT_EQ(QApplication::focusWidget(), widget);
        const QImage after = seen(widget, margin, part);
        const QRect edge(QPoint(margin, margin), part.size());
        const int thickness = ringThickness(before, after, edge, ringColors(widget));
        // The platform's look keeps its style's own focus drawing where that shows plainly,
        // alone.
        const bool platformsOwn =
            QByteArray(GetParam()) == "system" && !ringShownOn(widget) && changeStandsOut(before, after, edge);
        EXPECT_TRUE(thickness >= 2 || platformsOwn) << "a ring of " << thickness << " px";
        if (qEnvironmentVariableIsSet("FERRYWELL_SCREENSHOT_DIR") && thickness < 2) {
            const QString dir = qEnvironmentVariable("FERRYWELL_SCREENSHOT_DIR");
            const QString name = QString::fromUtf8(control.name).left(12);
            after.save(dir + QStringLiteral("/focus-%1-%2.png").arg(GetParam(), name));
        }
    }
}

// The ring stands out 3:1 from what lies round the control, in every appearance: the
// selection's shade that white text reads on is too dark for that on a dark window.
TEST_P(AppearanceTest, TheRingStandsOutFromWhatLiesAroundTheControl) {
    start(GetParam());
    stageAnyFile("report.txt");
    QWidget* controls[] = {screen<SendView>()->stagingPanel()->addButton(),
                           screen<SendView>()->stagingPanel()->optionsForm()->titleField(), content().sidebar()};
    for (QWidget* widget : controls) {
        SCOPED_TRACE(widget->metaObject()->className());
        QWidget* signIn = content().accountFooter()->findChild<QPushButton*>();
        (widget == content().sidebar() ? signIn : content().sidebar())->setFocus(Qt::TabFocusReason);
        widget->window()->setAttribute(Qt::WA_KeyboardFocusChange);
        QCoreApplication::processEvents();
        const int margin = 6;
        const QImage before = seen(widget, margin);
        widget->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        const QImage after = seen(widget, margin);
        // Under the platform's look its style may show the focus its own way.
        if (QByteArray(GetParam()) == "system" && !ringShownOn(widget) && widget != content().sidebar()) continue;
        // What focusing changed: the ring, round the control (the sidebar draws it round
        // its current row, inside the list).
        const QColor around = dominantColor(before);
        QColor ring = around;
        for (int y = 0; y < after.height(); ++y)
            for (int x = 0; x < after.width(); ++x)
                if (const QColor pixel = after.pixelColor(x, y);
                    after.pixel(x, y) != before.pixel(x, y) && contrastRatio(pixel, around) > contrastRatio(ring, around))
                    ring = pixel;
        EXPECT_GE(contrastRatio(ring, around), 3.0) << ring.name().toStdString() << " on " << around.name().toStdString();
    }
}

// Switching the appearance (from the Settings picker, which keeps the focus) puts every
// control under a new style; the focused one keeps its ring, in the new highlight.
TEST_F(FocusAndContrastTest, TheRingStaysThroughALiveSwitchOfAppearance) {
    start("light");
    stageAnyFile("report.txt");
    QLineEdit* title = screen<SendView>()->stagingPanel()->optionsForm()->titleField();
    for (const char* theme : {"dark", "system", "light"}) {
        SCOPED_TRACE(theme);
        title->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        applyTheme(QString::fromLatin1(theme));
        QCoreApplication::processEvents();
        ASSERT_EQ(QApplication::focusWidget(), title);
        const int margin = 8;
        const QImage focused = seen(title, margin);
        const bool ring = ringShownOn(title);
        content().sidebar()->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        const QImage unfocused = seen(title, margin);
        const QRect edge(QPoint(margin, margin), title->size());
        // Under the platform's look its style may draw the field's focus itself, plainly.
        if (QByteArray(theme) == "system" && !ring)
            EXPECT_TRUE(changeStandsOut(unfocused, focused, edge));
        else
            EXPECT_GE(ringThickness(unfocused, focused, edge, ringColors(title)), 2);
    }
}

// The fill of a button as the user sees it: the colours that cover a good part of its inside
// (the smoothed edges of the title are each too rare to count).
std::vector<QColor> fillColors(const QImage& picture) {
    const QRect inside = picture.rect().adjusted(3, 3, -3, -3);
    QHash<QRgb, int> counts;
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x) ++counts[picture.pixel(x, y) | 0xff000000u];
    std::vector<QColor> fills;
    const int enough = inside.width() * inside.height() / 50;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() >= enough && contrastRatio(QColor::fromRgb(it.key()), Qt::white) > 1.5)
            fills.push_back(QColor::fromRgb(it.key()));
    return fills;
}

TEST_P(OurPalettesTest, WhiteOnProminentButtonsReadsInEveryState) {
    start(GetParam());
    model().setTab(AppTab::send);
    QCoreApplication::processEvents();
    QPushButton* buttons[] = {screen<SendView>()->chooseButton(), content().accountFooter()->findChild<QPushButton*>()};
    for (QPushButton* button : buttons) {
        ASSERT_NE(button, nullptr);
        for (const char* state : {"at rest", "under the pointer", "pressed"}) {
            SCOPED_TRACE(button->text().toStdString() + ", " + state);
            if (QByteArray(state) == "under the pointer") QTest::mouseMove(button, button->rect().center());
            if (QByteArray(state) == "pressed") button->setDown(true);
            QCoreApplication::processEvents();
            const QImage picture = seen(button);
            button->setDown(false);
            QTest::mouseMove(&window(), QPoint(1, 1));
            const std::vector<QColor> fills = fillColors(picture);
            ASSERT_FALSE(fills.empty());
            // The lightest part of the fill is where the title reads worst.
            const QColor lightest = *std::max_element(fills.begin(), fills.end(), [](const QColor& a, const QColor& b) {
                return relativeLuminance(a) < relativeLuminance(b);
            });
            EXPECT_GE(contrastRatio(Qt::white, lightest), 4.5) << "white on " << lightest.name().toStdString();
            const QColor ink = strongestAgainst(picture, lightest, picture.rect().adjusted(3, 3, -3, -3));
            EXPECT_GE(std::min({ink.red(), ink.green(), ink.blue()}), 245) << "the title is white";
        }
    }
}

// The label of a message shown in orange, found by its text.
QLabel* labelShowing(const QWidget* root, const QString& text) {
    for (QLabel* label : root->findChildren<QLabel*>())
        if (label->text() == text && label->isVisible()) return label;
    return nullptr;
}

TEST_P(OurPalettesTest, OrangeMessagesReachFourAndAHalfToOne) {
    start(GetParam());
    struct Message {
        const char* text;
        std::function<QWidget*()> show;  // shows it; returns where it is
    };
    const Message messages[] = {
        {"zero.bin is empty.",
         [this]() -> QWidget* {
             model().setTab(AppTab::send);
             stageAnyFile("zero.bin", "");
             return content().screen();
         }},
        {"Wrong password.",
         [this]() -> QWidget* {
             const TransferMeta meta = showFoundTransfer(QStringLiteral("secret.pdf"));
             auto job = std::make_shared<DownloadJob>(meta.id, meta.name, meta.size);
             job->setState(DownloadJobState::failed(QStringLiteral("Wrong password.")));
             Access::setDownload(model(), job);
             return content().screen();
         }},
        {"Sign-in was denied in the browser.",
         [this]() -> QWidget* {
             Access::setSignIn(model(), SignInState::failed(QStringLiteral("Sign-in was denied in the browser.")));
             settle([this] { return content().signInSheet() && content().signInSheet()->isVisible(); });
             return content().signInSheet();
         }},
    };
    for (const Message& message : messages) {
        SCOPED_TRACE(message.text);
        QWidget* where = message.show();
        ASSERT_NE(where, nullptr);
        QCoreApplication::processEvents();
        QLabel* label = labelShowing(where, QString::fromUtf8(message.text));
        ASSERT_NE(label, nullptr);
        const QImage picture = seen(label);
        const QColor background = dominantColor(picture);
        const QColor ink = strongestAgainst(picture, background);
        EXPECT_GE(contrastRatio(ink, background), 4.5)
            << ink.name().toStdString() << " on " << background.name().toStdString();
        // Still an orange: red above green above blue.
        EXPECT_TRUE(ink.red() > ink.green() && ink.green() > ink.blue()) << ink.name().toStdString();
    }
}

// A label of the root showing this text.
QLabel* visibleLabel(const QWidget* root, const QString& text) {
    for (QLabel* label : root->findChildren<QLabel*>())
        if (label->text() == text && label->isVisible()) return label;
    return nullptr;
}

// Texts in the brand colour, each on the surface it is drawn on, keep their contrast in
// the appearance a start finds and after a live switch to the other one.
TEST_P(OurPalettesTest, BrandColouredTextsReadBeforeAndAfterALiveSwitch) {
    const HistoryEntry entry = historyEntry(QStringLiteral("notes"), QStringLiteral("notes.txt"), 86'400);
    Access::setHistory(model(), {entry});
    start(GetParam());
    const QString code = QStringLiteral("123 456");
    struct Text {
        const char* name;
        double needed;  // 3:1 for large text, 4.5:1 for the rest
        std::function<QWidget*()> show;
    };
    const Text texts[] = {
        {"the About tab's link", 4.5,
         [this]() -> QWidget* {
             app_->showSettingsWindow();
             auto* settings = qobject_cast<SettingsView*>(app_->settingsWindow());
             if (!settings) return nullptr;
             for (int i = 0; i < settings->tabs()->count() && !settings->about()->isVisible(); ++i)
                 settings->tabs()->setCurrentIndex(i);
             return settings->about()->link(QStringLiteral("Terms"));
         }},
        {"the result card's code (large)", 3.0,
         [this, &entry, &code]() -> QWidget* {
             app_->settingsWindow()->hide();
             SendPlan plan;
             plan.items.push_back(SendItem{});
             plan.name = entry.name;
             plan.size = entry.size;
             auto job = std::make_shared<SendJob>(plan, SendOptions{}, SendJob::Origin::window);
             job->setState(SendJobState::done(entry));
             model().setTab(AppTab::send);
             Access::setJobs(model(), {job});
             Access::setFocusedJobID(model(), job->id);
             QCoreApplication::processEvents();
             SendJobView* focused = screen<SendView>()->focusedJobView();
             return focused && focused->resultCard() ? visibleLabel(focused->resultCard(), code) : nullptr;
         }},
        {"the tray panel's code", 4.5,
         [this, &code]() -> QWidget* {
             app_->togglePanel(QRect());
             QCoreApplication::processEvents();
             return app_->panel() ? visibleLabel(app_->panel(), code) : nullptr;
         }},
        {"History's code", 4.5,
         [this, &code]() -> QWidget* {
             if (app_->panel()) app_->panel()->hide();
             model().setTab(AppTab::history);
             QCoreApplication::processEvents();
             const std::vector<HistoryRow*> rows = screen<HistoryView>()->localRows();
             return rows.empty() ? nullptr : visibleLabel(rows.front(), code);
         }},
    };
    const QString first = QString::fromLatin1(GetParam());
    const QString other = first == QLatin1String("light") ? QStringLiteral("dark") : QStringLiteral("light");
    for (const Text& text : texts) {
        SCOPED_TRACE(text.name);
        QWidget* shown = text.show();
        ASSERT_NE(shown, nullptr);
        QPointer<QWidget> alive = shown;
        for (const QString& theme : {first, other, first}) {
            SCOPED_TRACE(theme.toStdString());
            applyTheme(theme);
            QCoreApplication::processEvents();
            ASSERT_TRUE(alive && alive->isVisible()) << "the widget lives through the switch";
            const QImage picture = seen(alive);
            const QColor surface = dominantColor(picture);
            const QColor ink = strongestAgainst(picture, surface);
            EXPECT_GE(contrastRatio(ink, surface), text.needed)
                << ink.name().toStdString() << " on " << surface.name().toStdString();
            // Still the brand's green.
            EXPECT_TRUE(ink.green() > ink.red() && ink.green() > ink.blue()) << ink.name().toStdString();
        }
    }
}

// The red of an expired link in History reads in the appearance a start finds and after a
// live switch to the other one.
TEST_P(OurPalettesTest, AnExpiredLinkReadsBeforeAndAfterALiveSwitch) {
    const HistoryEntry entry = historyEntry(QStringLiteral("gone"), QStringLiteral("gone.txt"), -60);
    Access::setHistory(model(), {entry});
    start(GetParam());
    model().setTab(AppTab::history);
    QCoreApplication::processEvents();
    const std::vector<HistoryRow*> rows = screen<HistoryView>()->localRows();
    ASSERT_FALSE(rows.empty());
    QPointer<QWidget> subtitle = visibleLabel(rows.front(), QStringLiteral("10 bytes · expired"));
    ASSERT_TRUE(subtitle);
    const QString first = QString::fromLatin1(GetParam());
    const QString other = first == QLatin1String("light") ? QStringLiteral("dark") : QStringLiteral("light");
    for (const QString& theme : {first, other, first}) {
        SCOPED_TRACE(theme.toStdString());
        applyTheme(theme);
        QCoreApplication::processEvents();
        ASSERT_TRUE(subtitle && subtitle->isVisible());
        const QImage picture = seen(subtitle);
        const QColor surface = dominantColor(picture);
        const QColor ink = strongestAgainst(picture, surface);
        EXPECT_GE(contrastRatio(ink, surface), 4.5) << ink.name().toStdString() << " on " << surface.name().toStdString();
        EXPECT_TRUE(ink.red() > ink.green() && ink.red() > ink.blue()) << "still red: " << ink.name().toStdString();
    }
}

TEST_P(OurPalettesTest, AnUncheckedBoxHasABorderOfThreeToOne) {
    addSignedInAccount();  // "Send to my devices" is for signed-in users
    start(GetParam());
    const std::pair<const char*, std::function<QCheckBox*()>> boxes[] = {
        {"“Send to my devices”",
         [this] {
             model().setTab(AppTab::send);
             stageAnyFile("report.txt");
             return screen<SendView>()->stagingPanel()->optionsForm()->toSelfToggle();
         }},
        {"“Unzip after download”",
         [this] {
             showFoundTransfer();
             return screen<ReceiveView>()->transferCard()->findChild<QCheckBox*>();
         }},
    };
    for (const auto& [name, reach] : boxes) {
        SCOPED_TRACE(name);
        QCheckBox* box = reach();
        ASSERT_NE(box, nullptr);
        ASSERT_TRUE(box->isEnabled());
        box->setChecked(false);
        QCoreApplication::processEvents();
        QStyleOptionButton option;
        option.initFrom(box);
        option.text = box->text();
        const QRect indicator = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
        const int margin = 3;
        const QImage picture = seen(box, margin);
        const QColor background = dominantColor(picture);
        // Along each side of the box, the line that stands out most from the background.
        const QRect edge = indicator.translated(margin, margin);
        double weakest = 100;
        const QRect sides[] = {
            QRect(edge.left() + 3, edge.top() - 1, edge.width() - 6, 3),
            QRect(edge.left() + 3, edge.bottom() - 1, edge.width() - 6, 3),
            QRect(edge.left() - 1, edge.top() + 3, 3, edge.height() - 6),
            QRect(edge.right() - 1, edge.top() + 3, 3, edge.height() - 6),
        };
        for (const QRect& side : sides)
            weakest = std::min(weakest, contrastRatio(strongestAgainst(picture, background, side), background));
        EXPECT_GE(weakest, 3.0) << "on " << background.name().toStdString();
    }
}

// The empty columns between a button's symbol and its title: ink is what stands out from
// its row of the fill (a fill may shade from top to bottom).
int symbolGap(const QImage& picture) {
    const QRect inside = picture.rect().adjusted(3, 3, -3, -3);
    std::vector<QColor> rowFills;
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        rowFills.push_back(dominantColor(picture, QRect(inside.left(), y, inside.width(), 1)));
    std::vector<bool> ink;
    for (int x = inside.left(); x <= inside.right(); ++x) {
        bool any = false;
        for (int y = inside.top(); y <= inside.bottom() && !any; ++y)
            any = contrastRatio(QColor::fromRgb(picture.pixel(x, y)), rowFills[y - inside.top()]) > 1.25;
        ink.push_back(any);
    }
    size_t x = 0;
    while (x < ink.size() && !ink[x]) ++x;  // the room before the symbol
    while (x < ink.size() && ink[x]) ++x;   // the symbol
    int gap = 0;
    for (; x < ink.size() && !ink[x]; ++x) ++gap;
    return x < ink.size() ? gap : -1;
}

// (Under "System" the platform's style draws the button's label its own way.)
TEST_P(OurPalettesTest, SymbolsOnButtonsKeepTheUsualGapBeforeTheTitle) {
    start(GetParam());
    const std::pair<std::function<void()>, std::function<std::vector<QPushButton*>()>> faces[] = {
        {[this] { model().setTab(AppTab::send); },
         [this] { return std::vector{screen<SendView>()->chooseButton(), screen<SendView>()->pasteButton()}; }},
        {[this] { stageAnyFile("report.txt"); },
         [this] { return std::vector{screen<SendView>()->stagingPanel()->addButton()}; }},
    };
    for (const auto& [reach, buttons] : faces) {
        reach();
        QCoreApplication::processEvents();
        for (QPushButton* button : buttons()) {
            ASSERT_NE(button, nullptr);
            SCOPED_TRACE(button->text().toStdString());
            const int gap = symbolGap(seen(button));
            EXPECT_GE(gap, 4);
            EXPECT_LE(gap, 8);
        }
    }
}

// In a right-to-left layout the symbol sits at the right and the title against it, as far
// from it as in a left-to-right one.
TEST_F(FocusAndContrastTest, ARightToLeftButtonKeepsItsTitleBesideItsSymbol) {
    start("light");
    model().setTab(AppTab::send);
    QCoreApplication::processEvents();
    QPushButton* paste = screen<SendView>()->pasteButton();
    ASSERT_NE(paste, nullptr);
    // Its twin with room beside the title.
    QPushButton button(paste->text());
    button.setIcon(paste->icon());
    button.setIconSize(paste->iconSize());
    button.setFixedSize(paste->sizeHint() + QSize(120, 0));
    button.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&button));
    const int leftToRight = symbolGap(button.grab().toImage());
    // A right-to-left interface (a picture painted, like the screen, in that direction).
    QApplication::setLayoutDirection(Qt::RightToLeft);
    QCoreApplication::processEvents();
    // Read from the right: the room, the symbol, the gap, the title.
    const int rightToLeft = symbolGap(button.grab().toImage().mirrored(true, false));
    QApplication::setLayoutDirection(Qt::LeftToRight);
    // (The glyphs' own side bearings differ by a pixel or two at either end of the title.)
    for (int gap : {leftToRight, rightToLeft}) {
        EXPECT_GE(gap, 4);
        EXPECT_LE(gap, 8);
    }
}

// At 1.5 device pixels per pixel each side of a check box's border is as thick as the others.
TEST_P(OurPalettesTest, ACheckBoxBorderIsEvenAtOneAndAHalfTimes) {
    start(GetParam());
    model().setTab(AppTab::receive);
    const TransferMeta meta = showFoundTransfer();
    QCoreApplication::processEvents();
    auto* box = screen<ReceiveView>()->transferCard()->findChild<QCheckBox*>();
    ASSERT_NE(box, nullptr);
    box->setChecked(false);
    const qreal ratio = 1.5;
    QPixmap pixmap(box->size() * ratio);
    pixmap.setDevicePixelRatio(ratio);
    const QPalette palette = box->palette();
    pixmap.fill(palette.color(QPalette::Window));
    box->render(&pixmap);
    const QImage picture = pixmap.toImage();
    QStyleOptionButton option;
    option.initFrom(box);
    const QRect logical = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
    const QRect edge(QPoint(qRound(logical.left() * ratio), qRound(logical.top() * ratio)),
                     QSize(qRound(logical.width() * ratio), qRound(logical.height() * ratio)));
    const QColor border = mixColors(palette.color(QPalette::WindowText), palette.color(QPalette::Window), 0.66);
    // Across each side's middle, the pixels of the border's colour from 3 outside to 4 inside.
    const auto across = [&](QPoint start, QPoint step) {
        int count = 0;
        for (int i = -3; i < 4; ++i)
            if (const QPoint p = start + step * i; picture.rect().contains(p) && near(picture.pixel(p), border, 12)) ++count;
        return count;
    };
    const QPoint middle = edge.center();
    const int sides[] = {across({middle.x(), edge.top()}, {0, 1}), across({middle.x(), edge.bottom()}, {0, -1}),
                         across({edge.left(), middle.y()}, {1, 0}), across({edge.right(), middle.y()}, {-1, 0})};
    EXPECT_GE(sides[0], 1);
    for (int side : sides) EXPECT_EQ(side, sides[0]) << "top, bottom, left, right: " << sides[0] << " " << sides[1]
                                                     << " " << sides[2] << " " << sides[3];
}

// Under "System" the platform's style draws the controls as it does alone: a prominent
// button with a symbol, a check box; where its own sign of the focus is faint, our ring
// shows it.
TEST_F(FocusAndContrastTest, UnderSystemThePlatformStyleDrawsItsOwnControls) {
    start("system");
    auto* ours = qobject_cast<AppearanceStyle*>(QApplication::style());
    ASSERT_NE(ours, nullptr);
    std::unique_ptr<QStyle> alone(QStyleFactory::create(ours->baseStyle()->name()));
    ASSERT_NE(alone, nullptr);
    const std::pair<const char*, std::function<QWidget*()>> controls[] = {
        {"“Choose Files…” (prominent, with a symbol)",
         [this] {
             model().setTab(AppTab::send);
             QCoreApplication::processEvents();
             return screen<SendView>()->chooseButton();
         }},
        {"“Unzip after download”",
         [this] {
             showFoundTransfer();
             QCoreApplication::processEvents();
             return screen<ReceiveView>()->transferCard()->findChild<QCheckBox*>();
         }},
    };
    for (const auto& [name, reach] : controls) {
        SCOPED_TRACE(name);
        QWidget* widget = reach();
        ASSERT_NE(widget, nullptr);
        const QImage drawn = widget->grab().toImage();
        widget->setStyle(alone.get());
        const QImage byTheBaseStyle = widget->grab().toImage();
        widget->setStyle(nullptr);
        EXPECT_TRUE(drawn == byTheBaseStyle);

        // Focused by keyboard, the style's own sign of it is a faint line (its highlight
        // on the brand fill, round a check box's title): our ring goes round it.
        widget->window()->setAttribute(Qt::WA_KeyboardFocusChange);
        widget->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        EXPECT_TRUE(ringShownOn(widget));
    }
}

std::string themeName(const ::testing::TestParamInfo<const char*>& info) { return info.param; }
INSTANTIATE_TEST_SUITE_P(SavedAppearances, AppearanceTest, ::testing::Values("light", "dark", "system"), themeName);
INSTANTIATE_TEST_SUITE_P(SavedAppearances, OurPalettesTest, ::testing::Values("light", "dark"), themeName);

// A screen reader moving through a list hears which row each button belongs to; the tooltip
// stays the button's plain action.
TEST_F(FocusAndContrastTest, RowButtonsSayWhichRowTheyActOn) {
    const auto accessible = [](QWidget* widget) {
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
        return face ? face->text(QAccessible::Name) + QStringLiteral(" ") + face->text(QAccessible::Description)
                    : QString();
    };
    {
        HistoryEntry first, second;
        for (auto [entry, id] : {std::pair{&first, "notes"}, std::pair{&second, "photo"}}) {
            entry->id = QString::fromLatin1(id);
            entry->code = QStringLiteral("123456");
            entry->url = QStringLiteral("https://x.test/d/") + entry->id;
            entry->name = entry->id + QStringLiteral(".txt");
            entry->size = 10;
            entry->expiresAt = static_cast<double>(clock().now().toMSecsSinceEpoch()) + 86'400'000.0;
        }
        Access::setHistory(model(), {first, second});
    }
    start("light");

    // The staged rows read their names, and the remove button names the row it stands on.
    model().stage({fileURL("first.txt", "a"), fileURL("second.txt", "b")}, std::nullopt);
    ASSERT_TRUE(settle([this] { return !model().planning(); }));
    StagingPanel* panel = screen<SendView>()->stagingPanel();
    ASSERT_EQ(panel->rowCount(), 2u);
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(panel->stagedList());
    ASSERT_NE(list, nullptr);
    QStringList rowNames;
    for (int i = 0; i < list->childCount(); ++i)
        if (list->child(i)->role() == QAccessible::ListItem) rowNames << list->child(i)->text(QAccessible::Name);
    EXPECT_EQ(rowNames, QStringList({"first.txt", "second.txt"}));
    const QString removeFirst = accessible(panel->removeButton());
    panel->stagedList()->setCurrentIndex(panel->stagedList()->model()->index(1, 0));
    const QString removeSecond = accessible(panel->removeButton());
    EXPECT_TRUE(removeFirst.contains("first.txt")) << removeFirst.toStdString();
    EXPECT_TRUE(removeSecond.contains("second.txt")) << removeSecond.toStdString();
    EXPECT_TRUE(removeFirst.contains("Remove")) << removeFirst.toStdString();
    EXPECT_EQ(panel->removeButton()->toolTip(), "Remove");

    // The History rows' three buttons.
    model().setTab(AppTab::history);
    QCoreApplication::processEvents();
    const std::vector<HistoryRow*> rows = screen<HistoryView>()->localRows();
    ASSERT_EQ(rows.size(), 2u);
    const std::tuple<const char*, const char*, QToolButton* (HistoryRow::*)() const> buttons[] = {
        {"Copy link", "Copy link", &HistoryRow::linkButton},
        {"QR code", "QR code", &HistoryRow::qrButton},
        {"Actions", "Actions", &HistoryRow::menuButton},
    };
    for (const auto& [action, tooltip, button] : buttons) {
        SCOPED_TRACE(action);
        QStringList names;
        for (HistoryRow* row : rows) {
            const QString name = accessible((row->*button)());
            EXPECT_TRUE(name.contains(row->values().name)) << name.toStdString();
            EXPECT_TRUE(name.contains(QString::fromLatin1(action))) << name.toStdString();
            EXPECT_EQ((row->*button)()->toolTip(), tooltip);
            names << name;
        }
        EXPECT_NE(names[0].toStdString(), names[1].toStdString());
    }
}

}  // namespace
}  // namespace fw::test
