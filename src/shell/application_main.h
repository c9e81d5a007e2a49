#pragma once
// The windowed application: one instance per session, its scenes and its launch.

#include <memory>

namespace fw {

class AppModel;
class ApplicationBus;
class FerrywellApp;
struct LaunchRequest;

// The application's names: "ferrywell" for its settings and data folders, "Ferrywell" for
// people (window lists, the tray, screen readers), its version and desktop entry.
void setApplicationIdentity();

// The windowed start once Qt runs and this process is the session's instance, in the
// order of a launch: the scenes, the delegate's launch steps with the main window shown
// between them for a plain start, then this start's own request. `bus` (may be null) gets
// the delegate's handlers. The application runs while the result lives.
std::unique_ptr<FerrywellApp> startApplication(AppModel& model, const LaunchRequest& request, ApplicationBus* bus);

// Runs the application (or hands this start to the running instance) and returns the
// process's exit status.
int runApplication(int argc, char** argv);

}  // namespace fw
