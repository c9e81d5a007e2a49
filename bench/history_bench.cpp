// Reading a history file at start: a sound file, and damaged ones of the same size in
// the shapes that cost recovery most, each beside the sound file's time (the peer) and
// beside Qt's own parse of the sound bytes. Recovery should cost about what reading
// costs, whatever the shape.
//
// Usage: history_bench [SIZE_MIB] [ROUNDS]

#include "model/history_entry.h"
#include "model/history_recovery.h"
#include "service/json_record.h"

#include <QJsonDocument>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

// Everything derives from i, so two runs build the same list. The code stays at six digits by
// wrapping: i = 899999 gives 999999 and i = 900000 gives 100000 again, while the ids stay
// distinct. The name carries braces, so even the sound list has them inside strings.
fw::HistoryEntry entryNumbered(int i) {
    fw::HistoryEntry entry;
    entry.id = QStringLiteral("t%1").arg(i);
    entry.code = QStringLiteral("%1").arg(100000 + i % 900000);
    entry.url = QStringLiteral("https://example.test/d/t%1").arg(i);
    entry.codeUrl = QStringLiteral("https://example.test/c/%1").arg(i);
    entry.name = QStringLiteral("Holiday photos {%1}.zip").arg(i);
    entry.size = 1'000'000 + i;
    entry.ownerToken = QStringLiteral("owner-%1-0123456789abcdef0123456789abcdef").arg(i);
    entry.expiresAt = 1'800'000'000'000.0 + i;
    entry.createdAt = 1'799'000'000'000.0 + i;
    entry.fileCount = i % 7;
    return entry;
}

// Repeats unit until the text is size bytes long (cut there).
QByteArray repeated(const QByteArray& unit, qsizetype size) {
    // unit must not be empty, or the loop would not end. A unit of "[{}]," and a size of 7 give
    // "[{}],[{".
    QByteArray text;
    text.reserve(size + unit.size());
    while (text.size() < size) text += unit;
    text.truncate(size);
    return text;
}

// depth objects, each holding the next, around an array of numbers; as many as fill size.
QByteArray nestedAroundArrays(int depth, qsizetype size) {
    QByteArray open;
    QByteArray close;
    for (int i = 0; i < depth; ++i) {
        open += R"({"k":)";
        close += "}";
    }
    // The inner text is 200 bytes, or 100 numbers, and the closing 1 makes 101. With depth 2 a
    // unit reads {"k":{"k":[1,...,1]}} and a comma. The outer brackets take the 2 bytes subtracted
    // below.
    QByteArray unit = open + "[" + repeated("1,", 200) + "1]" + close + ",";
    return "[" + repeated(unit, size - 2) + "]";
}

double secondsOf(const std::function<void()>& run, int rounds) {
    // Keeps the fastest round, the one least disturbed by other work. With rounds below 1 nothing
    // runs and 1e100 comes back.
    double best = 1e100;
    for (int round = 0; round < rounds; ++round) {
        const auto start = std::chrono::steady_clock::now();
        run();
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    const double mib = argc > 1 ? std::atof(argv[1]) : 4;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
    const auto size = static_cast<qsizetype>(mib * 1024 * 1024);

    std::vector<fw::HistoryEntry> entries;
    QByteArray sound;
    // Grows by 1000 entries and encodes the whole list again until it is large enough. The result
    // can exceed size, which is why the shapes below are measured by sound.size().
    for (int i = 0; sound.size() < size; i += 1000) {
        for (int j = i; j < i + 1000; ++j) entries.push_back(entryNumbered(j));
        sound = fw::encodeHistory(entries);
    }
    const QByteArray oneEntry = fw::encodeRecord(entries.front());

    QByteArray firstBlocksZeroed = sound;
    // The list must be at least 65536 bytes long here. Writing through begin() detaches the copy,
    // so sound keeps its bytes.
    std::fill(firstBlocksZeroed.begin(), firstBlocksZeroed.begin() + 65536, '\0');
    QByteArray deepObjects;
    // Each pass adds 5 bytes, up to half the size, and one whole entry then sits at the deepest
    // point.
    for (int i = 0; deepObjects.size() < size / 2; ++i) deepObjects += R"({"k":)";
    deepObjects += oneEntry;

    struct Shape {
        const char* what;
        QByteArray file;
    };
    // The sound list must stay first, as its time is the base of each ratio. In the last shape,
    // chopped and sliced drop the inner braces: {"a":1} becomes {"a":1,"a":1}.
    const std::vector<Shape> shapes{
        {"sound list", sound},
        {"sound list, a NUL after it", sound + QByteArray(1, '\0')},
        {"sound list, first 64 KiB zeroed", firstBlocksZeroed},
        {"\"{}\" repeated", repeated("{}", sound.size())},
        {"\"[{}]\" repeated", repeated("[{}],", sound.size())},
        {"63 objects around an array, repeated", nestedAroundArrays(63, sound.size())},
        {"objects nested to the end, unclosed", deepObjects},
        {"lists nested to the end, unclosed", repeated("[", sound.size())},
        {"\"{\" inside strings", "[\"" + repeated("{\"{", sound.size()) + "\"]"},
        {"entries with every key twice", repeated(oneEntry.chopped(1) + "," + oneEntry.sliced(1), sound.size())},
    };

    double soundSeconds = 0;  // the first shape's
    const double qtSeconds = secondsOf([&] { (void)QJsonDocument::fromJson(sound); }, rounds);
    std::printf("history file of %.1f MiB (%zu entries when sound), best of %d:\n",
                static_cast<double>(sound.size()) / (1024 * 1024), entries.size(), rounds);
    std::printf("  %-40s %8.3f s\n", "Qt's parse of the sound list (peer)", qtSeconds);
    for (const Shape& shape : shapes) {
        size_t kept = 0;
        const double seconds = secondsOf([&] { kept = fw::salvageHistory(shape.file).entries.size(); }, rounds);
        if (soundSeconds == 0) soundSeconds = seconds;
        // The rate uses the shape's own length, but the ratio compares plain times, so the
        // half-size shape of nested objects has less to read for its ratio.
        std::printf("  %-40s %8.3f s  %6.1f MiB/s  %7zu entries kept  ratio %5.2f (to the sound list)\n", shape.what,
                    seconds, static_cast<double>(shape.file.size()) / (1024 * 1024) / seconds, kept,
                    seconds / soundSeconds);
    }
    return 0;
}
