/*
 * Runs the transfer code end to end on small generated files and reports each check as a line of
 * text. runSelfTest calls runSelfTestSteps, which writes the inputs into a work folder, checks ZIP
 * building and splitting locally, and then, if asked, sends, receives and deletes real transfers.
 * A failed check throws from selfTestCheck, so later steps can rely on earlier ones; the exception
 * unwinds through the cleanup of transfers and work folder before runSelfTest turns it into the
 * return value 1.
 */
#include "transfer/self_test.h"

#include "service/api_client.h"
#include "service/errors.h"
#include "transfer/download/downloader.h"
#include "transfer/upload/part_producer.h"
#include "transfer/download/place_download.h"
#include "transfer/remove_tree.h"
#include "transfer/progress_counter.h"
#include "transfer/upload/send_plan.h"
#include "transfer/download/unzip.h"
#include "transfer/upload/uploader.h"

#include <QDateTime>
#include <QProcess>
#include <QRandomGenerator>
#include <QUuid>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <utility>

namespace fw {

namespace {

namespace fs = std::filesystem;

const QString kHelloName = QStringLiteral("hello-ferrywell.txt");
// The space and the non-ASCII characters make the name itself part of the test: it has to come
// back out of the archive unchanged for the file to be found.
const QString kBName = QStringLiteral("bé ✓.bin");
// The folder's two files hold 8123 random bytes, so the archive takes several parts at 1000 and at
// 4096 but fits in one at 1048576.
constexpr int64_t kPartSizes[] = {1000, 4096, 1048576};

fs::path pathOf(const QString& name) { return fs::path(name.toStdString()); }

// Flushed per line, so the progress is visible while a slow step is still running.
void printLine(std::ostream& out, const QString& line) {
    out << line.toStdString() << '\n';
    out.flush();
}

QByteArray randomBytes(qsizetype n) {
    QByteArray bytes(n, Qt::Uninitialized);
    QRandomGenerator* generator = QRandomGenerator::system();
    for (qsizetype i = 0; i < n; ++i) bytes[i] = static_cast<char>(generator->generate() & 0xFF);
    return bytes;
}

// Streams need not set errno, and a code of 0 would describe the failure as success, so EIO stands
// in. Callers clear errno first, which keeps an older error from being reported here.
[[noreturn]] void throwFileError(const char* what, const fs::path& path) {
    throw fs::filesystem_error(what, path, std::error_code(errno ? errno : EIO, std::generic_category()));
}

QByteArray readFileBytes(const fs::path& path) {
    errno = 0;
    std::ifstream in(path, std::ios::binary);
    if (!in) throwFileError("Cannot read the file", path);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throwFileError("Cannot read the file", path);
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

void writeFileBytes(const fs::path& path, const QByteArray& bytes) {
    errno = 0;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) throwFileError("Cannot write the file", path);
    out.write(bytes.constData(), bytes.size());
    // Closed before the check because buffered bytes may reach the file only now; a full disk
    // could otherwise go unnoticed.
    out.close();
    if (!out) throwFileError("Cannot write the file", path);
}

// The work folder is removed on every way out once it exists.
class WorkFolder {
public:
    explicit WorkFolder(fs::path path) : path_(std::move(path)) { fs::create_directories(path_); }
    ~WorkFolder() { removeTree(path_); }
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// What deleteTransfer needs later: the transfers are sent without an account, so the token from
// their creation goes along with the id.
struct CreatedEntry {
    QString id;
    QString ownerToken;
};

// Each delete has its own try, so one failure neither keeps the rest from being deleted nor
// replaces the error that runOnlineChecks is about to rethrow. A failed delete is printed but
// leaves the result of the self-test as it is.
void deleteCreatedTransfers(std::ostream& out, const std::vector<CreatedEntry>& created) {
    const APIClient anonymous;
    for (const CreatedEntry& entry : created) {
        try {
            anonymous.deleteTransfer(entry.id, entry.ownerToken);
            printLine(out, QStringLiteral("  ✓ deleted ") + entry.id);
        } catch (const std::exception& e) {
            printLine(out, QStringLiteral("  ✗ delete ") + entry.id + QStringLiteral(": ") + errorText(e));
        } catch (...) {
            printLine(out, QStringLiteral("  ✗ delete ") + entry.id + QStringLiteral(": ") +
                               errorText(std::current_exception()));
        }
    }
}

// The random contents of the two files in Trip, kept in memory as the reference for every later
// comparison.
struct Inputs {
    QByteArray a;
    QByteArray b;
};

Inputs writeInputs(const fs::path& work) {
    const QString now = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    const QByteArray hello = (QStringLiteral("Hello from the Ferrywell Mac self-test ") + now +
                              QStringLiteral(" +0000\n")).toUtf8();
    writeFileBytes(work / pathOf(kHelloName), hello);
    fs::create_directories(work / "Trip" / "Sub");
    Inputs inputs{randomBytes(3000), randomBytes(5123)};
    writeFileBytes(work / "Trip" / "a.bin", inputs.a);
    writeFileBytes(work / "Trip" / "Sub" / pathOf(kBName), inputs.b);
    return inputs;
}

// For each part size, joins the produced parts back into one archive, then has it tested by an
// outside tool and extracted by our own code, so an error shared by our writer and reader can
// still show.
void runOfflineChecks(std::ostream& out, const fs::path& work, const Inputs& inputs) {
    printLine(out, QStringLiteral("Offline: ZIP stream and part splitting"));
    const SendPlan plan = SendPlan::build({work / "Trip"});
    selfTestCheck(out, plan.isZip && plan.name == QLatin1String("Trip.zip") && plan.items.size() == 2,
                  QStringLiteral("folder plan → Trip.zip with 2 entries"));

    for (const int64_t partSize : kPartSizes) {
        const QString p = QString::number(partSize);
        PartProducer producer(plan, partSize, work / ("spill-" + p.toStdString()));
        QByteArray joined;
        int64_t count = 0;
        bool exact = true;
        // Part numbers start at 1, and an empty payload marks the end.
        for (int n = 1;; ++n) {
            std::optional<PartPayload> payload = producer.next(n);
            if (!payload) break;
            if (payload->kind() != PartPayload::Kind::spilled) throw AppError(QStringLiteral("expected spilled part"));
            const QByteArray bytes = readFileBytes(payload->file());
            exact = exact && bytes.size() == payload->length();
            joined += bytes;
            // Only after the bytes were read: the part lies in a file that the payload manages.
            payload->cleanup();
            ++count;
        }
        // Division rounded up, since the last part may be short: 8500 bytes in parts of 1000 give
        // 9499 / 1000 = 9.
        const int64_t predictedCount = (plan.size + partSize - 1) / partSize;
        selfTestCheck(out,
                      exact && count == predictedCount && joined.size() == plan.size && producer.isFinished(),
                      QStringLiteral("partSize %1: %2 exact parts, %3 bytes = predicted %4")
                          .arg(p)
                          .arg(count)
                          .arg(joined.size())
                          .arg(plan.size));

        const fs::path archive = work / ("t-" + p.toStdString() + ".zip");
        writeFileBytes(archive, joined);
        selfTestCheck(out,
                      runTool(QStringLiteral("/usr/bin/unzip"),
                              {QStringLiteral("-tq"), QString::fromStdString(archive.string())}) == 0,
                      QStringLiteral("unzip -t passes (CRC-32 + data descriptors)"));

        // Whether the extraction worked shows when its files are read.
        const fs::path extracted = work / ("x-" + p.toStdString());
        extractZip(archive, extracted);
        selfTestCheck(out,
                      readFileBytes(extracted / "Trip" / "a.bin") == inputs.a &&
                          readFileBytes(extracted / "Trip" / "Sub" / pathOf(kBName)) == inputs.b,
                      QStringLiteral("ditto extracts identical bytes"));
    }
}

struct OnlineCase {
    QString label;
    QString item;  // inside the work folder
};

// Takes one item through upload, code lookup, metadata, download and placement. The transfer is
// added to created, which the caller uses for deletion whether this returns or throws.
void runOnlineCase(std::ostream& out, const fs::path& work, const Inputs& inputs, const OnlineCase& onlineCase,
                   std::vector<CreatedEntry>& created, const SelfTestOptions& options) {
    const APIClient anonymous;
    const SendPlan plan = SendPlan::build({work / pathOf(onlineCase.item)});

    SendOptions sendOptions;
    sendOptions.expiresIn = 3600;
    sendOptions.maxDownloads = 0;
    sendOptions.title = QStringLiteral("Ferrywell Mac self-test");
    auto counter = std::make_shared<ProgressCounter>();
    Uploader uploader(anonymous, plan, sendOptions, work, counter, wantedPartSizeFor(plan.size), options.partUpload);
    const UploadResult result = uploader.run();
    // Recorded before the first check, so a transfer that fails one is still deleted.
    created.push_back({result.created.id, result.created.ownerToken});

    const QString code = result.completed.code;
    selfTestCheck(out, code.size() == 6,
                  onlineCase.label + QStringLiteral(": sent ") + plan.name + QStringLiteral(" (") +
                      QString::number(plan.size) + QStringLiteral(" B) → code ") + code);

    const QString id = anonymous.lookupCode(code);
    selfTestCheck(out, id == result.created.id, QStringLiteral("code resolves to ") + id);

    const TransferMeta meta = anonymous.fetchTransfer(id);
    selfTestCheck(out, meta.size == plan.size && meta.name == plan.name,
                  QStringLiteral("metadata matches (") + meta.name + QStringLiteral(", ") +
                      QString::number(meta.size) + QStringLiteral(" B)"));

    const fs::path partial = partialDownloadPath(work, id);
    fs::create_directories(partial.parent_path());
    QByteArray hello;
    // This branch reads kHelloName rather than onlineCase.item, so another single-file case would
    // need its own reference bytes here.
    if (!plan.isZip) {
        // Ten bytes already on disk, so the download has to resume with a range request.
        hello = readFileBytes(work / pathOf(kHelloName));
        // These are the file's true first bytes, so the comparison at the end covers the join
        // between old and new data.
        writeFileBytes(partial, hello.left(10));
    }
    downloadTransfer(std::nullopt, id, std::nullopt, meta.size, partial, *counter);
    const fs::path placed = placeDownloadedFile(partial, meta.name, work / "received");

    if (plan.isZip) {
        // a.bin lies directly in the folder that unzip returns, whereas extractZip in the offline
        // checks leaves it under Trip.
        const fs::path folder = unzip(placed);
        selfTestCheck(out,
                      readFileBytes(folder / "a.bin") == inputs.a &&
                          readFileBytes(folder / "Sub" / pathOf(kBName)) == inputs.b,
                      QStringLiteral("downloaded ZIP unzips to identical bytes"));
    } else {
        selfTestCheck(out, readFileBytes(placed) == hello,
                      QStringLiteral("downloaded bytes identical (resumed with Range from byte 10)"));
    }
}

void runOnlineChecks(std::ostream& out, const fs::path& work, const Inputs& inputs, const SelfTestOptions& options) {
    printLine(out, QStringLiteral("Online: anonymous send → receive → delete (expiry 1 h)"));
    const OnlineCase cases[] = {
        {QStringLiteral("single file"), kHelloName},
        {QStringLiteral("zipped folder"), QStringLiteral("Trip")},
    };
    // Declared outside the try so that both ways out can delete what was sent so far.
    std::vector<CreatedEntry> created;
    try {
        for (const OnlineCase& onlineCase : cases) runOnlineCase(out, work, inputs, onlineCase, created, options);
    } catch (...) {
        deleteCreatedTransfers(out, created);
        throw;
    }
    deleteCreatedTransfers(out, created);
}

void runSelfTestSteps(std::ostream& out, const fs::path& baseFolder, bool online, const SelfTestOptions& options) {
    const QString suffix = QUuid::createUuid().toString(QUuid::WithoutBraces).left(8);
    // The random suffix keeps runs that share a base folder apart.
    WorkFolder work(baseFolder / ("fw-selftest-" + suffix.toStdString()));
    const Inputs inputs = writeInputs(work.path());
    // The offline checks come first: if building the archive fails, nothing is sent.
    runOfflineChecks(out, work.path(), inputs);
    if (online) runOnlineChecks(out, work.path(), inputs, options);
}

}  // namespace

int64_t wantedPartSizeFor(int64_t planSize) {
    // This is 9000 * 1048576, so a part size of q MiB keeps a plan of up to q steps within 9000
    // parts. A plan of 214748364800 bytes is 22.8 steps, rounded up to 23 MiB, which makes 8905
    // parts. Below 16 steps the size stays at 16 MiB; above 64 it stays at 64 MiB and the count
    // grows past 9000.
    constexpr int64_t kBytesPerMiBStep = 9437184000;
    const int64_t q = std::clamp<int64_t>((planSize + kBytesPerMiBStep - 1) / kBytesPerMiBStep, 16, 64);
    return q * 1048576;
}

void selfTestCheck(std::ostream& out, bool ok, const QString& label) {
    // Printed before the throw, so the failed check appears in its place among the others; its
    // label then returns in the final failure line.
    printLine(out, (ok ? QStringLiteral("  ✓ ") : QStringLiteral("  ✗ ")) + label);
    if (!ok) throw AppError(label);
}

// Returns the exit code, or -1 when the program didn't start or crashed, so comparing with 0
// covers all three. The null devices keep it from waiting for input or mixing its output with
// ours, and both waits have no time limit.
int runTool(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start();
    if (!process.waitForStarted(-1)) return -1;
    process.waitForFinished(-1);
    if (process.exitStatus() != QProcess::NormalExit) return -1;
    return process.exitCode();
}

int runSelfTest(const std::filesystem::path& baseFolder, bool online, const SelfTestOptions& options) {
    std::ostream& out = options.out ? *options.out : std::cout;
    try {
        // The work folder belongs to this call, so it has been removed by the time either final
        // line is printed.
        runSelfTestSteps(out, baseFolder, online, options);
    } catch (...) {
        printLine(out, QStringLiteral("SELFTEST FAILED: ") + errorText(std::current_exception()));
        return 1;
    }
    printLine(out, QStringLiteral("SELFTEST OK"));
    return 0;
}

}  // namespace fw
