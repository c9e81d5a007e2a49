// The Send screen's staging panel in the assembled window: every control inside the window
// at every size from the smallest up, whatever the staged names; the field being typed in
// kept in view; the wheel scrolling the panel rather than changing a picker it passes over;
// and Return after a mouse click on a button doing nothing but what Send does.

#include "qt_printers.h"
#include "screens/send/options_form.h"
#include "screens/send/send_view.h"
#include "screens/send/staged_list.h"
#include "screens/send/staged_row_delegate.h"
#include "screens/send/staging_panel.h"
#include "views/drop_zone.h"
#include "views/elided_label.h"
#include "views/symbol_label.h"
#include "whole_window_fixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSpontaneKeyEvent>
#include <QTextBlock>
#include <QToolButton>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace fw::test {
namespace {

QString sizeText(const QSize& size) { return QStringLiteral("%1 × %2").arg(size.width()).arg(size.height()); }

// A name of exactly `length` characters, its start and end told apart from its middle.
std::string longName(size_t length, const std::string& extension) {
    const std::string head = "Quarterly report ";
    const std::string tail = " final" + extension;
    return head + std::string(length - head.size() - tail.size(), 'x') + tail;
}

// The focused widget, for a message.
std::string describeFocus() {
    const QWidget* focus = QApplication::focusWidget();
    if (!focus) return "(none)";
    std::string text = focus->metaObject()->className();
    if (const auto* button = qobject_cast<const QAbstractButton*>(focus)) text += " " + button->text().toStdString();
    return text;
}

// A rectangle of a widget in another's coordinates.
QRect rectIn(const QWidget* widget, const QWidget* in) { return {widget->mapTo(in, QPoint(0, 0)), widget->size()}; }

class SendScreenFitTest : public WholeWindowFixture {
protected:
    StagingPanel& panel() { return *screen<SendView>()->stagingPanel(); }
    // An item under the test's folder of files to send, whether or not it is there.
    QUrl folder(const QString& name) {
        return QUrl::fromLocalFile(QString::fromStdString((root() / "files").string()) + QLatin1Char('/') + name);
    }

    // Shows the window at this size; false when the window would not take it.
    bool showAt(const QSize& size) {
        window().resize(size);
        const bool taken = settle([&] { return window().size() == size; });
        QCoreApplication::processEvents();
        return taken;
    }

    // A new staging of these items, once its plan is built (or has failed).
    void restage(const QList<QUrl>& urls) {
        model().setFocusedJobID(std::nullopt);
        model().setStaged({});
        model().stage(urls, std::nullopt);
        ASSERT_TRUE(settle([this] { return !model().planning() && screen<SendView>()->face() == SendView::Face::staging; }));
        QCoreApplication::processEvents();
    }

