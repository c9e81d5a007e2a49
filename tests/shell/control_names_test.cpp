// What a screen reader reads: the accessibility tree of each view with a list in it (the
// tray panel with jobs and recent links, "Other transfers", the My devices inbox, the
// staged files, the History picker) walked whole, as an assistive tool walks it. No name
// is a symbol's name, every button has a name, and no two buttons of one view share one.

#include "screens/devices/devices_view.h"
#include "screens/history/history_view.h"
#include "screens/send/send_view.h"
#include "screens/settings/general_settings.h"
#include "screens/send/staging_panel.h"
#include "shell/tray/tray_panel.h"
#include "platform/settings.h"
#include "shell_fixture.h"
#include "views/icons.h"
#include "views/send_job_view.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <algorithm>
#include <map>

namespace fw::test {
namespace {

using Kind = SendJobState::Kind;

// Check boxes and radio buttons count as buttons here, so they fall under the same two rules as
// push buttons: a name that isn't blank, and one no other button in the view has.
bool isButton(QAccessible::Role role) {
    return role == QAccessible::Button || role == QAccessible::CheckBox || role == QAccessible::RadioButton ||
           role == QAccessible::ButtonMenu || role == QAccessible::ButtonDropDown;
}

// "paperplane.circle.fill", "iphone.and.arrow.forward": a name of the views' symbol table.
bool isASymbolName(const QString& name) { return !name.isEmpty() && !symbolThemeName(name).isEmpty(); }

// Role and name are copied out during the walk, so the checks afterwards need no live accessible
// interface. The path serves only to locate a node in a failure message.
struct Node {
    QAccessible::Role role;
    QString name;
    QString path;
};

// Goes depth first and appends a parent before its children. A null or invalid child simply ends
// that branch, and the depth limit stops a tree that loops back on itself from recursing forever.
void walk(QAccessibleInterface* face, const QString& path, std::vector<Node>& nodes, int depth = 0) {
    if (!face || !face->isValid() || depth > 40) return;
    // An invisible node is dropped together with everything below it, so a view has to be shown
    // before it is walked.
    if (face->state().invisible) return;
    // The path is the chain of roles in hexadecimal: a button (0x2b) directly inside a window
    // (0x9) gets "/9/2b".
    const QString here = path + QStringLiteral("/") + QString::number(face->role(), 16);
    nodes.push_back({face->role(), face->text(QAccessible::Name), here});
    for (int i = 0; i < face->childCount(); ++i) walk(face->child(i), here, nodes, depth + 1);
}

void expectEveryControlNamed(QWidget& view) {
    std::vector<Node> nodes;
    walk(QAccessible::queryAccessibleInterface(&view), QString(), nodes);
    // With no nodes the loops below would pass without checking anything. The assertion returns
    // from this helper only, so the calling test goes on.
    ASSERT_FALSE(nodes.empty());
    std::map<QString, int> buttonNames;
    for (const Node& node : nodes) {
        EXPECT_FALSE(isASymbolName(node.name)) << "read as a symbol's name: " << node.name.toStdString();
        // A frame that only groups is heard by the name of its group.
        if (node.role == QAccessible::Border) {
            EXPECT_FALSE(node.name.trimmed().isEmpty()) << "a nameless frame at " << node.path.toStdString();
        }
        // Text, graphics and other nodes may repeat a name; only buttons have to be unique.
        if (!isButton(node.role)) continue;
        EXPECT_FALSE(node.name.trimmed().isEmpty()) << "a nameless button at " << node.path.toStdString();
        ++buttonNames[node.name];
    }
    // Counting first gives one failure per repeated name, with its total, instead of one for each
    // extra button. Names are compared exactly, without trimming.
    for (const auto& [name, count] : buttonNames)
        EXPECT_EQ(count, 1) << count << " buttons are named \"" << name.toStdString() << "\"";
}

class ControlNamesTest : public ShellTest {
protected:
    static void show(QWidget& view) {
        view.resize(640, 900);
        view.show();
        settle();
    }
    // The state is set directly on the job, so a row can be shown as finished, failed or uploading
    // without a transfer being run. The size is 3 << 20 bytes, which is 3 MiB.
    SendJobPtr job(const QString& name, SendJobState state, bool toSelf = false) {
        SendPlan plan;
        plan.name = name;
        plan.size = 3 << 20;
        SendOptions options;
        options.toSelf = toSelf;
        auto made = std::make_shared<SendJob>(plan, options, SendJob::Origin::devices);
        made->setState(std::move(state));
        return made;
    }
    // The code ends in the last three characters of the id: "h00002" gives "123002". Entries meant
    // to have different codes therefore need ids that differ there.
    HistoryEntry sent(const QString& id, const QString& name) {
        HistoryEntry e = entry(id, QStringLiteral("123") + id.right(3), 86400);
        e.name = name;
        return e;
    }
    // Two of every kind of job row: the same buttons twice, told apart by their names.
    std::vector<SendJobPtr> jobs(bool toSelf = false) {
        // The two finished jobs offer the same kind of row under different file names, and each
        // carries a history entry of the same name as its job.
        return {job(QStringLiteral("Receipt 88.pdf"), SendJobState::done(sent(QStringLiteral("j00001"), "Receipt 88.pdf")), toSelf),
                job(QStringLiteral("Invoice 12.pdf"), SendJobState::done(sent(QStringLiteral("j00002"), "Invoice 12.pdf")), toSelf),
                job(QStringLiteral("Scan 1.png"), SendJobState::of(Kind::uploading), toSelf)};
    }
    // A transfer on the account sent to the user's devices, all of the same name.
    TransferMeta accountItem(const QString& id, double secondsFromNow, std::optional<QString> code = std::nullopt) {
        TransferMeta item;
        item.id = id;
        item.name = QStringLiteral("Scan.pdf");
        item.size = 4096;
        item.toSelf = true;
        item.code = code;
        // The expiry is in milliseconds since the epoch, counted from the fixture's clock: 3600
        // seconds adds 3,600,000.
        item.expiresAt = static_cast<double>(clock().now().toMSecsSinceEpoch()) + secondsFromNow * 1000.0;
        return item;
    }
    TransferMeta inboxItem(const QString& id, const QString& name) {
        TransferMeta item;
        item.id = id;
        item.name = name;
        item.size = 4096;
        // Both inbox items come from the same device, so the device name can't be what tells their
        // buttons apart.
        item.device = QStringLiteral("Phone");
        return item;
    }
};

TEST_F(ControlNamesTest, EveryViewWithAListNamesEachControlOnce) {
    ViewTestAccess::setToken(model(), QStringLiteral("token"));
    struct Place {
        const char* what;
        std::function<std::unique_ptr<QWidget>()> make;
    };
    // Each lambda runs only when the loop below reaches it, so it fills the model just before
    // building its view. The places share one model, and what one of them sets can still be there
    // for the next.
    const Place places[] = {
        {"the tray panel with jobs and recent links",
         [&] {
             ViewTestAccess::setJobs(model(), jobs());
             ViewTestAccess::setHistory(model(), {sent(QStringLiteral("h00001"), QStringLiteral("Receipt 88.pdf")),
                                                  sent(QStringLiteral("h00002"), QStringLiteral("Invoice 12.pdf"))});
             return std::make_unique<TrayPanel>(model());
         }},
        {"\"Other transfers\" rows",
         [&] {
             auto rows = std::make_unique<QWidget>();
             auto* column = new QVBoxLayout(rows.get());
             // The layout hands each row to the parent widget, which deletes them when the view is
             // reset.
             for (const SendJobPtr& each : jobs()) column->addWidget(new SendJobView(model(), each, true));
             column->addWidget(new SendJobView(model(), job(QStringLiteral("a.txt"), SendJobState::failed("Gone.")), true));
             column->addWidget(new SendJobView(model(), job(QStringLiteral("b.txt"), SendJobState::failed("Gone.")), true));
             column->addWidget(new SendJobView(model(), job(QStringLiteral("c.txt"), SendJobState::of(Kind::cancelled)), true));
             column->addWidget(new SendJobView(model(), job(QStringLiteral("d.txt"), SendJobState::of(Kind::cancelled)), true));
             return rows;
         }},
        {"the My devices screen with its inbox and jobs",
         [&] {
             ViewTestAccess::setJobs(model(), jobs(true));
             // The inbox reuses the names of the two finished jobs, so a job's button and an inbox
             // button that end up with the same name also fail the check.
             ViewTestAccess::setInbox(model(), {inboxItem(QStringLiteral("t1"), QStringLiteral("Receipt 88.pdf")),
                                                inboxItem(QStringLiteral("t2"), QStringLiteral("Invoice 12.pdf"))});
             return std::make_unique<DevicesView>(model());
         }},
        {"the staged files",
         [&] {
             ViewTestAccess::setStaged(model(), {fileURL("one.txt", "1"), fileURL("two.txt", "2")});
             return std::make_unique<StagingPanel>(model());
         }},
        {"the History screen, two sends of one name",
         [&] {
             // The first two entries share a file name and differ in id and code (123001 and
             // 123002), so a button named by the file alone would appear twice.
             ViewTestAccess::setHistory(model(), {sent(QStringLiteral("h00001"), QStringLiteral("Receipt 88.pdf")),
                                                  sent(QStringLiteral("h00002"), QStringLiteral("Receipt 88.pdf")),
                                                  sent(QStringLiteral("h00003"), QStringLiteral("Invoice 12.pdf"))});
             return std::make_unique<HistoryView>(model());
         }},
        {"History's Account list, sent to my devices, two of one name without a code",
         [&] {
             // All three items are called "Scan.pdf". The first two have no code either, which
             // leaves their expiry, one hour against seven days, as the visible difference.
             ViewTestAccess::setAccount(model(), {accountItem(QStringLiteral("a1"), 3600), accountItem(QStringLiteral("a2"), 7 * 86400),
                                                  accountItem(QStringLiteral("a3"), 86400, QStringLiteral("654321"))});
             auto view = std::make_unique<HistoryView>(model());
             view->sourceButton(HistoryView::Source::account)->click();
             // Set again after the switch, so the rows walked are these three whatever the click
             // does to the account's list.
             ViewTestAccess::setAccount(model(), {accountItem(QStringLiteral("a1"), 3600), accountItem(QStringLiteral("a2"), 7 * 86400),
                                                  accountItem(QStringLiteral("a3"), 86400, QStringLiteral("654321"))});
             return view;
         }},
        {"the Send screen with files staged",
         [&] {
             ViewTestAccess::setStaged(model(), {fileURL("one.txt", "1"), fileURL("two.txt", "2")});
             return std::make_unique<SendView>(model());
         }},
        {"the General settings with both folders chosen",
         [&] {
             settings().setValue(keys::downloadFolder, QStringLiteral("/tmp/in"));
             settings().setValue(keys::tempFolder, QStringLiteral("/tmp/work"));
             return std::make_unique<GeneralSettings>(model());
         }},
    };
    for (const Place& place : places) {
        // Adds the place to each failure message, since all the places share the same checks.
        SCOPED_TRACE(place.what);
        std::unique_ptr<QWidget> view = place.make();
        show(*view);
        expectEveryControlNamed(*view);
        // The view goes before the jobs are cleared, so it never has to react to their removal.
        // Only the jobs are emptied here; history, inbox and staged files stay until another place
        // replaces them.
        view.reset();
        ViewTestAccess::setJobs(model(), {});
        settle();
    }
}

TEST_F(ControlNamesTest, TheHistoryPickerIsANamedGroupOfTwoExclusiveChoices) {
    HistoryView view(model());
    show(view);
    QAccessibleInterface* local = QAccessible::queryAccessibleInterface(view.sourceButton(HistoryView::Source::local));
    QAccessibleInterface* account =
        QAccessible::queryAccessibleInterface(view.sourceButton(HistoryView::Source::account));
    ASSERT_TRUE(local && account);
    EXPECT_EQ(local->role(), QAccessible::RadioButton);
    EXPECT_EQ(account->role(), QAccessible::RadioButton);
    EXPECT_EQ(local->text(QAccessible::Name), QStringLiteral("This Computer"));
    EXPECT_TRUE(local->state().checked);
    EXPECT_FALSE(account->state().checked);
    // The group is reached from the button upwards, as the direct accessible parent, so a layer
    // added between the two would fail the role check below.
    QAccessibleInterface* group = local->parent();
    ASSERT_TRUE(group);
    EXPECT_EQ(group->role(), QAccessible::Grouping);
    EXPECT_FALSE(group->text(QAccessible::Name).isEmpty());

    // Chosen through the accessible action, as an assistive tool chooses.
    ASSERT_TRUE(account->actionInterface());
    // Events are settled before the result is read, because a press through the accessible
    // interface need not take effect before doAction returns.
    account->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    settle();
    // Both sides are checked: the view's own source and the checked state an assistive tool reads,
    // including that the old choice was released.
    EXPECT_EQ(view.source(), HistoryView::Source::account);
    EXPECT_TRUE(account->state().checked);
    EXPECT_FALSE(local->state().checked);
}

}  // namespace
}  // namespace fw::test

