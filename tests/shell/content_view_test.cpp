// The main window's frame: where a drop on the detail column goes, the devices badge, the
// sign-in sheet, the tabs and the banners.

#include "shell/content_view.h"
#include "qt_printers.h"
#include "shell_fixture.h"
#include "views/notice_banner.h"
#include "views/sign_in_sheet.h"
#include "views/update_banner.h"

#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QListWidget>
#include <QMimeData>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace fw::test {
namespace {

// Drives a real ContentView against the fixture's model and checks both directions between them:
// input sent to the view must show in the model, and model changes must show in the view. Drag and
// drop events go straight to the detail column through sendEvent, so a handler has run by the time
// the helper returns; work it leaves for later is awaited with waitUntil. The view is made and
// shown on the first call of view(), so a test can prepare the model beforehand, or call view()
// first to watch changes arrive. ViewTestAccess puts the model into states such as signed in or
// waiting for approval without going through the service.
class ContentViewTest : public ShellTest {
protected:
    ContentView& view() {
        if (!view_) {
            // The open-window action does nothing here, so showMainWindow can be called without a
            // real window behind it.
            view_ = std::make_unique<ContentView>(model(), [] {});
            view_->resize(860, 620);
            view_->show();
        }
        return *view_;
    }
    void TearDown() override {
        // The view was built on model(), so it is destroyed before the base fixture is torn down.
        view_.reset();
        ShellTest::TearDown();
    }

    // The caller owns the data, and the events keep a bare pointer to it. A temporary, as in
    // drop(*filesData({file})), lives to the end of that statement, which is long enough because
    // sendEvent returns after delivery.
    static std::unique_ptr<QMimeData> filesData(const QList<QUrl>& urls) {
        auto data = std::make_unique<QMimeData>();
        data->setUrls(urls);
        return data;
    }
    void dragEnter(const QMimeData& data) {
        QDragEnterEvent event(QPoint(200, 200), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view().detail(), &event);
        lastAccepted_ = event.isAccepted();
    }
    // Enters first, as a real drag does, and so overwrites lastAccepted_. The drop is sent even
    // when the enter was refused, which lets a test check that the drop handler itself turns the
    // data away.
    void drop(const QMimeData& data) {
        dragEnter(data);
        QDropEvent event(QPointF(200, 200), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view().detail(), &event);
    }
    TransferMeta inboxItem(const QString& id) {
        TransferMeta meta;
        meta.id = id;
        meta.name = id + ".txt";
        meta.size = 1;
        return meta;
    }

