// Names from outside, as the user reads them: a transfer, a file inside it, an inbox
// item, a history entry or a job named with the controls that turn text around on screen
// ("report\u202Etxt.exe" reads "reportexe.txt") shows the same "_" as the file it becomes,
// in every view and in the notifications and notices built from it; a name that looks
// like markup shows as typed. The views are walked whole: every label (a shortened one
// by its whole text), tooltip, accessible name, button title and window title.

#include "service/api_client.h"
#include "screens/history_row.h"
#include "screens/history_view.h"
#include "screens/inbox_row.h"
#include "screens/receive_view.h"
#include "screens/transfer_card.h"
#include "shell/tray/tray_panel.h"
#include "shell_fixture.h"
#include "views/elided_label.h"
#include "views/send_job_view.h"

#include <QAbstractButton>
#include <QToolButton>
#include <QCoreApplication>
#include <QLabel>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTextDocument>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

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
};

bool turnsTextAround(QChar c) {
    const char16_t u = c.unicode();
    return (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069) || u == 0x200E || u == 0x200F || u == 0x061C;
}

// The text with every character that turns text around written as \uXXXX, for messages.
std::string spelled(const QString& text) {
    QString out;
    for (QChar c : text)
        out += turnsTextAround(c) ? QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0')).toUpper() : c;
    return out.toStdString();
}

// What a reader gets: the texts drawn as the name's line (labels, button titles, the
// posted titles and bodies) and the texts around them (tooltips, accessible names,
// window titles).
struct Reading {
    QStringList lines;
    QStringList around;
};

// A label that takes its text as markup draws the markup's text, not the text itself.
QString asDrawn(const QLabel& label) {
    const QString text = label.text();
    const Qt::TextFormat format = label.textFormat();
    if (format == Qt::PlainText || (format == Qt::AutoText && !Qt::mightBeRichText(text))) return text;
    QTextDocument document;
    document.setHtml(text);
    return document.toPlainText();
}

Reading read(const QWidget& root) {
    Reading reading;
    QList<const QWidget*> widgets{&root};
    for (const QWidget* child : root.findChildren<QWidget*>()) widgets << child;
    for (const QWidget* widget : widgets) {
        if (auto* elided = qobject_cast<const ElidedLabel*>(widget))
            reading.lines << elided->fullText() << asDrawn(*elided);
        else if (auto* label = qobject_cast<const QLabel*>(widget))
            reading.lines << asDrawn(*label);
        if (auto* button = qobject_cast<const QAbstractButton*>(widget)) reading.lines << button->text();
        reading.around << widget->toolTip() << widget->accessibleName() << widget->windowTitle();
    }
    return reading;
}

// The text without our own isolation of a clean name (U+2068 name U+2069), which keeps the
// parts around the name in place and is not part of it; a control inside still counts.
QString withoutOwnIsolation(QString text) {
    static const QRegularExpression own(
        QStringLiteral("\u2068([^\u2066-\u2069\u202A-\u202E\u200E\u200F\u061C]*)\u2069"));
    return text.replace(own, QStringLiteral("\\1"));
}

void expectShownAsPlaced(Reading reading, const Name& name) {
    for (QString& line : reading.lines) line = withoutOwnIsolation(line);
    for (QString& text : reading.around) text = withoutOwnIsolation(text);
    bool found = false;
    for (const QString& line : reading.lines) found = found || line.contains(name.shown);
    std::string lines;
    for (const QString& line : reading.lines) lines += "\n  " + spelled(line);
    EXPECT_TRUE(found) << "no line shows " << spelled(name.shown) << "; the lines:" << lines;
    for (const QStringList* texts : {&reading.lines, &reading.around})
        for (const QString& text : *texts)
            EXPECT_FALSE(std::any_of(text.begin(), text.end(), turnsTextAround)) << spelled(text);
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
    static Reading shown(QWidget& view) {
        view.resize(640, 480);
        view.show();
        settle();
        return read(view);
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
    Reading posted() {
        Reading reading;
        for (const PostedNotification& n : fakes().notifications->posted) reading.lines << n.title << n.body;
        fakes().notifications->posted.clear();
        if (model().notice()) reading.lines << *model().notice();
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
            SCOPED_TRACE("the notification of a new item");
            seededFrom(device.given, token);
            model().pollInbox(true);
            ASSERT_TRUE(waitForIdle());
            const Reading reading = posted();
            ASSERT_FALSE(reading.lines.isEmpty()) << "nothing was posted";
            expectShownAsPlaced(reading, device);
        }
    }
}

TEST_F(DisplayedNamesTest, EveryViewShowsANameAsItsFileWillBeNamed) {
    struct Place {
        const char* what;
        std::function<Reading(const QString& name)> read;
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
             const Reading reading = read(view);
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
             return read(*view.deleteDialog());
         }},
        {"the tray panel's recent link",
         [&](const QString& name) {
             ViewTestAccess::setHistory(model(), {sentEntry(name)});
             TrayPanel panel(model());
             return shown(panel);
         }},
        {"the tray panel's jobs",
         [&](const QString& name) {
             ViewTestAccess::setHistory(model(), {});
             ViewTestAccess::setJobs(model(), {sendJob(name, SendJobState::of(Kind::uploading)),
                                               sendJob(name, SendJobState::done(sentEntry(name))),
                                               sendJob(name, SendJobState::failed(QStringLiteral("Gone.")))});
             TrayPanel panel(model());
             const Reading reading = shown(panel);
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
        std::function<Reading(const QString& name)> read;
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
            const Reading reading = c.read(name.given);
            ASSERT_FALSE(reading.lines.isEmpty()) << "nothing was posted";
            expectShownAsPlaced(reading, name);
        }
    }
}

}  // namespace
}  // namespace fw::test