namespace fw::test {
namespace {

// The symbol after the name of a transfer sent to the user's devices says so.
TEST_F(ControlNamesTest, TheDevicesSymbolOfAHistoryRowSaysWhatItMeans) {
    ViewTestAccess::setToken(model(), QStringLiteral("token"));
    HistoryView view(model());
    view.sourceButton(HistoryView::Source::account)->click();
    // Both items are marked as sent to the user's own devices by accountItem, hence the two
    // symbols expected below.
    ViewTestAccess::setAccount(model(), {accountItem(QStringLiteral("a1"), 3600), accountItem(QStringLiteral("a2"), 86400)});
    show(view);
    std::vector<Node> nodes;
    walk(QAccessible::queryAccessibleInterface(&view), QString(), nodes);
    // Only graphics with exactly this name count, so the same words in a label would not make up
    // for a symbol without a name.
    const auto said = std::count_if(nodes.begin(), nodes.end(), [](const Node& node) {
        return node.role == QAccessible::Graphic && node.name == QLatin1String("sent to my devices");
    });
    EXPECT_EQ(said, 2);
}

// The tray's panel is a window to an assistive tool, named as the application.
TEST_F(ControlNamesTest, TheTrayPanelIsAWindowNamedFerrywell) {
    TrayPanel panel(model());
    show(panel);
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(&panel);
    // Checked before use, as the query can return null.
    ASSERT_TRUE(face);
    EXPECT_EQ(face->role(), QAccessible::Window);
    EXPECT_EQ(face->text(QAccessible::Name), QStringLiteral("Ferrywell"));
}

}  // namespace
}  // namespace fw::test
