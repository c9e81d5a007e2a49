#pragma once
// What one start of the executable asks for, read from its arguments (after Qt took its
// own): bring the application forward, open files and ferrywell: links, run one of the
// two file-manager verbs, run one of the desktop entry's actions, or (when the session
// bus starts us for a call) only start and wait for that call.

#include <QString>
#include <QStringList>

namespace fw {

struct LaunchRequest {
    enum class Kind { activate, open, getLink, sendToDevices, action, busActivation };
    Kind kind = Kind::activate;
    // open: the opened items as URI strings: URLs exactly as written, paths as absolute
    // file URLs. getLink / sendToDevices: the files as file URL strings (only files).
    QStringList items;
    QString action;           // action only
    QStringList warnings;     // unknown options, for standard error
};

// args without the program name. Relative paths are made absolute against workingDir.
LaunchRequest parseLaunchRequest(const QStringList& args, const QString& workingDir);

// The desktop entry's actions (and the verbs' names on the bus).
namespace actions {
inline constexpr const char* sendFiles = "send-files";
inline constexpr const char* receive = "receive";
inline constexpr const char* getLink = "get-link";
inline constexpr const char* sendToDevices = "send-to-devices";
}  // namespace actions

}  // namespace fw