    // A turn of the wheel as the window system gives one: to the window, which hands it to
    // the widget under the pointer and on to its parents while they ignore it.
    static void turnWheel(QWidget* over, int notches) {
        QWidget* window = over->window();
        const QPoint centre = over->rect().center();
        QWheelEvent event(over->mapTo(window, centre), over->mapToGlobal(centre), QPoint(), QPoint(0, 120 * notches),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QSpontaneKeyEvent::setSpontaneous(&event);
        QApplication::instance()->notify(window->windowHandle(), &event);
        QCoreApplication::processEvents();
    }

    // The controls of the scrolling part of the panel, by name.
    std::vector<std::pair<QString, QWidget*>> scrollingControls() {
        StagingPanel& p = panel();
        OptionsForm* form = p.optionsForm();
        std::vector<std::pair<QString, QWidget*>> controls{
            {"summary", p.summaryLabel()},
            {"Add…", p.addButton()},
            {"Clear", p.clearButton()},
            {"Drop more here", p.dropZone()},
            {"Expires after", form->expiryPicker()},
            {"Download limit", form->downloadLimitPicker()},
            {"Password", form->passwordField()},
            {"Title", form->titleField()},
            {"Message", form->messageField()},
            {"Send to my devices", form->toSelfToggle()},
            {"caption", form->toSelfCaption()},
        };
        controls.emplace_back(QStringLiteral("staged rows"), p.stagedList());
        controls.emplace_back(QStringLiteral("Remove"), p.removeButton());
        return controls;
    }
};

// Within its width, shortened in the middle when the whole text does not fit.
void expectShortenedInTheMiddle(const QString& shown, const QString& full, const QFont& font, int width,
                                const QString& what) {
    SCOPED_TRACE(what.toStdString());
    const QFontMetricsF metrics(font);
    EXPECT_FALSE(shown.contains(QLatin1Char('\n'))) << "one line";
    EXPECT_LE(metrics.horizontalAdvance(shown), width) << shown.toStdString();
    if (metrics.horizontalAdvance(full) <= width) {
        EXPECT_EQ(shown.toStdString(), full.toStdString());
        return;
    }
    EXPECT_TRUE(shown.contains(QStringLiteral("…"))) << shown.toStdString();
    EXPECT_TRUE(shown.startsWith(full.left(3))) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(full.right(3))) << shown.toStdString();
}

// In its lines (one, or the summary's two), as wide as its place; when the whole text does
// not fit, the name inside it is shortened and the words and numbers around it stay whole.
void expectInItsLinesWithTheNameShortened(const ElidedLabel* label, const QString& full, const QString& what) {
    SCOPED_TRACE(what.toStdString());
    const QString shown = label->text();
    EXPECT_FALSE(label->wordWrap() || shown.contains(QLatin1Char('\n'))) << "no line break of its own";
    if (label->maximumLines() > 1) {
        EXPECT_LE(label->heightForWidth(label->width()), label->height()) << shown.toStdString();
    } else {
        EXPECT_LE(QFontMetricsF(label->font()).horizontalAdvance(shown), label->contentsRect().width())
            << shown.toStdString();
    }
    if (shown == full) return;
    EXPECT_TRUE(shown.contains(QStringLiteral("…"))) << shown.toStdString();
    const qsizetype nameStart = full.indexOf(QChar(0x2068)), nameEnd = full.lastIndexOf(QChar(0x2069));
    ASSERT_GE(nameStart, 0) << "only a name is shortened";
    EXPECT_TRUE(shown.startsWith(full.left(nameStart + 1))) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(full.mid(nameEnd))) << shown.toStdString();
}

