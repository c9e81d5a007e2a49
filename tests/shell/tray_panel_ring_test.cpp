// The tray's panel opened with new items from the user's devices: the focus ring round
// "2 new from your devices", where the panel puts the focus as it opens (and round every
// control Tab reaches in its lists), is drawn whole, nothing of it cut by the view of the
// lists it lies in or by the panel.

#include "shell/ferrywell_app.h"
#include "shell/tray/tray_panel.h"
#include "whole_window_fixture.h"

#include <QFocusFrame>
#include <QPushButton>
#include <QScrollArea>

#include <gtest/gtest.h>

#include <string>

namespace fw::test {
namespace {

std::string text(const QRect& r) {
    return std::to_string(r.width()) + "×" + std::to_string(r.height()) + " at " + std::to_string(r.x()) + "," +
           std::to_string(r.y());
}

// The ring shown round the widget, or null.
QFocusFrame* ringOn(const QWidget* widget) {
    for (QWidget* any : QApplication::allWidgets())
        if (auto* frame = qobject_cast<QFocusFrame*>(any); frame && frame->isVisible() && frame->widget() == widget)
            return frame;
    return nullptr;
}

// Where an ancestor cuts the ring (its pixels are its whole rectangle: the band round the
// control); empty when it is drawn whole.
std::string whereCut(const QFocusFrame* ring) {
    for (const QWidget* at = ring->parentWidget(); at; at = at->parentWidget()) {
        const QRect inAt(ring->mapTo(at, QPoint(0, 0)), ring->size());
        if (!at->rect().contains(inAt))
            return std::string("cut by its ") + at->metaObject()->className() + ": " + text(inAt) + " in " + text(at->rect());
        if (at->isWindow()) break;
    }
    return {};
}

class TrayPanelRingTest : public WholeWindowFixture {};

TEST_F(TrayPanelRingTest, TheRingRoundTheNewItemsIsDrawnWhole) {
    start("light");
    ViewTestAccess::setToken(model(), QStringLiteral("token"));
    TransferMeta item;
    item.name = QStringLiteral("photo.jpg");
    item.size = 10;
    std::vector<TransferMeta> inbox;
    for (const char* id : {"i1", "i2"}) {
        item.id = QString::fromLatin1(id);
        inbox.push_back(item);
    }
    ViewTestAccess::setInbox(model(), inbox);
    app_->togglePanel(QRect());
    TrayPanel* panel = app_->panel();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowActive(panel));
    QCoreApplication::processEvents();
    QPushButton* unseen = panel->unseenButton();
    ASSERT_EQ(unseen->text(), QStringLiteral("2 new from your devices"));
    ASSERT_EQ(QApplication::focusWidget(), unseen) << "the panel opens with the focus on the new items";
    QFocusFrame* ring = ringOn(unseen);
    ASSERT_NE(ring, nullptr);
    EXPECT_EQ(whereCut(ring), "");

    // And every control Tab reaches in the lists.
    auto* lists = qobject_cast<QScrollArea*>(panel->listsView());
    ASSERT_NE(lists, nullptr);
    for (int i = 0; i < 12; ++i) {
        press(Qt::Key_Tab);
        QWidget* focus = QApplication::focusWidget();
        if (!focus || !lists->widget()->isAncestorOf(focus)) continue;
        QFocusFrame* shown = ringOn(focus);
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(whereCut(shown), "") << focus->metaObject()->className() << " after " << i + 1 << " Tabs";
    }
    panel->hide();
}

}  // namespace
}  // namespace fw::test
