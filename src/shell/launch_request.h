#pragma once
// What one start of the executable asks for, read from its arguments (after Qt took its
// own): bring the application forward, open files and ferrywell: links, run one of the
// two file-manager verbs, run one of the desktop entry's actions, (when the session bus
// starts us for a call) only start and wait for that call, or print the usage or the
// version. An option we do not know is an error of its own.

#include <QString>
#include <QStringList>

namespace fw {

struct LaunchRequest {
    enum class Kind { activate, open, getLink, sendToDevices, action, busActivation, help, version, badOption };
    Kind kind = Kind::activate;
    // open: the opened items as URI strings: URLs exactly as written, paths as absolute
    // file URLs. getLink / sendToDevices: the files as file URL strings (only files).
    QStringList items;
    QString action;           // action only
    QStringList warnings;     // arguments left out, for standard error
    QString error;            // badOption only: the one line that says what is wrong
};

// args without the program name. Relative paths are made absolute against workingDir.
LaunchRequest parseLaunchRequest(const QStringList& args, const QString& workingDir);

// One start's arguments (without the program name) with Qt's own switches taken apart
// from ours, the way Qt 6.4 takes them: "-style fusion", "--platform offscreen",
// "-stylesheet=x.qss"… anywhere before a "--" (Qt itself reads past one: only its own
// switches are handed to it, so a file named like a switch after "--" stays a file). The
// X11 switches count whatever the platform, as they do on X11. Made before Qt runs, so
// that the start answers from the rest, display or none.
struct SplitArguments {
    QList<qsizetype> qtPositions;  // Qt's switches and their values, in order
    QStringList own;               // the rest, in order, for parseLaunchRequest
    QString platform;              // the value of the last -platform switch; empty when none
    QString display;               // the value of the last -display switch (the X display); empty when none
};
SplitArguments splitQtSwitches(const QStringList& args);

// What --help prints: the switches and arguments the executable takes.
QString usageText();
// What --version prints.
QString versionText();

// The desktop entry's actions (and the verbs' names on the bus).
namespace actions {
inline constexpr const char* sendFiles = "send-files";
inline constexpr const char* receive = "receive";
inline constexpr const char* getLink = "get-link";
inline constexpr const char* sendToDevices = "send-to-devices";
}  // namespace actions

// The answer to an action Ferrywell does not have.
QString noSuchActionText(const QString& name);

}  // namespace fw
