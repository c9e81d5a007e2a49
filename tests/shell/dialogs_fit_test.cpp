// The sign-in sheet and the file dialog of "Choose Files…" open inside the work area of
// the screen they open on, "Cancel" in view without scrolling, the staging summary keeps
// its words whole there, and the empty Send screen its parts apart: on every offscreen screen of work_area_screens.json, at the scale
// the run gives (its ctest entries run these cases at 1 and at QT_SCALE_FACTOR=2, where a
// 1280 × 800 screen leaves 640 × 400 for windows).

#include "screens/files_and_folders_dialog.h"
#include "screens/send/send_view.h"
#include "screens/send/staging_panel.h"
#include "views/drop_zone.h"
#include "views/elided_label.h"
#include "views/sign_in_sheet.h"
#include "whole_window_fixture.h"

#include <QCursor>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace fw::test {
namespace {

const char* const kScreenNames[] = {"panel-1024x600", "plain-800x600", "wide-1280x800", "panel-1280x800-at-2x",
                                    "panel-1024x600-at-2x"};

std::string text(const QRect& r) {
    return std::to_string(r.width()) + "×" + std::to_string(r.height()) + " at " + std::to_string(r.x()) + "," +
           std::to_string(r.y());
}

QScreen* screenNamed(const char* name) {
    for (QScreen* screen : QGuiApplication::screens())
        if (screen->name() == QLatin1String(name)) return screen;
    return nullptr;
}

// The screens of this run: at twice the scale, the screens that stand for a scale of 2
// already would be at 4, and are left out.
std::vector<QScreen*> screensOfThisRun() {
    std::vector<QScreen*> screens;
    for (const char* name : kScreenNames) {
        QScreen* screen = screenNamed(name);
        if (screen && !(screen->devicePixelRatio() > 1 && QByteArray(name).endsWith("-at-2x"))) screens.push_back(screen);
    }
    return screens;
}

// Why a button cannot be pressed where it is: outside its window, or outside the work area.
std::optional<std::string> whyOutOfReach(const QWidget* button, const QRect& workArea) {
    if (!button->isVisible()) return "hidden";
    const QRect onScreen(button->mapToGlobal(QPoint(0, 0)), button->size());
    const QWidget* window = button->window();
    const QRect windowArea(window->mapToGlobal(QPoint(0, 0)), window->size());
    if (!windowArea.contains(onScreen)) return "outside its window (" + text(onScreen) + " in " + text(windowArea) + ")";
    if (!workArea.contains(onScreen)) return "outside the work area (" + text(onScreen) + ")";
    return std::nullopt;
}

class DialogsFit : public WholeWindowFixture {
protected:
    void SetUp() override {
        for (const char* name : kScreenNames)
            if (!screenNamed(name)) GTEST_SKIP() << "needs the offscreen screens of work_area_screens.json";
        WholeWindowFixture::SetUp();
    }

    MainWindow& startOn(QScreen* screen) {
        app_.reset();
        QCursor::setPos(screen->availableGeometry().center());
        MainWindow& started = start("light");
        settle([&] { return started.isVisible(); });
        QCoreApplication::processEvents();
        return started;
    }

    static void settleLayouts() {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
        }
    }
};

TEST_F(DialogsFit, TheSignInSheetFitsTheWorkAreaWithCancelInView) {
    for (QScreen* screen : screensOfThisRun()) {
        SCOPED_TRACE(screen->name().toStdString());
        const QRect area = screen->availableGeometry();
        startOn(screen);
        // The tallest state: the code to check, the spinner and "Open Browser Again".
        ViewTestAccess::setSignIn(model(), SignInState::waiting(QStringLiteral("WXYZ-1234"), QStringLiteral("https://x.test/a")));
        SignInSheet* sheet = nullptr;
        ASSERT_TRUE(settle([&] {
            sheet = content().signInSheet();
            return sheet && sheet->isVisible();
        }));
        settleLayouts();
        EXPECT_TRUE(area.contains(sheet->frameGeometry()))
            << "the sheet's frame " << text(sheet->frameGeometry()) << " in " << text(area);
        EXPECT_EQ(whyOutOfReach(sheet->cancelButton(), area), std::nullopt) << "Cancel";
        // Where the screen has room for all of it, nothing scrolls.
        auto* rows = sheet->findChild<QScrollArea*>();
        ASSERT_NE(rows, nullptr);
        if (area.height() >= 600) {
            EXPECT_EQ(rows->verticalScrollBar()->maximum(), 0) << "the rows scroll on a screen with room";
        }
        // Escape still ends it.
        QTest::keyClick(sheet, Qt::Key_Escape);
        EXPECT_TRUE(settle([&] { return !model().signIn() && !content().signInSheet(); }));
    }
}

