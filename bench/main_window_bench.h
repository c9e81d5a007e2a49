#pragma once
// What the benchmarks of the main window share: their arguments (a work folder, a small
// and a large count of files, rounds) and a real main window over a real model, shown,
// laid out and idle before the first figure is taken.

#include "event_loop_steps.h"
#include "model/app_model.h"
#include "platform/settings.h"
#include "service/transport.h"
#include "shell/main_window.h"

#include <QApplication>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>

namespace fw::bench {

struct SizesArguments {
    std::filesystem::path work;
    int small = 1000;
    int large = 16000;
    int rounds = 3;
};

// WORK_DIR [SMALL] [LARGE] [ROUNDS]; none, after a usage line, without a work folder.
inline std::optional<SizesArguments> sizesArguments(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s WORK_DIR [SMALL] [LARGE] [ROUNDS]\n", argv[0]);
        return std::nullopt;
    }
    SizesArguments arguments;
    arguments.work = argv[1];
    if (argc > 2) arguments.small = std::atoi(argv[2]);
    if (argc > 3) arguments.large = std::atoi(argv[3]);
    if (argc > 4) arguments.rounds = std::max(1, std::atoi(argv[4]));
    return arguments;
}

// The members in the order a start needs them: the transport before any thread, the
// application, then a data folder of the benchmark's own before the model reads it.
class MainWindowBench {
public:
    MainWindowBench(int& argc, char** argv, const std::filesystem::path& dataHome)
        : app_(argc, argv), dataHome_(dataHome), platform_(Platform::desktop()), model_(platform_),
          window_(model_, MainWindow::Commands{}) {
        QApplication::setQuitOnLastWindowClosed(false);
        window_.show();
        layOutAndPaint(&window_);
        settle(model_, 2000);
    }

    AppModel& model() { return model_; }
    MainWindow& window() { return window_; }

private:
    struct TransportFirst {
        TransportFirst() { initTransport(); }
    };
    struct PrivateDataHome {
        explicit PrivateDataHome(const std::filesystem::path& folder) {
            std::filesystem::create_directories(folder);
            setenv("XDG_DATA_HOME", folder.c_str(), 1);
        }
    };

    TransportFirst transport_;
    QApplication app_;
    PrivateDataHome dataHome_;
    Platform platform_;
    AppModel model_;
    MainWindow window_;
};

}  // namespace fw::bench
