// Tab switches of the main window with the amounts of data a user reaches: History with
// 300 entries (the history's cap) and My devices with an inbox of 100 items, each beside
// a peer from the same run: a page of plain Qt rows (labels, and a button for the inbox)
// showing the same texts, built alone in a window of the same size. With empty lists the
// same switches give the screens' own cost.
//
// A switch is timed from the tab's change in the model to the end of a synchronous paint
// of the whole window, the posted layout work done before it, and what follows it until
// the event loop would wait; a peer's page from its construction to the same point. Needs a display
// (bench/ui.sh runs it under Xvfb inside a private session bus).
//
// Usage: ui_bench [ROUNDS]

#include "local_service.h"
#include "event_loop_steps.h"
#include "model/app_model.h"
#include "model/background.h"
#include "platform/settings.h"
#include "service/transport.h"
#include "shell/content_view.h"
#include "shell/main_window.h"
#include "transfer/background_tasks.h"
#include "views/formatters.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTimeZone>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using fw::bench::layOutAndPaint;
using fw::bench::settle;

namespace {

constexpr int kHistoryEntries = 300;
constexpr int kInboxItems = 100;

[[noreturn]] void die(const std::string& what) {
    std::fprintf(stderr, "ui_bench: %s\n", what.c_str());
    std::exit(1);
}

// Names of the kinds people send, so that the type icons differ as they do in real lists.
const char* const kNames[] = {"Boarding pass.pdf", "IMG_4021.HEIC",   "Site photos.zip",   "Keynote draft.key",
                              "Invoice March.pdf", "holiday.mov",     "notes.txt",         "backup.tar.gz",
                              "Contract v3.docx",  "budget.xlsx",     "song.mp3",          "Screenshot 12.png",
                              "slides.pptx",       "README",          "design.sketch",     "photo.jpg"};
constexpr size_t kNameCount = sizeof(kNames) / sizeof(kNames[0]);

QString nameOf(int i) { return QString("%1 %2").arg(i).arg(QLatin1String(kNames[i % kNameCount])); }

std::vector<fw::HistoryEntry> historyEntries(const QDateTime& now) {
    std::vector<fw::HistoryEntry> entries;
    for (int i = 0; i < kHistoryEntries; ++i) {
        fw::HistoryEntry entry;
        entry.id = QString("h%1").arg(i);
        entry.code = QString::number(100000 + i * 2311 % 900000);
        entry.url = "https://ferrywell.example/d/" + entry.id;
        entry.name = nameOf(i);
        entry.size = int64_t{1} << (10 + i % 22);
        entry.ownerToken = "owner-" + entry.id;
        // Newest first; the older ones have expired.
        const QDateTime expires = now.addSecs(3 * 86400 - static_cast<qint64>(i) * 3600);
        entry.expiresAt = static_cast<double>(expires.toMSecsSinceEpoch());
        entry.createdAt = static_cast<double>(expires.addDays(-3).toMSecsSinceEpoch());
        if (i % 5 == 0) entry.toSelf = true;
        if (i % 7 == 0) entry.extended = true;
        entries.push_back(entry);
    }
    return entries;
}

// ---- Timing a paint ----



double msSince(const QElapsedTimer& clock) { return static_cast<double>(clock.nsecsElapsed()) / 1e6; }

struct Figures {
    std::vector<double> ms;
    double median() const {
        std::vector<double> sorted = ms;
        std::sort(sorted.begin(), sorted.end());
        return sorted.empty() ? -1 : sorted[sorted.size() / 2];
    }
    double worst() const { return ms.empty() ? -1 : *std::max_element(ms.begin(), ms.end()); }
};

// ---- Our side: the real window on a model over the desktop layers ----

struct OurSide {
    std::unique_ptr<fw::AppModel> model;
    std::unique_ptr<fw::MainWindow> window;
};

OurSide openWindow(const fs::path& dataHome, const QString& token, const std::vector<fw::HistoryEntry>& history) {
    // Each side its own data folder, so each model restores its own history file; the
    // token goes to the session's keyring, where a signed-in start finds it.
    fs::create_directories(dataHome);
    setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
    fw::Platform platform = fw::Platform::desktop();
    platform.settings->setValue(fw::keys::downloadFolder, QString::fromStdString((dataHome / "downloads").string()));
    if (!platform.tokens->save(token)) die("cannot keep the token in the keyring");
    QFile file(QString::fromStdString((platform.settings->appSupportFolder() / "history.json").string()));
    if (!file.open(QIODevice::WriteOnly) || file.write(fw::encodeHistory(history)) < 0) die("cannot write the history");
    file.close();

    OurSide side;
    side.model = std::make_unique<fw::AppModel>(platform);
    if (side.model->history().size() != history.size()) die("the model did not restore the history");
    if (side.model->isSignedIn()) {
        side.model->pollInbox(true);
        settle(*side.model, 200);
    }
    side.window = std::make_unique<fw::MainWindow>(*side.model, fw::MainWindow::Commands{});
    side.window->show();
    layOutAndPaint(side.window.get());
    settle(*side.model, 200);
    return side;
}

// One switch from the Send tab to `tab`, timed.
double switchTo(OurSide& side, fw::AppTab tab) {
    side.model->setTab(fw::AppTab::send);
    layOutAndPaint(side.window.get());
    settle(*side.model, 200);
    QElapsedTimer clock;
    clock.start();
    side.model->setTab(tab);
    layOutAndPaint(side.window.get());
    const double ms = msSince(clock);
    settle(*side.model, 200);
    return ms;
}

// ---- The peer: plain Qt rows of the same texts in a window of the same size ----

struct PlainRow {
    QString title;
    QString detail;
    QString trailing;  // the code; empty for none
    bool button = false;  // a "Download" button at the end
};

QWidget* plainPage(const std::vector<PlainRow>& rows, QWidget* window) {
    auto* page = new QScrollArea(window);
    page->setWidgetResizable(true);
    auto* panel = new QWidget;
    auto* column = new QVBoxLayout(panel);
    for (const PlainRow& row : rows) {
        auto* line = new QWidget(panel);
        auto* layout = new QHBoxLayout(line);
        auto* texts = new QVBoxLayout;
        texts->addWidget(new QLabel(row.title, line));
        texts->addWidget(new QLabel(row.detail, line));
        layout->addLayout(texts, 1);
        if (!row.trailing.isEmpty()) layout->addWidget(new QLabel(row.trailing, line));
        if (row.button) layout->addWidget(new QPushButton(QStringLiteral("Download"), line));
        column->addWidget(line);
    }
    column->addStretch(1);
    page->setWidget(panel);
    return page;
}

double plainSwitch(QWidget* window, const std::vector<PlainRow>& rows) {
    QElapsedTimer clock;
    clock.start();
    QWidget* page = plainPage(rows, window);
    window->layout()->addWidget(page);
    page->show();
    layOutAndPaint(window);
    const double ms = msSince(clock);
    delete page;
    QCoreApplication::processEvents();
    return ms;
}

std::vector<PlainRow> historyTexts(const std::vector<fw::HistoryEntry>& entries, const QDateTime& now) {
    std::vector<PlainRow> rows;
    for (const fw::HistoryEntry& entry : entries) {
        const QDateTime expires =
            QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(entry.expiresAt), QTimeZone::utc());
        const bool dead = expires < now;
        const QString detail = fw::formatByteCount(entry.size) + " · " +
                               (dead ? QStringLiteral("expired") : "expires " + fw::formatRelativeTime(expires, now));
        rows.push_back({entry.name, detail, dead ? QString() : entry.code.left(3) + ' ' + entry.code.mid(3), false});
    }
    return rows;
}

