/*
 * Plays drags to a drop zone by sending it the drag events directly, and checks loadFileURLs(),
 * which picks the files out of a list of URLs or out of mime data. A zone accepts a drag with
 * files, lights up, and after the drop hands the files to its callback. That hand-over waits for
 * the event loop, so results are read after processEvents(). The mime data belongs to the test and
 * must outlive the events that point to it.
 */
#include "views/drop_zone.h"

#include "view_test.h"

#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QPushButton>

namespace fw::test {
namespace {

class DropZoneTest : public ViewTest {
protected:
    static std::unique_ptr<QMimeData> data(const QList<QUrl>& urls, const QString& text = {}) {
        auto mime = std::make_unique<QMimeData>();
        // An empty argument is left out altogether, so the data has no URL list at all rather than
        // an empty one.
        if (!urls.isEmpty()) mime->setUrls(urls);
        if (!text.isEmpty()) mime->setText(text);
        return mime;
    }
    // Plays a drag entering the zone; true when the zone accepted it.
    static bool enter(QWidget& zone, const QMimeData* mime) {
        QDragEnterEvent event(QPoint(10, 10), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&zone, &event);
        return event.isAccepted();
    }
    // A drop always follows an entering drag that the zone accepted, as the platform plays it.
    static bool drop(QWidget& zone, const QMimeData* mime) {
        // The answer is not looked at: after a refused drag the drop is still sent, and has to
        // come back refused as well.
        enter(zone, mime);
        QDropEvent event(QPointF(10, 10), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&zone, &event);
        return event.isAccepted();
    }
    static void leave(QWidget& zone) {
        QDragLeaveEvent event;
        QCoreApplication::sendEvent(&zone, &event);
    }

    // None of these paths has to exist; the tests only look at the URLs.
    const QUrl fileA = QUrl::fromLocalFile(QStringLiteral("/tmp/a.txt"));
    const QUrl fileB = QUrl::fromLocalFile(QStringLiteral("/tmp/b folder"));
    const QUrl web = QUrl(QStringLiteral("https://example.org/page"));
};

TEST_F(DropZoneTest, LoadFileURLsDeliversOnceLaterAndKeepsOnlyFiles) {
    std::vector<QList<QUrl>> calls;
    // The web link comes first, so keeping the files' order and dropping the link are checked
    // together: web, a, b becomes a, b.
    auto mime = data({web, fileA, fileB});
    loadFileURLs(mime.get(), [&](QList<QUrl> urls) { calls.push_back(urls); });
    mime.reset();  // read at once: the data need not outlive the call
    EXPECT_TRUE(calls.empty()) << "delivered before the call returned";
    processEvents();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], (QList<QUrl>{fileA, fileB}));

    // Nothing usable still completes, once, with an empty list.
    calls.clear();
    // Both overloads, with a null pointer for the mime data. The callback still has to run, or a
    // caller waiting for it would never finish.
    loadFileURLs(QList<QUrl>{}, [&](QList<QUrl> urls) { calls.push_back(urls); });
    loadFileURLs(nullptr, [&](QList<QUrl> urls) { calls.push_back(urls); });
    EXPECT_TRUE(calls.empty());
    processEvents();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_TRUE(calls[0].isEmpty());
    EXPECT_TRUE(calls[1].isEmpty());
}

TEST_F(DropZoneTest, FileDragHighlightsAndDropHandsOnTheFiles) {
    std::vector<QList<QUrl>> drops;
    DropZone zone(model(), QStringLiteral("paperplane"), QStringLiteral("Drop files"), QString(), false,
                  [&](const QList<QUrl>& urls) { drops.push_back(urls); });
    EXPECT_EQ(zone.shownSymbol(), QStringLiteral("paperplane"));

    auto files = data({fileA, web, fileB});
    EXPECT_TRUE(enter(zone, files.get()));
    EXPECT_TRUE(zone.isHighlighted());
    EXPECT_EQ(zone.shownSymbol(), QStringLiteral("arrow.down.circle.fill"));
    EXPECT_TRUE(drop(zone, files.get()));
    EXPECT_FALSE(zone.isHighlighted());
    // The drop is accepted at once and the highlight ends with it, but the files are still on
    // their way.
    EXPECT_TRUE(drops.empty());
    processEvents();
    ASSERT_EQ(drops.size(), 1u);
    EXPECT_EQ(drops[0], (QList<QUrl>{fileA, fileB}));
}