TEST_F(SendScreenFitTest, EveryControlOfTheStagingPanelFitsTheWindowAtEverySize) {
    start();
    const QString cjk = QString(200, QChar(0x5831));  // 報 × 200: longer than a file name may be on disk
    const struct Staging {
        const char* name;
        std::function<QList<QUrl>()> urls;
        bool sendTried = false;  // Send pressed, and refused with its reason
    } stagings[] = {
        {"an ordinary name", [&] { return QList<QUrl>{fileURL("report.txt", "hello")}; }},
        {"a 200-character name", [&] { return QList<QUrl>{fileURL(longName(200, ".pdf"), "hello")}; }},
        {"200 CJK characters", [&] { return QList<QUrl>{folder(cjk)}; }},
        {"a folder and two files",
         [&] {
             fileURL("Holiday photos/IMG_0001.jpg", "1");
             fileURL("Holiday photos/IMG_0002.jpg", "2");
             return QList<QUrl>{folder(QStringLiteral("Holiday photos")), fileURL("Quarterly report.pdf", "q"), fileURL("notes.txt", "n")};
         }},
        {"several items, one of them a folder of a 200-character name",
         [&] {
             fileURL(longName(200, "") + "/IMG_0001.jpg", "1");
             return QList<QUrl>{fileURL("notes.txt", "n"), folder(QString::fromStdString(longName(200, ""))), fileURL("b.txt", "b")};
         }},
        {"a file over the size limit, of a 200-character name",
         [&] {
             const QUrl url = fileURL(longName(200, ".iso"), "x");
             std::filesystem::resize_file(url.toLocalFile().toStdString(), 600'000'000);  // sparse
             return QList<QUrl>{url};
         },
         true},
    };
    const QSize sizes[] = {{680, 520}, {760, 620}, {860, 620}, {1280, 800}, {700, 1000}};

    for (const Staging& staging : stagings) {
        restage(staging.urls());
        if (staging.sendTried) {
            model().sendStaged();
            ASSERT_TRUE(model().stagedError()) << "the send is refused";
            QCoreApplication::processEvents();
        }
        for (const QSize& size : sizes) {
            SCOPED_TRACE(std::string(staging.name) + " at " + sizeText(size).toStdString());
            ASSERT_TRUE(showAt(size)) << "the window takes the size; it is " << sizeText(window().size()).toStdString();
            StagingPanel& p = panel();
            QScrollArea* scroll = p.scrollArea();
            QWidget* viewport = scroll->viewport();

            EXPECT_LE(scroll->widget()->width(), viewport->width()) << "nothing scrolls sideways";
            EXPECT_EQ(scroll->horizontalScrollBar()->maximum(), 0);
            for (const auto& [name, control] : scrollingControls()) {
                SCOPED_TRACE(name.toStdString());
                ASSERT_TRUE(control->isVisible());
                const QRect across = rectIn(control, viewport);
                EXPECT_GE(across.left(), 0);
                EXPECT_LE(across.right(), viewport->width() - 1);
                // Scrolled to, it lies wholly inside the panel's view.
                const QRect inContent = rectIn(control, scroll->widget());
                QScrollBar* bar = scroll->verticalScrollBar();
                bar->setValue(qMin(inContent.top(), qMax(bar->value(), inContent.bottom() + 1 - viewport->height())));
                QCoreApplication::processEvents();
                EXPECT_TRUE(viewport->rect().contains(rectIn(control, viewport)))
                    << control->width() << "×" << control->height() << " at " << rectIn(control, viewport).x() << ","
                    << rectIn(control, viewport).y() << " in " << viewport->width() << "×" << viewport->height();
            }
            for (QPushButton* button : {p.addButton(), p.clearButton(), p.cancelButton(), p.sendButton()})
                EXPECT_GE(button->width(), button->sizeHint().width()) << "the whole label of " << button->text().toStdString();
            // The row of Cancel and Send, and the reason Send is refused, stay below the
            // scrolling part.
            const QRect inside = window().centralWidget()->geometry();
            std::vector<QWidget*> fixed{p.cancelButton(), p.sendButton()};
            if (p.errorLabel()->isVisible()) fixed.push_back(p.errorLabel());
            for (QWidget* shown : fixed) {
                ASSERT_TRUE(shown->isVisible());
                EXPECT_FALSE(scroll->isAncestorOf(shown));
                EXPECT_TRUE(inside.contains(rectIn(shown, &window()))) << shown->metaObject()->className();
            }
            for (int i = 0; i < p.stagedList()->count(); ++i)
                expectShortenedInTheMiddle(p.stagedList()->shownName(i), p.stagedList()->name(i), p.stagedList()->font(),
                                           p.stagedList()->rowDelegate()
                                               ->parts(p.stagedList()->visualRect(p.stagedList()->model()->index(i, 0)),
                                                       p.stagedList()->layoutDirection())
                                               .name.width(),
                                           QStringLiteral("row %1").arg(i));
            expectInItsLinesWithTheNameShortened(p.summaryLabel(), p.summaryText(), QStringLiteral("summary"));
            scroll->verticalScrollBar()->setValue(0);
        }
    }
}

// The visual line of the cursor in the message field, in the panel's view.
QRect cursorInView(QPlainTextEdit* field, QWidget* viewport) {
    const QRect cursor = field->cursorRect();
    return {field->viewport()->mapTo(viewport, cursor.topLeft()), cursor.size()};
}