TEST_F(DialogsFit, TheFileDialogFitsTheWorkAreaWithCancelInView) {
    for (QScreen* screen : screensOfThisRun()) {
        SCOPED_TRACE(screen->name().toStdString());
        const QRect area = screen->availableGeometry();
        MainWindow& window = startOn(screen);
        std::optional<QRect> frame;
        std::optional<std::string> cancelFault = std::string("the dialog never opened");
        auto* poll = new QTimer(&window);
        poll->setInterval(20);
        QObject::connect(poll, &QTimer::timeout, [&, poll] {
            auto* dialog = qobject_cast<FilesAndFoldersDialog*>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible()) return;
            poll->stop();
            poll->deleteLater();
            settleLayouts();
            frame = dialog->frameGeometry();
            QPushButton* cancel = nullptr;
            for (QPushButton* button : dialog->findChildren<QPushButton*>())
                if (button->text() == QLatin1String("Cancel") || button->text() == QLatin1String("&Cancel")) cancel = button;
            cancelFault = cancel ? whyOutOfReach(cancel, area) : std::optional<std::string>("no Cancel");
            dialog->reject();
        });
        poll->start();
        model().chooseFiles(std::nullopt);
        ASSERT_TRUE(frame.has_value());
        EXPECT_TRUE(area.contains(*frame)) << "the dialog's frame " << text(*frame) << " in " << text(area);
        EXPECT_EQ(cancelFault, std::nullopt);
    }
}

// A zipped plan of many files in the window as it opens on the screen: the summary shows
// every word of ours whole (on two lines where one is too short), and shortens only the
// archive's name.
TEST_F(DialogsFit, TheStagingSummaryKeepsItsWordsWhole) {
    for (QScreen* on : screensOfThisRun()) {
        SCOPED_TRACE(on->name().toStdString());
        startOn(on);
        SendPlan plan;
        plan.isZip = true;
        plan.items.resize(16000);
        plan.size = 246;
        plan.name = QStringLiteral("Ferrywell files of the shared project folder.zip");
        ViewTestAccess::setStaged(model(), {QUrl::fromLocalFile(QStringLiteral("/tmp/a")), QUrl::fromLocalFile(QStringLiteral("/tmp/b"))});
        ViewTestAccess::setStagedPlan(model(), plan);
        settleLayouts();
        SendView* send = screen<SendView>();
        ASSERT_NE(send, nullptr);
        ASSERT_NE(send->stagingPanel(), nullptr);
        ElidedLabel* summary = send->stagingPanel()->summaryLabel();
        ASSERT_TRUE(summary->isVisible());
        const LineAroundName line = StagingPanel::summaryLine(plan, false, 2);
        const QString shown = summary->text();
        const QString open = line.before + QChar(0x2068);
        ASSERT_TRUE(shown.startsWith(open)) << "our words cut: " << shown.toStdString() << " at " << summary->width();
        EXPECT_TRUE(shown.endsWith(QChar(0x2069))) << shown.toStdString();
        // Drawn in the label's lines, no line wider than the label.
        EXPECT_LE(summary->heightForWidth(summary->width()), summary->height()) << shown.toStdString();
        ViewTestAccess::setStagedPlan(model(), std::nullopt);
        ViewTestAccess::setStaged(model(), {});
        settleLayouts();
    }
}

// The Send screen with nothing staged: on every screen its symbol, title, words and buttons
// lie apart, each whole in view once scrolled to (a short window scrolls the drop zone
// rather than pressing them into one another).
TEST_F(DialogsFit, TheEmptySendScreenKeepsItsPartsApartAndInView) {
    for (QScreen* on : screensOfThisRun()) {
        SCOPED_TRACE(on->name().toStdString());
        startOn(on);
        model().setTab(AppTab::send);
        settleLayouts();
        SendView* send = screen<SendView>();
        ASSERT_NE(send, nullptr);
        DropZone* zone = send->emptyDropZone();
        ASSERT_TRUE(zone->isVisible());
        std::vector<QWidget*> parts{send->chooseButton(), send->pasteButton()};
        for (QLabel* label : zone->findChildren<QLabel*>())
            if (label->isVisible()) parts.push_back(label);
        ASSERT_EQ(parts.size(), 5u) << "the symbol, the title, the words and two buttons";
        const auto rectInZone = [zone](const QWidget* part) { return QRect(part->mapTo(zone, QPoint(0, 0)), part->size()); };
        for (size_t i = 0; i < parts.size(); ++i) {
            for (size_t j = i + 1; j < parts.size(); ++j) {
                EXPECT_FALSE(rectInZone(parts[i]).intersects(rectInZone(parts[j])))
                    << parts[i]->metaObject()->className() << " " << text(rectInZone(parts[i])) << " over "
                    << parts[j]->metaObject()->className() << " " << text(rectInZone(parts[j]));
            }
        }
        for (auto* label : zone->findChildren<QLabel*>()) {
            if (label->isVisible() && label->wordWrap()) {
                EXPECT_LE(label->heightForWidth(label->width()), label->height())
                    << "every line of " << label->text().toStdString();
            }
        }
        QScrollArea* scroll = nullptr;
        for (QWidget* w = zone->parentWidget(); w && !scroll; w = w->parentWidget()) scroll = qobject_cast<QScrollArea*>(w);
        ASSERT_NE(scroll, nullptr) << "the zone scrolls";
        for (QWidget* part : parts) {
            scroll->ensureWidgetVisible(part, 0, 0);
            QCoreApplication::processEvents();
            // Up and down: a window of 400 px across (800 × 600 at twice the scale) is narrower
            // than the row of buttons, and cuts the zone at its sides.
            const QRect inView(part->mapTo(scroll->viewport(), QPoint(0, 0)), part->size());
            EXPECT_GE(inView.top(), 0) << part->metaObject()->className() << " " << text(inView);
            EXPECT_LE(inView.bottom(), scroll->viewport()->height() - 1)
                << part->metaObject()->className() << " " << text(inView) << " in " << text(scroll->viewport()->rect());
        }
    }
}

}  // namespace
}  // namespace fw::test