TEST_F(DropZoneTest, DragsWithoutFilesNeitherHighlightNorDrop) {
    int drops = 0;
    DropZone zone(model(), QStringLiteral("paperplane"), QStringLiteral("Drop"), QString(), true,
                  [&](const QList<QUrl>&) { ++drops; });
    // A web link is a URL but not a file; the second has no URLs at all.
    for (const auto& mime : {data({web}), data({}, QStringLiteral("plain text"))}) {
        EXPECT_FALSE(enter(zone, mime.get()));
        EXPECT_FALSE(zone.isHighlighted());
        EXPECT_FALSE(drop(zone, mime.get()));
    }
    // A late delivery would only show now, so the count is read after the events.
    processEvents();
    EXPECT_EQ(drops, 0);
}

TEST_F(DropZoneTest, LeavingEndsTheHighlight) {
    DropZone zone(model(), QStringLiteral("paperplane"), QStringLiteral("Drop"), QString(), true, {});
    auto files = data({fileA});
    enter(zone, files.get());
    EXPECT_TRUE(zone.isHighlighted());
    leave(zone);
    EXPECT_FALSE(zone.isHighlighted());
}

TEST_F(DropZoneTest, WindowDragLightsFullZonesOnly) {
    DropZone full(model(), QStringLiteral("paperplane"), QStringLiteral("Full"), QStringLiteral("sub"), false, {});
    DropZone compact(model(), QStringLiteral("paperplane"), QStringLiteral("Compact"), QString(), true, {});
    int fullChanges = 0;
    // Connected before the flag changes, so 2 means one change on and one off, with no repeats
    // between.
    QObject::connect(&full, &DropZone::highlightChanged, [&] { ++fullChanges; });
    model().setWindowDropTargeted(true);
    EXPECT_TRUE(full.isHighlighted());
    EXPECT_FALSE(compact.isHighlighted());
    EXPECT_EQ(full.shownSymbol(), QStringLiteral("arrow.down.circle.fill"));
    EXPECT_EQ(compact.shownSymbol(), QStringLiteral("paperplane"));
    model().setWindowDropTargeted(false);
    EXPECT_FALSE(full.isHighlighted());
    EXPECT_EQ(fullChanges, 2);
}

TEST_F(DropZoneTest, CompactZoneWithoutSubtitleOrActionsStillTakesDrops) {
    int drops = 0;
    DropZone zone(model(), QStringLiteral("plus"), QStringLiteral("Drop more here"), QString(), true,
                  [&](const QList<QUrl>&) { ++drops; });
    zone.resize(300, zone.sizeHint().height());
    EXPECT_EQ(zone.title(), QStringLiteral("Drop more here"));
    auto files = data({fileA});
    EXPECT_TRUE(drop(zone, files.get()));
    processEvents();
    EXPECT_EQ(drops, 1);
}

TEST_F(DropZoneTest, ZoneGoneBeforeDeliveryCallsNothing) {
    int drops = 0;
    auto zone = std::make_unique<DropZone>(model(), QStringLiteral("plus"), QStringLiteral("Drop"), QString(), true,
                                           [&](const QList<QUrl>&) { ++drops; });
    auto files = data({fileA});
    drop(*zone, files.get());
    // The files are still waiting for the event loop here. Their delivery has to end with the
    // zone, since a callback may refer to things that went with it.
    zone.reset();
    processEvents();
    EXPECT_EQ(drops, 0);
}

}  // namespace
}  // namespace fw::test
