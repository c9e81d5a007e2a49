// Choosing many files in the Send screen's file dialog: with a folder of SMALL and of LARGE
// files shown in the dialog, the time the window thread is busy for Ctrl+A in its list
// until the dialog is painted again, then for Return (the dialog's accept, its hand-over
// of the chosen files and their staging) until the main window is painted on the Send
// screen. The accept is also taken apart: the dialog's own list of the selected files
// (Qt's), and ours. Costs in step with the number of files grow about as the files do
// (ratio next to the files' ratio). Needs a display or the offscreen platform
// (bench/file_dialog.sh).
//
// Usage: file_dialog_bench WORK_DIR [SMALL] [LARGE] [ROUNDS]

#include "event_loop_steps.h"
#include "main_window_bench.h"
#include "model/app_model.h"
#include "platform/settings.h"
#include "screens/files_and_folders_dialog.h"
#include "service/transport.h"
#include "shell/main_window.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QListView>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace fs = std::filesystem;
using fw::bench::layOutAndPaint;
using fw::bench::settle;

namespace {

fs::path folderOf(const fs::path& work, int count) {
    const fs::path folder = work / ("dialog-files-" + std::to_string(count));
    fs::create_directories(folder);
    for (int i = 0; i < count; ++i) {
        const fs::path file = folder / ("file " + std::to_string(i) + ".txt");
        if (!fs::exists(file)) std::ofstream(file) << i;
    }
    return folder;
}

double seconds(const QElapsedTimer& clock) { return static_cast<double>(clock.nsecsElapsed()) / 1e9; }

struct Figures {
    double selectAll = 1e100, accept = 1e100, qtList = 1e100, ourList = 1e100;
};

void press(QWidget* to, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QKeyEvent down(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(to, &down);
    QKeyEvent up(QEvent::KeyRelease, key, modifiers);
    QApplication::sendEvent(to, &up);
}

Figures measure(fw::AppModel& model, QWidget* window, const fs::path& folder, int count, int rounds) {
    Figures best;
    for (int round = 0; round < rounds; ++round) {
        model.setStaged({});
        layOutAndPaint(window);
        settle(model, 2000);
        fw::FilesAndFoldersDialog dialog(QStringLiteral("Choose"), QStringLiteral("Choose files or folders to send"), window);
        dialog.setDirectory(QString::fromStdString(folder.string()));
        dialog.show();
        auto* list = dialog.findChild<QListView*>(QStringLiteral("listView"));
        // The folder is read on the dialog's own thread: wait until every file is listed.
        for (int i = 0; i < 6000 && list->model()->rowCount(list->rootIndex()) < count; ++i) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        layOutAndPaint(&dialog);
        list->setFocus();

        QElapsedTimer clock;
        clock.start();
        press(list, Qt::Key_A, Qt::ControlModifier);
        layOutAndPaint(&dialog);
        best.selectAll = std::min(best.selectAll, seconds(clock));

        clock.restart();
        const QStringList qtFiles = dialog.selectedFiles();
        best.qtList = std::min(best.qtList, seconds(clock));
        clock.restart();
        const QStringList ours = dialog.selectedPaths();
        best.ourList = std::min(best.ourList, seconds(clock));

        clock.restart();
        dialog.accept();
        model.stage(dialog.chosenURLs(), std::nullopt);
        layOutAndPaint(window);
        best.accept = std::min(best.accept, seconds(clock));
        std::fprintf(stderr, "    round %d: %d files listed, %d selected, %d chosen\n", round + 1,
                     static_cast<int>(list->model()->rowCount(list->rootIndex())), static_cast<int>(ours.size()),
                     static_cast<int>(dialog.chosenURLs().size()));
        (void)qtFiles;
    }
    settle(model, 2000);
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    const std::optional<fw::bench::SizesArguments> arguments = fw::bench::sizesArguments(argc, argv);
    if (!arguments) return 2;
    const auto& [work, small, large, rounds] = *arguments;
    fw::bench::MainWindowBench bench(argc, argv, work / "dialog-data");
    fw::AppModel& model = bench.model();
    fw::MainWindow& window = bench.window();

    const Figures few = measure(model, &window, folderOf(work, small), small, rounds);
    const Figures many = measure(model, &window, folderOf(work, large), large, rounds);
    std::printf("the file dialog with a folder of files, best of %d (platform %s):\n", rounds,
                qPrintable(QGuiApplication::platformName()));
    std::printf("  %-44s %8s %8s  ratio (files ratio %.1f)\n", "", "small", "large", static_cast<double>(large) / small);
    const auto line = [&](const char* what, double a, double b) {
        std::printf("  %-44s %7.3fs %7.3fs  %.1f\n", what, a, b, b / a);
    };
    line("Ctrl+A in the list, to the dialog's paint", few.selectAll, many.selectAll);
    line("accept, staging, to the main window's paint", few.accept, many.accept);
    line("  of which the dialog's selectedFiles (Qt)", few.qtList, many.qtList);
    line("  of which our selectedPaths", few.ourList, many.ourList);
    return 0;
}