    bool lastAccepted_ = false;
    std::unique_ptr<ContentView> view_;
};

TEST_F(ContentViewTest, DropIsSentToOwnDevicesOnlyOnTheDevicesTabWhileSignedIn) {
    addSignedInAccount();
    const QUrl file = fileURL("report.txt", "quarterly numbers");
    model().setTab(AppTab::devices);
    drop(*filesData({file}));
    ASSERT_TRUE(waitUntil([&] { return !model().jobs().empty(); }));
    const SendJobPtr job = model().jobs().front();
    EXPECT_EQ(job->origin, SendJob::Origin::devices);
    EXPECT_TRUE(job->options.toSelf);
    EXPECT_TRUE(model().staged().isEmpty()) << "sent at once, not staged";
    EXPECT_EQ(model().tab(), AppTab::devices);
    // Lets the transfer end before TearDown removes the view.
    ASSERT_TRUE(waitForEnd(job));
}

TEST_F(ContentViewTest, DropElsewhereStagesAndShowsTheSendTab) {
    struct Case {
        AppTab tab;
        bool signedIn;
    };
    for (const Case c : {Case{AppTab::devices, false}, Case{AppTab::receive, false}, Case{AppTab::history, false}}) {
        // The round before left a.txt staged and the tab on Send. Without this reset the wait
        // below would succeed at once on the old file.
        model().setStaged({});
        model().setTab(c.tab);
        const QUrl file = fileURL("a.txt", "a");
        drop(*filesData({file}));
        ASSERT_TRUE(waitUntil([&] { return !model().staged().isEmpty(); })) << rawValue(c.tab).toStdString();
        EXPECT_EQ(model().staged(), QList<QUrl>{file});
        EXPECT_EQ(model().tab(), AppTab::send);
        EXPECT_TRUE(model().jobs().empty());
    }
}

TEST_F(ContentViewTest, OnlyLocalFilesAreTaken) {
    view();
    // A link dragged from a browser neither lights the window nor starts anything.
    const auto link = filesData({QUrl("https://ferrywell.example/d/x")});
    dragEnter(*link);
    EXPECT_FALSE(lastAccepted_);
    EXPECT_FALSE(model().windowDropTargeted());
    // The checks for this drop are the empty staged list and job list at the end of the test;
    // b.txt is dragged in and out but not dropped.
    drop(*link);

    const auto file = filesData({fileURL("b.txt", "b")});
    dragEnter(*file);
    EXPECT_TRUE(lastAccepted_);
    EXPECT_TRUE(model().windowDropTargeted());
    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(view().detail(), &leave);
    EXPECT_FALSE(model().windowDropTargeted());

    // An empty drop hands nothing on (no send without files, no empty staging).
    model().setTab(AppTab::devices);
    QMimeData empty;
    view().handleDrop(&empty);
    // Nothing is expected to happen, so there is no condition to wait for. Two passes of the event
    // loop give queued work a chance to run before its absence is checked.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_TRUE(model().staged().isEmpty());
    EXPECT_TRUE(model().jobs().empty());
    // Signed out, a drop with files would have moved the tab to Send, so staying on Devices also
    // shows that nothing was staged.
    EXPECT_EQ(model().tab(), AppTab::devices);
}

// Three items with "a" already seen leave b and c, a badge of 2. The sidebar row is found by
// casting the AppTab value to int, so the rows must keep the order of the enum.
TEST_F(ContentViewTest, BadgeCountsUnseenItemsWhileSignedInUntilDevicesIsSelected) {
    view();
    ViewTestAccess::setInbox(model(), {inboxItem("a"), inboxItem("b"), inboxItem("c")});
    ViewTestAccess::setSeenInbox(model(), {"a"});
    EXPECT_EQ(view().badgeCount(AppTab::devices), 0) << "signed out: no badge";
    ViewTestAccess::setToken(model(), QStringLiteral("token"));
    EXPECT_EQ(view().badgeCount(AppTab::devices), 2);
    for (AppTab other : {AppTab::send, AppTab::receive, AppTab::history}) EXPECT_EQ(view().badgeCount(other), 0);

    // Selecting the row in the sidebar marks every item seen.
    view().sidebar()->item(static_cast<int>(AppTab::devices))->setSelected(true);
    EXPECT_EQ(model().tab(), AppTab::devices);
    EXPECT_EQ(view().badgeCount(AppTab::devices), 0);
}

TEST_F(ContentViewTest, EveryRouteToDevicesMarksTheInboxSeen) {
    view();
    ViewTestAccess::setToken(model(), QStringLiteral("token"));
    ViewTestAccess::setInbox(model(), {inboxItem("x")});
    EXPECT_EQ(model().unseenInboxCount(), 1);
    model().showMainWindow(AppTab::devices);  // a menu, the tray, a notification
    EXPECT_EQ(model().unseenInboxCount(), 0);
}

// A round trip: the sign-in state set in the model opens the sheet, and rejecting the sheet clears
// that state.
TEST_F(ContentViewTest, DismissingTheSignInSheetCancelsTheSignIn) {
    view();
    ViewTestAccess::setSignIn(model(), SignInState::waiting("ABCD-EFGH", "https://ferrywell.example/device"));
    SignInSheet* sheet = view().signInSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    sheet->reject();  // Escape, or the window's close
    EXPECT_FALSE(model().signIn().has_value());
}

TEST_F(ContentViewTest, TabsRebuildTheirScreenAndTitleTheWindow) {
    view();
    EXPECT_EQ(view().navigationTitle(), "Send");
    // Kept for comparing addresses and not dereferenced later, since the widget may be gone once
    // the tab changes.
    QWidget* first = view().screen();
    model().setTab(AppTab::history);
    EXPECT_EQ(view().navigationTitle(), "History");
    model().setTab(AppTab::send);
    EXPECT_NE(view().screen(), first) << "a screen starts afresh each time its tab is selected";

    // A cleared selection: no row highlighted, the Send screen and the title "Send".
    model().setTab(AppTab::receive);
    view().sidebar()->clearSelection();
    // The model's tab is optional: clearing the selection empties it instead of leaving Receive,
    // and the view falls back to Send.
    EXPECT_FALSE(model().tab().has_value());
    EXPECT_TRUE(view().sidebar()->selectedItems().isEmpty());
    EXPECT_EQ(view().navigationTitle(), "Send");
    EXPECT_STREQ(view().screen()->metaObject()->className(), "fw::SendView");
}

TEST_F(ContentViewTest, BannersComeAndGoWithTheUpdateAboveTheNotice) {
    view();
    EXPECT_EQ(view().noticeBanner(), nullptr);
    ViewTestAccess::setNotice(model(), QStringLiteral("Extended by 3 days."));
    ASSERT_NE(view().noticeBanner(), nullptr);
    UpdateInfo update;
    update.version = QStringLiteral("2.0.0");
    // The update arrives after the notice, so its place above cannot come from the order of
    // arrival.
    ViewTestAccess::setUpdate(model(), update);
    ASSERT_NE(view().updateBanner(), nullptr);
    // The cast is unchecked and relies on the detail column having a QVBoxLayout, where a lower
    // index is nearer the top.
    auto* layout = static_cast<QVBoxLayout*>(view().detail()->layout());
    EXPECT_LT(layout->indexOf(view().updateBanner()), layout->indexOf(view().noticeBanner()));
    EXPECT_LT(layout->indexOf(view().noticeBanner()), layout->indexOf(view().screen()));
    ViewTestAccess::setNotice(model(), std::nullopt);
    EXPECT_EQ(view().noticeBanner(), nullptr);
}

TEST_F(ContentViewTest, PreviewFollowsPreviewURL) {
    view();
    const QUrl first = fileURL("notes.txt", "some text");
    model().setPreviewURL(first);
    ASSERT_NE(view().preview(), nullptr);
    EXPECT_TRUE(view().preview()->isVisible());
    EXPECT_EQ(view().preview()->url(), first);

    const QUrl second = fileURL("other.txt", "more text");
    model().setPreviewURL(second);
    // Asked for again, because the view may have replaced the preview instead of reusing it.
    ASSERT_NE(view().preview(), nullptr);
    EXPECT_EQ(view().preview()->url(), second) << "the preview shows the newest file";

    view().preview()->reject();  // closing the preview
    EXPECT_FALSE(model().previewURL().has_value());
    EXPECT_EQ(view().preview(), nullptr);
}

TEST_F(ContentViewTest, ShowingTheViewHandsTheModelItsOpenWindowAction) {
    int opened = 0;
    // Built here and not through view(), so that the action can count its calls and the model can
    // be checked between construction and show(): construction alone hands nothing over. Declared
    // after the counter, the view is destroyed before it.
    ContentView content(model(), [&] { ++opened; });
    EXPECT_FALSE(model().hasOpenWindowAction());
    content.show();
    EXPECT_TRUE(model().hasOpenWindowAction());
    model().showMainWindow(std::nullopt);
    EXPECT_EQ(opened, 1);
}

}  // namespace
}  // namespace fw::test
