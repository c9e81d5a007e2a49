// The main window's menus by keyboard, as Linux applications have them: every menu title
// and every item has a mnemonic, unique within its menu, and Alt with the title's letter
// then the item's letter triggers that item, with real keys in the assembled window.

#include "whole_window_fixture.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <set>

namespace fw::test {
namespace {

// The letter after a single "&" in a menu text, lower-cased; none when it has none.
QChar mnemonicOf(const QString& text) {
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text.at(i) != u'&') continue;
        if (text.at(i + 1) != u'&') return text.at(i + 1).toLower();
        ++i;
    }
    return {};
}

Qt::Key keyOf(QChar letter) { return static_cast<Qt::Key>(Qt::Key_A + (letter.unicode() - u'a')); }

class MenusByKeyboardTest : public WholeWindowFixture {};

TEST_F(MenusByKeyboardTest, AltAndTheTitlesLetterThenTheItemsLetterTriggersIt) {
    start();
    int triggeredItems = 0;
    for (QAction* title : window().menuBar()->actions()) {
        QMenu* menu = title->menu();
        if (!menu) continue;
        const QChar menuLetter = mnemonicOf(title->text());
        SCOPED_TRACE(title->iconText().toStdString());
        ASSERT_FALSE(menuLetter.isNull()) << "the menu's title has no mnemonic";
        std::set<char16_t> letters;
        for (QAction* item : menu->actions()) {
            if (item->isSeparator()) continue;
            SCOPED_TRACE(item->iconText().toStdString());
            const QChar letter = mnemonicOf(item->text());
            ASSERT_FALSE(letter.isNull()) << "no mnemonic";
            ASSERT_TRUE(letter >= u'a' && letter <= u'z');
            EXPECT_TRUE(letters.insert(letter.unicode()).second) << "the letter is another item's too";
            // What the item does is the menu commands' test's; here only that the keys reach it.
            QObject::disconnect(item, &QAction::triggered, nullptr, nullptr);
            QSignalSpy triggered(item, &QAction::triggered);

            // The window is active again once the last menu closed, as the window manager
            // makes it (offscreen, the closed menu stays the active window).
            QApplication::setActiveWindow(&window());
            ASSERT_TRUE(QTest::qWaitForWindowActive(&window()));
            QTest::keyClick(&window(), keyOf(menuLetter), Qt::AltModifier);
            ASSERT_TRUE(settle([menu] { return QApplication::activePopupWidget() == menu; })) << "the menu did not open";
            press(keyOf(letter));
            EXPECT_EQ(triggered.count(), 1) << "the item's letter did not trigger it";
            ASSERT_TRUE(settle([] { return QApplication::activePopupWidget() == nullptr; }));
            ++triggeredItems;
        }
    }
    // File's four, Edit's six, Help's four.
    EXPECT_EQ(triggeredItems, 14);
}

}  // namespace
}  // namespace fw::test
