// Names from outside, as the user reads them: a transfer, a file inside it, an inbox
// item, a history entry, a job or a device named with the controls that turn text around
// on screen ("report\u202Etxt.exe" reads "reportexe.txt") shows the same "_" as the file it
// becomes, in every view and in the notifications, notices and menu items built from it;
// a name that looks like markup shows as typed. Wherever a name enters a sentence (a
// caption, a summary, a notification, a menu item, a question) it stands isolated, so that
// neither a control nor its script moves the words around it. The views are walked whole:
// every label (a shortened one by its whole text), tooltip, accessible name, button title
// and window title. What turns text around is told by each character's bidirectional class.

#include "service/api_client.h"
#include "screens/history/history_row.h"
#include "screens/history/history_view.h"
#include "screens/devices/inbox_row.h"
#include "screens/receive/receive_view.h"
#include "screens/send/staging_panel.h"
#include "screens/receive/transfer_card.h"
#include "shell/tray/tray_menu.h"
#include "shell/tray/tray_panel.h"
#include "shell_fixture.h"
#include "support/bidi_controls.h"
#include "views/send_job_view.h"
#include "support/widgets/shown_texts.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <span>

namespace fw::test {
namespace {

using Kind = SendJobState::Kind;
using Origin = SendJob::Origin;

struct Name {
    const char* what;
    QString given;  // as the service, the history or the file system has it
    QString shown;  // as every view and notification shows it
};

const Name kNames[] = {
    {"a right-to-left override", QStringLiteral("report\u202Etxt.exe"), QStringLiteral("report_txt.exe")},
    {"every embedding, override, isolate and mark",
     QStringLiteral("a\u202Ab\u202Bc\u202Cd\u202De\u2066f\u2067g\u2068h\u2069i\u200Ej\u200Fk\u061Cl.pdf"),
     QStringLiteral("a_b_c_d_e_f_g_h_i_j_k_l.pdf")},
    {"markup", QStringLiteral("<b>bold &amp; co.txt"), QStringLiteral("<b>bold &amp; co.txt")},
    {"Hebrew", QStringLiteral("דוח רבעוני.pdf"), QStringLiteral("דוח רבעוני.pdf")},
};

// Nothing that turns text around is left but our own: the isolation of a clean name, and
// a line's direction mark at its start.
void expectNoTextTurners(const QString& text) {
    const QString rest = withoutIsolatesOfCleanParts(text);
    EXPECT_FALSE(hasTextTurners(rest.mid(rest.isEmpty() || !isDirectionMark(rest[0]) ? 0 : 1))) << spelled(text);
}

// A line that holds the name among other words holds it isolated. A path that ends in
// the name is no sentence: it stands alone (a notification's body).
void expectIsolatedInSentences(const QString& line, const QString& name) {
    if (!line.contains(name) || line == name || line.endsWith(u'/' + name)) return;
    for (qsizetype at = line.indexOf(name); at >= 0; at = line.indexOf(name, at + 1)) {
        // First strong isolate: the name's own first strong character decides its direction.
        const bool isolatedHere = at > 0 && line[at - 1].direction() == QChar::DirFSI &&
                                  at + name.size() < line.size() && line[at + name.size()].direction() == QChar::DirPDI;
        EXPECT_TRUE(isolatedHere) << "not isolated in " << spelled(line);
    }
}

void expectShownAsPlaced(const ShownTexts& reading, const Name& name) {
    bool found = false;
    for (const QString& line : reading.drawn) found = found || withoutIsolatesOfCleanParts(line).contains(name.shown);
    std::string lines;
    for (const QString& line : reading.drawn) lines += "\n  " + spelled(line);
    EXPECT_TRUE(found) << "no line shows " << spelled(name.shown) << "; the lines:" << lines;
    for (const QString& text : reading.all()) expectNoTextTurners(text);
    for (const QString& line : reading.drawn) expectIsolatedInSentences(line, name.shown);
}

SendJobPtr sendJob(const QString& name, SendJobState state) {
    SendPlan plan;
    plan.name = name;
    plan.size = 3 << 20;
    auto job = std::make_shared<SendJob>(plan, SendOptions{}, Origin::menuBar);
    job->setState(std::move(state));
    return job;
}

class DisplayedNamesTest : public ShellTest {
protected:
    static ShownTexts shown(QWidget& view) {
        view.resize(640, 480);
        view.show();
        settle();
        return shownTexts(view);
    }
    TransferMeta transfer(const QString& name) {
        TransferMeta meta;
        meta.id = QStringLiteral("t1");
        meta.name = name;
        meta.size = 4096;
        return meta;
    }
    HistoryEntry sentEntry(const QString& name) {
        HistoryEntry e = entry(QStringLiteral("h1"), QStringLiteral("123456"), 86400);
        e.name = name;
        return e;
    }