std::vector<PlainRow> inboxTexts(const std::vector<fw::TransferMeta>& inbox, const QDateTime& now) {
    std::vector<PlainRow> rows;
    for (const fw::TransferMeta& item : inbox) {
        QString detail = fw::formatByteCount(item.size);
        if (item.device) detail = "from " + *item.device + " · " + detail;
        if (const auto created = item.createdAt ? fw::momentOf(*item.createdAt) : std::nullopt)
            detail += " · " + fw::formatRelativeTime(*created, now);
        rows.push_back({item.title.value_or(item.name), detail, {}, true});
    }
    return rows;
}

void report(const char* what, const Figures& ours, const Figures* peer, const char* peerName) {
    std::printf("%-40s ours %7.1f ms (worst %6.1f)", what, ours.median(), ours.worst());
    if (peer)
        std::printf("   %s %7.1f ms (worst %6.1f)   ratio %.2f", peerName, peer->median(), peer->worst(),
                    ours.median() / peer->median());
    std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc >= 2 ? std::max(1, std::atoi(argv[1])) : 10;
    fw::initTransport();
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    fw::local::LocalService service;
    qputenv("FERRYWELL_SERVICE_URL", QByteArray::fromStdString(service.baseURL()));

    // The account whose inbox holds 100 items from the user's other devices, and one
    // whose inbox is empty.
    const std::string token = service.addAccount();
    fw::local::AccountSpec emptySpec;
    emptySpec.userId = "user-2";
    emptySpec.email = "other@example.com";
    const std::string emptyToken = service.addAccount(emptySpec);
    const char* const devices[] = {"iPhone", "Pixel 8", "Work laptop", "iPad"};
    for (int i = 0; i < kInboxItems; ++i) {
        fw::local::SeedSpec seed;
        seed.name = nameOf(i).toStdString();
        seed.bytes = std::string(static_cast<size_t>(16 + i), 'x');
        seed.ownerBearer = token;
        seed.toSelf = true;
        if (i % 3 != 0) seed.device = devices[i % 4];
        if (i % 9 == 0) seed.title = "Shared " + std::to_string(i);
        if (i % 11 == 0) seed.password = "secret";
        service.seedTransfer(seed);
    }

    const fs::path work = fs::temp_directory_path() / ("ferrywell-ui-bench-" + std::to_string(getpid()));
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const std::vector<fw::HistoryEntry> history = historyEntries(now);

    Figures history300, devices100, historyEmpty, devicesEmpty, plainHistory, plainInbox;
    {
        OurSide full = openWindow(work / "full", QString::fromStdString(token), history);
        if (full.model->inbox().size() != static_cast<size_t>(kInboxItems))
            die("the inbox holds " + std::to_string(full.model->inbox().size()) + " items");
        const std::vector<PlainRow> historyRows = historyTexts(history, now);
        const std::vector<PlainRow> inboxRows = inboxTexts(full.model->inbox(), now);
        QWidget plain;
        plain.resize(full.window->size());
        new QVBoxLayout(&plain);
        plain.show();
        layOutAndPaint(&plain);
        // One of each first, so that fonts, icons and styles are loaded for both sides.
        switchTo(full, fw::AppTab::history);
        switchTo(full, fw::AppTab::devices);
        plainSwitch(&plain, historyRows);
        plainSwitch(&plain, inboxRows);
        for (int i = 0; i < rounds; ++i) {
            history300.ms.push_back(switchTo(full, fw::AppTab::history));
            plainHistory.ms.push_back(plainSwitch(&plain, historyRows));
            devices100.ms.push_back(switchTo(full, fw::AppTab::devices));
            plainInbox.ms.push_back(plainSwitch(&plain, inboxRows));
        }
        full.window.reset();
        settle(*full.model, 200);
    }
    {
        OurSide empty = openWindow(work / "empty", QString::fromStdString(emptyToken), {});
        switchTo(empty, fw::AppTab::history);
        switchTo(empty, fw::AppTab::devices);
        for (int i = 0; i < rounds; ++i) {
            historyEmpty.ms.push_back(switchTo(empty, fw::AppTab::history));
            devicesEmpty.ms.push_back(switchTo(empty, fw::AppTab::devices));
        }
        empty.window.reset();
        settle(*empty.model, 200);
    }
    std::printf("tab switch to the first paint, median of %d (platform %s):\n", rounds,
                qPrintable(QGuiApplication::platformName()));
    report("History, 300 entries", history300, &plainHistory, "300 plain Qt rows");
    report("My devices, 100 inbox items", devices100, &plainInbox, "100 plain Qt rows");
    report("History, no entries", historyEmpty, nullptr, nullptr);
    report("My devices, empty inbox", devicesEmpty, nullptr, nullptr);

    std::error_code ignored;
    fs::remove_all(work, ignored);
    fw::shutdownModelWorkers(std::chrono::seconds(2));
    fw::shutdownBackgroundTasks(std::chrono::seconds(2));
    return 0;
}