TEST_F(SendScreenFitTest, TheMessageBeingTypedStaysInViewAsTheFieldGrows) {
    start();
    restage({fileURL("report.txt", "hello")});
    for (const QSize& size : {QSize(680, 520), QSize(760, 620)}) {
        SCOPED_TRACE(sizeText(size).toStdString());
        ASSERT_TRUE(showAt(size));
        model().setOptions(SendOptions{model().defaultExpiry(), 0, {}, {}, {}, false});
        QCoreApplication::processEvents();
        QScrollArea* scroll = panel().scrollArea();
        QPlainTextEdit* message = panel().optionsForm()->messageField();
        // The field just inside the bottom of the view, as a user scrolls to it.
        scroll->ensureWidgetVisible(message, 0, 0);
        QCoreApplication::processEvents();
        QTest::mouseClick(message->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
        ASSERT_TRUE(message->hasFocus());
        for (int line = 0; line < 6; ++line) {
            if (line > 0) QTest::keyClick(message, Qt::Key_Return);
            QTest::keyClicks(message, QStringLiteral("line %1 of a longer note").arg(line));
            QCoreApplication::processEvents();
            SCOPED_TRACE(line);
            EXPECT_TRUE(scroll->viewport()->rect().contains(cursorInView(message, scroll->viewport())));
        }
        EXPECT_EQ(model().options().message.count(QLatin1Char('\n')), 5);
    }
}

// The wheel over a picker scrolls the panel unless the picker has the keyboard focus; then
// it changes the picker, and the options with it.
TEST_F(SendScreenFitTest, TheWheelChangesAPickerOnlyWhileItHasTheFocus) {
    start();
    restage({fileURL("report.txt", "hello")});
    ASSERT_TRUE(showAt({MainWindow::kMinimumWidth, MainWindow::kMinimumHeight}));
    OptionsForm* form = panel().optionsForm();
    QScrollBar* scrolling = panel().scrollArea()->verticalScrollBar();
    ASSERT_GT(scrolling->maximum(), 0) << "the panel scrolls at this size";

    const struct Picker {
        const char* name;
        QComboBox* combo;
        int64_t (*value)(const SendOptions&);
    } pickers[] = {
        {"Expires after", form->expiryPicker(), [](const SendOptions& o) { return o.expiresIn; }},
        {"Download limit", form->downloadLimitPicker(), [](const SendOptions& o) { return o.maxDownloads; }},
    };
    for (const Picker& picker : pickers) {
        for (const bool focused : {false, true}) {
            SCOPED_TRACE(std::string(picker.name) + (focused ? ", focused" : ", without the focus"));
            QComboBox* combo = picker.combo;
            // Towards a neighbouring choice: up from the last one, else down.
            const bool last = combo->currentIndex() == combo->count() - 1;
            const int notches = last ? 1 : -1;
            const int64_t neighbour = combo->itemData(combo->currentIndex() + (last ? -1 : 1)).toLongLong();
            // The picker in view, with room to scroll that way: at the top of the view to
            // scroll up, at its bottom to scroll down.
            const int top = combo->mapTo(panel().scrollArea()->widget(), QPoint(0, 0)).y();
            const int viewHeight = panel().scrollArea()->viewport()->height();
            scrolling->setValue(last ? top - 4 : top + combo->height() + 4 - viewHeight);
            QCoreApplication::processEvents();
            const int scrolledBefore = scrolling->value();
            ASSERT_TRUE(last ? scrolledBefore > 0 : scrolledBefore < scrolling->maximum());
            if (focused) combo->setFocus(Qt::TabFocusReason);
            else form->titleField()->setFocus(Qt::MouseFocusReason);
            ASSERT_EQ(window().childAt(combo->mapTo(&window(), combo->rect().center())), combo);
            const int64_t before = picker.value(model().options());

            turnWheel(combo, notches);
            if (focused) {
                EXPECT_EQ(picker.value(model().options()), neighbour);
                EXPECT_EQ(scrolling->value(), scrolledBefore);
            } else {
                EXPECT_EQ(picker.value(model().options()), before);
                EXPECT_EQ(combo->itemData(combo->currentIndex()).toLongLong(), before);
                EXPECT_NE(scrolling->value(), scrolledBefore) << "the panel scrolls";
                EXPECT_FALSE(combo->hasFocus()) << "the wheel gives no focus";
            }
        }
    }
}

// A mouse click leaves no keyboard focus on a button: Return afterwards is the screen's
// Return, which sends when Send is enabled and does nothing otherwise.
TEST_F(SendScreenFitTest, ReturnAfterAMouseClickOnAButtonOnlySends) {
    start();
    int picks = 0;
    model().setFilePicker([&picks](const QString&, const QString&) {
        ++picks;
        return std::optional<QList<QUrl>>();  // the open panel dismissed
    });
    const QUrl a = fileURL("a.txt", "aaa");
    const QUrl b = fileURL("b.txt", "bbb");
    const QUrl missing = folder(QStringLiteral("gone.txt"));

    const struct Button {
        const char* name;
        std::function<QAbstractButton*(StagingPanel&)> of;
    } buttons[] = {
        {"Add…", [](StagingPanel& p) { return p.addButton(); }},
        {"Clear", [](StagingPanel& p) { return p.clearButton(); }},
        {"Remove", [](StagingPanel& p) { return p.removeButton(); }},
        {"Cancel", [](StagingPanel& p) { return p.cancelButton(); }},
        {"Send", [](StagingPanel& p) { return p.sendButton(); }},
    };
    const struct Focus {
        const char* name;
        std::function<void()> put;
    } focuses[] = {
        {"the focus in the title field",
         [this] { QTest::mouseClick(panel().optionsForm()->titleField(), Qt::LeftButton); }},
        {"the focus on the tabs", [this] { content().sidebar()->setFocus(Qt::MouseFocusReason); }},
    };
    const struct Staging {
        const char* name;
        QList<QUrl> urls;
        bool sendable;
    } stagings[] = {{"two files", {a, b}, true}, {"a file that is gone", {a, missing}, false}};

    for (const Staging& staging : stagings) {
        for (const Focus& focus : focuses) {
            for (const Button& button : buttons) {
                SCOPED_TRACE(std::string(button.name) + " clicked, " + focus.name + ", " + staging.name);
                restage({a, b});
                focus.put();
                QAbstractButton* clicked = button.of(panel());
                ASSERT_TRUE(clicked->isEnabled());
                QTest::mouseClick(clicked, Qt::LeftButton);
                ASSERT_TRUE(waitForIdle());
                EXPECT_FALSE(clicked->hasFocus()) << "the click leaves the focus where it was";

                // The user stages again, and presses Return.
                model().setFocusedJobID(std::nullopt);
                model().stage(staging.urls, std::nullopt);
                ASSERT_TRUE(settle([this] { return !model().planning(); }));
                QCoreApplication::processEvents();
                ASSERT_EQ(panel().sendButton()->isEnabled(), staging.sendable);
                const QList<QUrl> staged = model().staged();
                const size_t jobs = model().jobs().size();
                picks = 0;
                SCOPED_TRACE("focus on " + describeFocus());
                press(Qt::Key_Return);

                EXPECT_EQ(picks, 0) << "no open panel";
                if (staging.sendable) {
                    ASSERT_EQ(model().jobs().size(), jobs + 1) << "sent";
                    EXPECT_EQ(model().jobs().front()->plan.items.size(), static_cast<size_t>(staged.size()));
                    EXPECT_TRUE(model().staged().isEmpty());
                } else {
                    EXPECT_EQ(model().jobs().size(), jobs) << "nothing sent";
                    EXPECT_EQ(model().staged(), staged) << "the staging is kept";
                }
                ASSERT_TRUE(waitForIdle());
            }
        }
    }

    // A button reached with Tab still takes Return as its own press.
    restage({a, b});
    panel().addButton()->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), panel().clearButton()) << describeFocus();
    press(Qt::Key_Return);
    EXPECT_TRUE(model().staged().isEmpty()) << "Clear was pressed";
    EXPECT_EQ(picks, 0);
}

}  // namespace
}  // namespace fw::test
