#pragma once
// The headless self-test: checks that the transfer engine works on this machine
// (offline: plan, ZIP stream, part splitting, archive check and extraction) and against
// the service (online: anonymous send, lookup, resumed download, unzip, delete). One
// line per check goes to the output; the last line says "SELFTEST OK" or why it failed.

#include "transfer/upload/part_upload.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <vector>

namespace fw {

struct SelfTestOptions {
    std::ostream* out = nullptr;  // none: standard output
    // How the uploads' part retries wait (tests record instead of sleeping).
    PartUploadOptions partUpload;
};

// Runs every step under `baseFolder` and returns the process's exit status: 0 after
// "SELFTEST OK", 1 after "SELFTEST FAILED: <reason>".
int runSelfTest(const std::filesystem::path& baseFolder, bool online, const SelfTestOptions& options = {});

// Prints "  ✓ <label>" or "  ✗ <label>"; a failed check then throws AppError(label).
void selfTestCheck(std::ostream& out, bool ok, const QString& label);

// Runs the executable with an argument vector (no shell), its output and error sent to
// the null device, and returns its exit status; -1 when it cannot be started or does not
// end normally.
int runTool(const QString& program, const QStringList& arguments);

// The part size a send asks the service for: ceil(size / 9437184000) MiB, clamped to
// 16..64 MiB.
int64_t wantedPartSizeFor(int64_t planSize);

}  // namespace fw
