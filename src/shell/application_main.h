#pragma once
// The windowed application: one instance per session, its scenes and its launch.

namespace fw {

// Runs the application (or hands this start to the running instance) and returns the
// process's exit status.
int runApplication(int argc, char** argv);

}  // namespace fw
