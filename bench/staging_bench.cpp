// Staging many files at once (a file manager's "Open With" on a large selection): the
// time the window thread is busy from AppModel::stage to the end of a synchronous paint of
// the main window on the Send screen, for 1,000 files and for 16,000, side by side. The
// larger should cost about 16 times the smaller or less: staging costs in step with the
// number of files. Then, with the files staged and shown, the time to scroll the staging
// list to its end as a drag of the scroll bar to the bottom does, until the window is
// painted there: the rows in view are the same few for both lengths, so the two should
// cost about the same. Needs a display or the offscreen platform (bench/staging.sh).
//
// Usage: staging_bench WORK_DIR [SMALL] [LARGE] [ROUNDS]

#include "event_loop_steps.h"
#include "main_window_bench.h"
#include "model/app_model.h"
#include "platform/settings.h"
#include "service/transport.h"
#include "screens/send/staging_panel.h"
#include "shell/main_window.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QScrollArea>
#include <QScrollBar>
#include <QUrl>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

namespace fs = std::filesystem;
using fw::bench::layOutAndPaint;
using fw::bench::settle;

namespace {

QList<QUrl> filesIn(const fs::path& folder, int count) {
    fs::create_directories(folder);
    QList<QUrl> urls;
    urls.reserve(count);
    static const char* const kinds[] = {".jpg", ".pdf", ".txt", ".zip", ".mov", ".docx", ""};
    for (int i = 0; i < count; ++i) {
        const fs::path file = folder / ("file " + std::to_string(i) + kinds[i % 7]);
        if (!fs::exists(file)) std::ofstream(file) << i;
        urls.append(QUrl::fromLocalFile(QString::fromStdString(file.string())));
    }
    return urls;
}

// The best of rounds: stage the files on an empty Send screen and paint the window.
double stagingSeconds(fw::AppModel& model, QWidget* window, const QList<QUrl>& urls, int rounds) {
    double best = 1e100;
    for (int round = 0; round < rounds; ++round) {
        model.setStaged({});
        layOutAndPaint(window);
        settle(model, 2000);
        QElapsedTimer clock;
        clock.start();
        model.stage(urls, std::nullopt);
        layOutAndPaint(window);
        best = std::min(best, static_cast<double>(clock.nsecsElapsed()) / 1e9);
        settle(model, 2000);
    }
    return best;
}

// The best of rounds: in a main window of its own, as a user who opens the files sees
// them, stage the files and paint them at the top, then drag the scroll bar to its end,
// again while its range still grows, and paint the window there. (A window kept from a
// round before may keep what it made for the same files: the first scroll is the cost.)
double scrollToEndSeconds(fw::AppModel& model, QWidget* mainWindow, const QList<QUrl>& urls, int rounds) {
    double best = 1e100;
    mainWindow->hide();
    for (int round = 0; round < rounds; ++round) {
        model.setStaged({});
        settle(model, 2000);
        fw::MainWindow window(model, fw::MainWindow::Commands{});
        window.show();
        layOutAndPaint(&window);
        model.stage(urls, std::nullopt);
        layOutAndPaint(&window);
        settle(model, 2000);
        QScrollBar* bar = window.findChild<fw::StagingPanel*>()->scrollArea()->verticalScrollBar();
        const int rangeBefore = bar->maximum();
        QElapsedTimer clock;
        clock.start();
        int steps = 0;
        for (; steps < 1000 && (steps == 0 || bar->value() < bar->maximum()); ++steps) {
            bar->setValue(bar->maximum());
            layOutAndPaint(&window);
        }
        const double seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
        best = std::min(best, seconds);
        // What was scrolled, so that a round that did not reach the end shows.
        std::fprintf(stderr, "    round %d: %d files, range %d px at the start, %d at the end, reached in %d drags, %.3f s\n",
                     round + 1, static_cast<int>(urls.size()), rangeBefore, bar->maximum(), steps, seconds);
    }
    mainWindow->show();
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    const std::optional<fw::bench::SizesArguments> arguments = fw::bench::sizesArguments(argc, argv);
    if (!arguments) return 2;
    const auto& [work, small, large, rounds] = *arguments;
    fw::bench::MainWindowBench bench(argc, argv, work / "staging-data");
    fw::AppModel& model = bench.model();
    fw::MainWindow& window = bench.window();

    const QList<QUrl> smallFiles = filesIn(work / "staging-files", small);
    const QList<QUrl> largeFiles = filesIn(work / "staging-files", large);
    const double smallSeconds = stagingSeconds(model, &window, smallFiles, rounds);
    const double largeSeconds = stagingSeconds(model, &window, largeFiles, rounds);
    std::printf("staging files on the Send screen to the first paint, best of %d (platform %s):\n", rounds,
                qPrintable(QGuiApplication::platformName()));
    std::printf("  %6d files  %8.3f s\n  %6d files  %8.3f s   ratio %.1f (files ratio %.1f)\n", small, smallSeconds,
                large, largeSeconds, largeSeconds / smallSeconds, static_cast<double>(large) / small);
    std::fflush(stdout);
    const double smallScroll = scrollToEndSeconds(model, &window, smallFiles, rounds);
    std::printf("scroll to the end of the staged files and paint, best of %d:\n  %6d files  %8.3f s\n", rounds, small,
                smallScroll);
    std::fflush(stdout);
    const double largeScroll = scrollToEndSeconds(model, &window, largeFiles, rounds);
    std::printf("  %6d files  %8.3f s   ratio %.1f (files ratio %.1f)\n", large, largeScroll, largeScroll / smallScroll,
                static_cast<double>(large) / small);
    model.setStaged({});
    settle(model, 2000);
    return 0;
}
