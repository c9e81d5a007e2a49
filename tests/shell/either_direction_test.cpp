// Names in either direction, in a left-to-right interface: a Hebrew or Arabic name starts
// at the start of its cell as a Latin one does (checked on rendered pixels), and the parts
// of a line around a name (its size, a device's caption, a code, a link) keep their order
// whatever the name's script (checked on the line as Qt lays it out, by the direction the
// text itself gives and by the interface's direction). The notification body is read the
// way a server reads it: its direction from its first strong character.

#include "platform/desktop_notifications.h"
#include "screens/devices/inbox_row.h"
#include "screens/receive/receive_view.h"
#include "screens/send/staged_list.h"
#include "screens/send/staged_row_delegate.h"
#include "screens/send/staging_panel.h"
#include "shell/tray/tray_panel.h"
#include "shell_fixture.h"
#include "views/elided_label.h"
#include "views/send_job_view.h"

#include <QCoreApplication>
#include <QImage>
#include <QLabel>
#include <QTextLayout>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>

namespace fw::test {
namespace {

using Kind = SendJobState::Kind;

struct Name {
    const char* what;
    QString name;
};

const Name kNames[] = {
    {"Latin", QStringLiteral("Quarterly report.pdf")},
    {"Hebrew", QStringLiteral("דוח רבעוני.pdf")},
    {"Arabic", QStringLiteral("تقرير النهائي")},
    {"mixed, Arabic first", QStringLiteral("تقرير Q3 final.pdf")},
    {"mixed, Latin first", QStringLiteral("Q3 דוח סופי")},
    {"starting with digits", QStringLiteral("2024 תקציב")},
};

// Where a part of a line is drawn: the union of its glyphs' boxes, in line coordinates.
QRectF extentOf(QTextLayout& layout, const QString& text, const QString& part) {
    const qsizetype at = text.indexOf(part);
    EXPECT_GE(at, 0) << "no " << part.toStdString() << " in " << text.toStdString();
    QRectF box;
    for (const QGlyphRun& run : layout.glyphRuns(static_cast<int>(at), static_cast<int>(part.size())))
        box |= run.boundingRect();
    return box;
}

// The parts are drawn left to right in this order, the first at the line's start, when the
// line takes its direction as given.
void expectInOrder(const QString& text, const QFont& font, const QStringList& parts, Qt::LayoutDirection direction,
                   const char* how) {
    SCOPED_TRACE(how);
    QTextLayout layout(text, font);
    QTextOption option;
    option.setTextDirection(direction);
    option.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(10000);
    layout.endLayout();
    qreal right = -1;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QRectF box = extentOf(layout, text, parts[i]);
        if (i == 0) {
            EXPECT_LT(box.left(), QFontMetricsF(font).horizontalAdvance(u'M')) << parts[i].toStdString()
                                                                             << " is not at the line's start";
        }
        EXPECT_GE(box.left(), right - 0.5) << parts[i].toStdString() << " is drawn before the part ahead of it";
        right = box.right();
    }
}

void expectLineInOrder(const QString& text, const QFont& font, const QStringList& parts) {
    expectInOrder(text, font, parts, Qt::LayoutDirectionAuto, "direction from the text");
    expectInOrder(text, font, parts, Qt::LeftToRight, "the interface's direction");
}

// The first column of a picture where anything is drawn, from its left edge.
int firstInkColumn(const QImage& image) {
    const QRgb background = image.pixel(image.width() - 1, 0);
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y)
            if (image.pixel(x, y) != background) return x;
    return image.width();
}

class EitherDirectionTest : public ShellTest {
protected:
    static void show(QWidget& view) {
        view.resize(520, 640);
        view.show();
        settle();
    }
    // Every label that shows the name alone (shortened or not) starts drawing at its left.
    static void expectNamesAtTheStart(QWidget& view, const QString& name) {
        int seen = 0;
        for (QLabel* label : view.findChildren<QLabel*>()) {
            const auto* elided = qobject_cast<ElidedLabel*>(label);
            if ((elided ? elided->fullText() : label->text()) != name || !label->isVisible()) continue;
            ++seen;
            const int ink = firstInkColumn(label->grab().toImage());
            EXPECT_LE(ink, label->contentsRect().left() + 4)
                << label->metaObject()->className() << " in " << view.metaObject()->className()
                << ": drawn from x=" << ink << " of " << label->width();
        }
        // The staged list draws its names itself, each in its row's name cell.
        for (StagedList* list : view.findChildren<StagedList*>()) {
            for (int row = 0; row < list->count(); ++row) {
                if (list->name(row) != name || !list->isVisible()) continue;
                ++seen;
                const QRect cell =
                    list->rowDelegate()->parts(list->visualRect(list->model()->index(row, 0)), list->layoutDirection()).name;
                const int ink = firstInkColumn(list->viewport()->grab(cell).toImage());
                EXPECT_LE(ink, 4) << "a staged row: drawn from x=" << ink << " of " << cell.width();
            }
        }
        EXPECT_GT(seen, 0) << "no label shows the name";
    }
    SendJobPtr job(const QString& name, SendJobState state) {
        SendPlan plan;
        plan.name = name;
        plan.size = 59 * 1024;
        auto made = std::make_shared<SendJob>(plan, SendOptions{}, SendJob::Origin::menuBar);
        made->setState(std::move(state));
        return made;
    }
    static TransferMeta transfer(const QString& name) {
        TransferMeta meta;
        meta.id = QStringLiteral("t1");
        meta.name = name;
        meta.size = 59 * 1024;
        return meta;
    }
};