    // What was posted since the last call, with the notice banner's text.
    ShownTexts posted() {
        ShownTexts reading;
        for (const PostedNotification& n : fakes().notifications->posted) reading.drawn << n.title << n.body;
        fakes().notifications->posted.clear();
        if (model().notice()) reading.drawn << *model().notice();
        ViewTestAccess::setNotice(model(), std::nullopt);
        return reading;
    }
    // A file to send under its own folder (each case sends its own).
    std::filesystem::path fileToSend(const std::string& folder, const QString& name, size_t size) {
        return files().file("files/" + folder + "/" + name.toStdString(), std::string(size, 'x'));
    }
    SendJobPtr startFromTray(const std::filesystem::path& file) {
        SendOptions options;
        options.expiresIn = model().defaultExpiry();
        return ModelTestAccess::startJob(model(), SendPlan::build({file}), options, Origin::menuBar);
    }
    // A transfer on the service, described as a lookup describes it.
    TransferMeta seeded(const QString& name, std::optional<std::string> owner = std::nullopt) {
        fw::local::SeedSpec spec;
        spec.name = name.toStdString();
        spec.bytes = "some bytes";
        if (owner) {
            spec.ownerBearer = owner;
            spec.toSelf = true;
            spec.device = "Phone";
        }
        return APIClient().fetchTransfer(QString::fromStdString(service().seedTransfer(spec).id));
    }
    // An item of the user's inbox sent from a device of this name.
    void seededFrom(const QString& device, const std::string& owner) {
        fw::local::SeedSpec spec;
        spec.name = "photo.jpg";
        spec.bytes = "some bytes";
        spec.ownerBearer = owner;
        spec.toSelf = true;
        spec.device = device.toStdString();
        service().seedTransfer(spec);
    }
};

// Devices name themselves: as hostile as a file name, shown cleaned the same way and
// never as markup; a real right-to-left name stays as it is.
const Name kDevices[] = {
    {"an override and markup that loads an image",
     QStringLiteral("\u202E<b><font size=6 color=red>Phone</font></b> <img src=/usr/share/pixmaps/debian-logo.png>"),
     QStringLiteral("_<b><font size=6 color=red>Phone</font></b> <img src=/usr/share/pixmaps/debian-logo.png>")},
    {"every embedding, override, isolate and mark", QStringLiteral("P\u202Ah\u2067o\u2069n\u200Fe"),
     QStringLiteral("P_h_o_n_e")},
    {"Hebrew", QStringLiteral("הטלפון של דנה"), QStringLiteral("הטלפון של דנה")},
};

// The names and the classes of their characters agree: what turns text around is what
// the shown form replaces with "_".
TEST(HostileNames, AreShownWithAReplacementWhereTheyTurnTextAround) {
    for (const std::span<const Name> names : {std::span<const Name>(kNames), std::span<const Name>(kDevices)})
        for (const Name& name : names) {
            SCOPED_TRACE(name.what);
            ASSERT_EQ(name.given.size(), name.shown.size());
            for (qsizetype i = 0; i < name.given.size(); ++i)
                EXPECT_EQ(turnsTextAround(name.given[i]), name.given[i] != name.shown[i]) << i;
        }
}

TEST_F(DisplayedNamesTest, ADevicesNameShowsCleanedAndAsTyped) {
    const std::string token = addSignedInAccount();
    settings().setValue(keys::inboxSeeded, true);  // every item that arrives is announced
    model().refreshMe();
    ASSERT_TRUE(waitForIdle());
    for (const Name& device : kDevices) {
        SCOPED_TRACE(device.what);
        {
            SCOPED_TRACE("an inbox row's caption");
            TransferMeta item = transfer(QStringLiteral("photo.jpg"));
            item.device = device.given;
            InboxRow row(model(), item);
            expectShownAsPlaced(shown(row), device);
        }
        {
            SCOPED_TRACE("the Receive card's summary");
            TransferMeta meta = transfer(QStringLiteral("photo.jpg"));
            meta.toSelf = true;
            meta.device = device.given;
            meta.hasPassword = true;  // a part after the device's
            ViewTestAccess::setLookup(model(), LookupState::found(meta));
            ReceiveView view(model());
            expectShownAsPlaced(shown(view), device);
        }
        {
            SCOPED_TRACE("the notification of a new item");
            seededFrom(device.given, token);
            model().pollInbox(true);
            ASSERT_TRUE(waitForIdle());
            const ShownTexts reading = posted();
            ASSERT_FALSE(reading.drawn.isEmpty()) << "nothing was posted";
            expectShownAsPlaced(reading, device);
        }
    }
}

TEST_F(DisplayedNamesTest, EveryViewShowsANameAsItsFileWillBeNamed) {
    struct Place {
        const char* what;
        std::function<ShownTexts(const QString& name)> read;
    };
    const Place places[] = {
        {"the Receive screen's card",
         [&](const QString& name) {
             ViewTestAccess::setLookup(model(), LookupState::found(transfer(name)));
             ReceiveView view(model());
             return shown(view);
         }},
        {"the Receive card's file list",
         [&](const QString& name) {
             TransferMeta meta = transfer(QStringLiteral("bundle.zip"));
             meta.isZip = true;
             meta.files = std::vector<FileEntry>{{name, 10}, {QStringLiteral("other.txt"), 20}};
             ViewTestAccess::setLookup(model(), LookupState::found(meta));
             ReceiveView view(model());
             view.transferCard()->filesToggle()->click();
             return shown(view);
         }},
        {"the staging summary",
         [&](const QString& name) {
             SendPlan plan;
             plan.name = name;
             plan.size = 4096;
             ViewTestAccess::setStagedPlan(model(), plan);
             StagingPanel panel(model());
             const ShownTexts reading = shown(panel);
             ViewTestAccess::setStagedPlan(model(), std::nullopt);
             return reading;
         }},
        {"an inbox row",
         [&](const QString& name) {
             InboxRow row(model(), transfer(name));
             return shown(row);
         }},
        {"an inbox row showing the item's title",
         [&](const QString& name) {
             TransferMeta item = transfer(QStringLiteral("photo.jpg"));
             item.title = name;
             InboxRow row(model(), item);
             return shown(row);
         }},
        {"a History row of this computer",
         [&](const QString& name) {
             ViewTestAccess::setHistory(model(), {sentEntry(name)});
             HistoryView view(model());
             return shown(view);
         }},
        {"a History row of the account",
         [&](const QString& name) {
             // Switched while signed out, so that nothing loads over the scripted list.
             ViewTestAccess::setToken(model(), std::nullopt);
             HistoryView view(model());
             view.setSource(HistoryView::Source::account);
             ViewTestAccess::setToken(model(), QStringLiteral("token"));
             TransferMeta meta = transfer(name);
             meta.code = QStringLiteral("123456");
             ViewTestAccess::setAccount(model(), {meta});
             settle();
             // Not shown: a shown account list asks the service for the account's own.
             const ShownTexts reading = shownTexts(view);
             ViewTestAccess::setToken(model(), std::nullopt);
             return reading;
         }},
        {"the History screen's delete question",
         [&](const QString& name) {
             ViewTestAccess::setHistory(model(), {sentEntry(name)});
             HistoryView view(model());
             shown(view);
             view.localRows().at(0)->values().onDelete();
             settle();
             // The question alone: the row under it shows the name too.
             return shownTexts(*view.deleteDialog());
         }},
        {"the tray panel's recent link",
         [&](const QString& name) {
             ViewTestAccess::setHistory(model(), {sentEntry(name)});
             TrayPanel panel(model());
             return shown(panel);
         }},
        {"the tray menu's recent link",
         [&](const QString& name) {
             ViewTestAccess::setHistory(model(), {sentEntry(name)});
             TrayMenuIds ids;
             ShownTexts reading;
             for (const TrayMenuItem& item : trayMenuItems(model(), ids)) reading.drawn << item.title;
             return reading;
         }},
        {"the tray panel's jobs",
         [&](const QString& name) {
             ViewTestAccess::setHistory(model(), {});
             ViewTestAccess::setJobs(model(), {sendJob(name, SendJobState::of(Kind::uploading)),
                                               sendJob(name, SendJobState::done(sentEntry(name))),
                                               sendJob(name, SendJobState::failed(QStringLiteral("Gone.")))});
             TrayPanel panel(model());
             const ShownTexts reading = shown(panel);
             ViewTestAccess::setJobs(model(), {});
             return reading;
         }},
        {"the Send screen's job cards",
         [&](const QString& name) {
             QWidget cards;
             auto* column = new QVBoxLayout(&cards);
             for (SendJobState state : {SendJobState::of(Kind::uploading), SendJobState::failed(QStringLiteral("Gone.")),
                                        SendJobState::of(Kind::cancelled), SendJobState::done(sentEntry(name))})
                 column->addWidget(new SendJobView(model(), sendJob(name, std::move(state)), false));
             return shown(cards);
         }},
    };
    for (const Place& place : places) {
        for (const Name& name : kNames) {
            SCOPED_TRACE(std::string(place.what) + ", " + name.what);
            expectShownAsPlaced(place.read(name.given), name);
        }
    }
}

TEST_F(DisplayedNamesTest, NotificationsAndNoticesNameItAsItsFileWillBeNamed) {
    fw::local::AccountSpec account;
    account.limits = {1000, {3600}};
    const std::string token = addSignedInAccount(account);
    settings().setValue(keys::inboxSeeded, true);  // every item that arrives is announced
    settings().setValue(keys::downloadFolder, QString::fromStdString((root() / "Received").string()));
    fakes().activity->active = false;
    model().refreshMe();
    ASSERT_TRUE(waitForIdle());

    struct Case {
        const char* what;
        std::function<ShownTexts(const QString& name)> read;
    };
    const Case cases[] = {
        {"a new inbox item",
         [&](const QString& name) {
             seeded(name, token);
             model().pollInbox(true);
             EXPECT_TRUE(waitForIdle());
             return posted();
         }},
        {"a finished download",
         [&](const QString& name) {
             const TransferMeta meta = seeded(name);
             model().startDownload(meta, std::nullopt, false, true);
             EXPECT_TRUE(waitForEnd(model().download(meta.id)));
             return posted();
         }},
        {"a failed download",
         [&](const QString& name) {
             const TransferMeta meta = seeded(name);
             service().addFault({"GET", "/dl/" + meta.id.toStdString(), 0, 1,
                                 fw::local::fault::Status{404, R"({"error":"not_found","message":"Gone."})"}});
             model().startDownload(meta, std::nullopt, false, true);
             EXPECT_TRUE(waitForEnd(model().download(meta.id)));
             return posted();
         }},
        {"a finished send from the tray",
         [&](const QString& name) {
             EXPECT_TRUE(waitForEnd(startFromTray(fileToSend("sent", name, 10))));
             return posted();
         }},
        {"a failed send from the tray",
         [&](const QString& name) {
             service().addFault({"POST", "/api/transfers", 0, 1, fw::local::fault::Status{}});
             EXPECT_TRUE(waitForEnd(startFromTray(fileToSend("failed", name, 10))));
             return posted();
         }},
        {"a send from the tray over the account's limit",
         [&](const QString& name) {
             model().quickSend({QUrl::fromLocalFile(QString::fromStdString(fileToSend("big", name, 2000).string()))},
                               false, Origin::menuBar);
             EXPECT_TRUE(waitForIdle());
             return posted();
         }},
    };
    for (const Case& c : cases) {
        for (const Name& name : kNames) {
            SCOPED_TRACE(std::string(c.what) + ", " + name.what);
            const ShownTexts reading = c.read(name.given);
            ASSERT_FALSE(reading.drawn.isEmpty()) << "nothing was posted";
            expectShownAsPlaced(reading, name);
        }
    }
}

// A menu item is drawn by the tray's own toolkit, which takes a line's direction from its
// first strong character: each starts with the mark of the interface's direction, also in
// a right-to-left interface ("-reverse").
TEST_F(DisplayedNamesTest, AMenuItemTakesTheInterfacesDirection) {
    ViewTestAccess::setHistory(model(), {sentEntry(QStringLiteral("דוח.pdf"))});
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        SCOPED_TRACE(direction == Qt::RightToLeft ? "right to left" : "left to right");
        QGuiApplication::setLayoutDirection(direction);
        TrayMenuIds ids;
        int links = 0;
        for (const TrayMenuItem& item : trayMenuItems(model(), ids)) {
            if (item.kind != TrayMenuItem::Kind::copyLink) continue;
            ++links;
            ASSERT_FALSE(item.title.isEmpty());
            const QChar first = item.title[0];
            EXPECT_TRUE(isDirectionMark(first)) << spelled(item.title);
            const bool rightToLeft = first.direction() == QChar::DirR || first.direction() == QChar::DirAL;
            EXPECT_EQ(rightToLeft, direction == Qt::RightToLeft) << spelled(item.title);
        }
        EXPECT_EQ(links, 1);
    }
    QGuiApplication::setLayoutDirection(Qt::LeftToRight);
}

}  // namespace
}  // namespace fw::test