TEST_F(EitherDirectionTest, NamesStartAtTheStartOfTheirCells) {
    struct Place {
        const char* what;
        std::function<std::unique_ptr<QWidget>(const QString& name)> make;
    };
    const Place places[] = {
        {"a staged row",
         [&](const QString& name) {
             const QUrl url = fileURL(name.toStdString(), "x");
             ViewTestAccess::setStaged(model(), {url});
             return std::make_unique<StagingPanel>(model());
         }},
        {"the tray panel's recent link and jobs",
         [&](const QString& name) {
             HistoryEntry e = entry(QStringLiteral("h1"), QStringLiteral("123456"), 86400);
             e.name = name;
             ViewTestAccess::setHistory(model(), {e});
             ViewTestAccess::setJobs(model(), {job(name, SendJobState::of(Kind::uploading)),
                                               job(name, SendJobState::done(e))});
             return std::make_unique<TrayPanel>(model());
         }},
        {"\"Other transfers\" rows",
         [&](const QString& name) {
             auto rows = std::make_unique<QWidget>();
             auto* column = new QVBoxLayout(rows.get());
             for (SendJobState state : {SendJobState::of(Kind::uploading), SendJobState::failed(QStringLiteral("Gone.")),
                                        SendJobState::of(Kind::cancelled)})
                 column->addWidget(new SendJobView(model(), job(name, std::move(state)), true));
             return rows;
         }},
        {"the Receive card",
         [&](const QString& name) {
             ViewTestAccess::setLookup(model(), LookupState::found(transfer(name)));
             return std::make_unique<ReceiveView>(model());
         }},
        {"an inbox row",
         [&](const QString& name) {
             return std::make_unique<InboxRow>(model(), transfer(name));
         }},
    };
    for (const Place& place : places) {
        for (const Name& name : kNames) {
            SCOPED_TRACE(std::string(place.what) + ", " + name.what);
            std::unique_ptr<QWidget> view = place.make(name.name);
            show(*view);
            expectNamesAtTheStart(*view, name.name);
            view.reset();
            ViewTestAccess::setJobs(model(), {});
            settle();
        }
    }
}

TEST_F(EitherDirectionTest, ThePartsAroundANameKeepTheirOrder) {
    for (const Name& name : kNames) {
        SCOPED_TRACE(name.what);
        {
            SendPlan plan;
            plan.name = name.name;
            plan.size = 59 * 1024;
            ViewTestAccess::setStagedPlan(model(), plan);
            StagingPanel panel(model());
            show(panel);
            EXPECT_EQ(panel.summaryLabel()->text(), panel.summaryLabel()->fullText()) << "shortened";
            expectLineInOrder(panel.summaryLabel()->text(), panel.summaryLabel()->font(),
                              {name.name, QStringLiteral("59 KB")});
        }
        {
            TransferMeta item = transfer(QStringLiteral("photo.jpg"));
            item.device = name.name;
            InboxRow row(model(), item);
            show(row);
            expectLineInOrder(row.captionText(), row.font(),
                              {QStringLiteral("from"), name.name, QStringLiteral("59 KB")});
        }
    }
}

TEST_F(EitherDirectionTest, ANotificationBodyReadsLeftToRightWithTheNameFirst) {
    fakes().activity->active = false;
    for (const Name& name : kNames) {
        SCOPED_TRACE(name.what);
        const auto file = files().file("files/" + std::string(name.what) + "/" + name.name.toStdString(), "some bytes");
        SendOptions options;
        options.expiresIn = model().defaultExpiry();
        const SendJobPtr sent = ModelTestAccess::startJob(model(), SendPlan::build({file}), options,
                                                          SendJob::Origin::menuBar);
        ASSERT_TRUE(waitForEnd(sent));
        ASSERT_FALSE(fakes().notifications->posted.empty());
        const QString body = fakes().notifications->posted.back().body;
        fakes().notifications->posted.clear();
        // What the desktop's server is given, laid out by its first strong character.
        const QString given = DesktopNotifications::directionMark() + body;
        ASSERT_TRUE(sent->state().entry);
        expectInOrder(given, QFont(), {name.name, sent->state().entry->url, QStringLiteral("code")},
                      Qt::LayoutDirectionAuto, "as a notification server lays it out");
    }
}

}  // namespace
}  // namespace fw::test
