// The job and history records: the history file's JSON, the speed rule and the
// remaining time.
#include "model/app_state.h"
#include "model/history_entry.h"
#include "model/history_recovery.h"
#include "model/jobs.h"
#include "service/errors.h"
#include "service/json_record.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <gtest/gtest.h>

namespace fw {
namespace {

// Pins the value rules of the records behind jobs and history without a service or a model.
// History entries go through the strict path of encodeHistory() and decodeHistory(), where one bad
// element rejects the list, and through salvageHistory(), which keeps what it can and reports
// whether the file was intact. Speed, remaining time and job state are then driven by hand with
// fixed numbers. The sample entries made by the first helpers are the base that the history tests
// modify and compare against.
HistoryEntry requiredOnly() {
    HistoryEntry entry;
    entry.id = "t1";
    entry.code = "123456";
    entry.url = "https://example.test/d/t1";
    entry.name = "a.txt";
    // Larger than 32 bits can hold (4,294,967,295), so a narrowed size would not survive the round
    // trip.
    entry.size = 5'000'000'000;
    entry.ownerToken = "owner";
    // The half millisecond shows that the time is kept as a floating-point value; rounding it
    // would break the equality checks.
    entry.expiresAt = 1.8e12 + 0.5;
    entry.createdAt = 1.7e12;
    return entry;
}

HistoryEntry withOptionals() {
    HistoryEntry entry = requiredOnly();
    entry.codeUrl = "https://example.test/c/123456";
    entry.fileCount = 3;
    entry.toSelf = true;
    entry.extended = false;
    return entry;
}

TEST(HistoryEntryTest, RequiredKeysOnlyWhenOptionalsAreAbsent) {
    const QJsonObject json = requiredOnly().toJson();
    // QJsonObject returns its keys sorted, hence the alphabetical order. The absent optionals must
    // be left out of the object, not written as null.
    EXPECT_EQ(json.keys(), (QStringList{"code", "createdAt", "expiresAt", "id", "name", "ownerToken", "size", "url"}));
    EXPECT_TRUE(json.value("size").isDouble());
    EXPECT_EQ(json.value("size").toInteger(), 5'000'000'000);
}

TEST(HistoryEntryTest, RoundTripsThroughTheFileFormat) {
    // The order matters as well, since the decoded vector is compared element by element.
    const std::vector<HistoryEntry> entries{withOptionals(), requiredOnly()};
    EXPECT_EQ(decodeHistory(encodeHistory(entries)), entries);
    EXPECT_TRUE(decodeHistory("[]").empty());
    // extended = false is a value, written and read back, not dropped.
    EXPECT_EQ(withOptionals().toJson().value("extended"), QJsonValue(false));
}

TEST(HistoryEntryTest, NullOptionalsReadAsAbsentAndUnknownKeysAreIgnored) {
    QJsonObject json = requiredOnly().toJson();
    // All four optionals are written as null, and the result must equal an entry that never had
    // them.
    for (const char* key : {"codeUrl", "fileCount", "toSelf", "extended"}) json.insert(key, QJsonValue::Null);
    json.insert("somethingNew", 42);
    EXPECT_EQ(HistoryEntry::fromJson(json), requiredOnly());
}

TEST(HistoryEntryTest, OneBadEntryFailsTheWholeList) {
    const QJsonObject good = requiredOnly().toJson();
    struct Case {
        const char* what;
        std::function<void(QJsonObject&)> spoil;
    };
    const std::vector<Case> cases{
        {"missing ownerToken", [](QJsonObject& o) { o.remove("ownerToken"); }},
        {"null id", [](QJsonObject& o) { o.insert("id", QJsonValue::Null); }},
        {"size not whole", [](QJsonObject& o) { o.insert("size", 2.5); }},
        {"size as text", [](QJsonObject& o) { o.insert("size", "12"); }},
        {"expiresAt as text", [](QJsonObject& o) { o.insert("expiresAt", "soon"); }},
        {"toSelf as number", [](QJsonObject& o) { o.insert("toSelf", 1); }},
        {"fileCount not whole", [](QJsonObject& o) { o.insert("fileCount", 1.5); }},
    };
    for (const Case& c : cases) {
        QJsonObject bad = good;
        c.spoil(bad);
        // The good entry comes first, so a decoder that simply returned what it had read before
        // the bad one would be caught.
        const QByteArray list = QJsonDocument(QJsonArray{good, bad}).toJson();
        EXPECT_THROW(decodeHistory(list), DecodingError) << c.what;
    }
    // An object instead of a list, a list element that is no object, and text that does not parse
    // all end in the same exception type.
    EXPECT_THROW(decodeHistory("{}"), DecodingError);
    EXPECT_THROW(decodeHistory("[1]"), DecodingError);
    EXPECT_THROW(decodeHistory("not json"), DecodingError);
}

HistoryEntry entryNamed(const char* id, const QString& name) {
    HistoryEntry entry = requiredOnly();
    entry.id = id;
    entry.name = name;
    entry.ownerToken = QString("owner-") + id;
    return entry;
}

// What a crash, a full disk or another program can leave of the file: every element
// that still decodes is kept, with its owner token; only the file's "whole" is lost.
TEST(SalvageHistoryTest, DamagedFilesKeepEveryEntryThatDecodes) {
    // Names with the characters that structure JSON, so that only the array's own commas
    // and brackets may separate entries.
    const HistoryEntry a = entryNamed("a", R"(a, "quoted" [x] {y}.txt)");
    // The name holds one backslash, which JSON writes as two, so a scan of the raw text has to
    // skip escaped characters correctly.
    const HistoryEntry b = entryNamed("b", "b\\.txt");
    const HistoryEntry c = withOptionals();
    const QByteArray whole = encodeHistory({a, b, c});
    const QByteArray ab = encodeHistory({a, b});
    const QByteArray aText = encodeRecord(a);
    const QByteArray cText = encodeRecord(c);
    // Relies on encodeHistory() embedding the same bytes that encodeRecord() gives. The check
    // after it stops the test if the text is not found, because -1 would make the loop below write
    // at wrong positions.
    const qsizetype bStart = whole.indexOf(encodeRecord(b));
    ASSERT_GT(bStart, 0);
    QByteArray bZeroed = whole;  // a block of the file lost, b's end and the comma with it
    // Starts ten bytes into b and runs one byte past its end, which is the comma. The third entry
    // must therefore be found without a separator before it.
    for (qsizetype i = bStart + 10; i < bStart + encodeRecord(b).size() + 1; ++i) bZeroed[i] = '\0';
    QByteArray bWrong = encodeRecord(b);
    // If the text to replace were missing, replace() would change nothing and the case would not
    // contain a wrong type at all.
    ASSERT_TRUE(bWrong.contains(R"("size":5000000000)"));
    bWrong.replace(R"("size":5000000000)", R"("size":"5000000000")");
    const QByteArray wrongType = "[" + aText + "," + bWrong + "," + cText + "]";
    QByteArray lateNuls = whole;
    lateNuls.append(QByteArray(4096, '\0'));
    // JSON allows no raw control character but its layout whitespace (tab, line feed,
    // carriage return) between tokens; the parser accepts them inside strings.
    QByteArray controlInB = whole;
    // The literal is split after \x01 because a hex escape takes every hex digit that follows:
    // "\x01b" would be the single character 0x1B.
    controlInB.replace(R"("name":"b)", "\"name\":\"\x01" "b");
    ASSERT_NE(controlInB, whole);
    const QByteArray laidOut = "[\n\t" + aText + ",\r\n\t" + encodeRecord(b) + ",\n\t" + cText + "\n]\n";
    QByteArray withEscapedKeys = aText;
    withEscapedKeys.replace(R"("id":)", R"("\u0069d":)").replace(R"("size":)", R"("s\u0069ze":)");
    ASSERT_NE(withEscapedKeys, aText);
    // What damage that joins two entries leaves: one object with every key twice.
    const QByteArray twoInOne = aText.chopped(1) + "," + cText.sliced(1);
    QByteArray emptyObjects;
    for (int i = 0; i < 500; ++i) emptyObjects += "{}";
    const auto deepAround = [](const QByteArray& inner) {
        QByteArray text;
        // 2000 objects around the entry exceed the 1024 levels Qt reads, so parsing the file as
        // one document cannot reach it.
        for (int i = 0; i < 2000; ++i) text += R"({"k":)";
        text += inner;
        for (int i = 0; i < 2000; ++i) text += "}";
        return text;
    };
    // Qt reads 1024 levels: an entry holding a list inside 1023 open levels takes Qt one
    // level too far as one document, not as itself.
    const QByteArray aHoldingAList = aText.chopped(1) + R"(,"tags":["x"]})";
    // Wraps the text in that many lists. At 1022 levels the entry's own object and its tags list
    // bring the depth to 1024, which Qt still reads; at 1023 the depth is 1025 and the entry has
    // to be parsed apart from its surroundings.
    const auto insideLists = [](int levels, const QByteArray& inner) {
        return QByteArray(levels, '[') + inner + QByteArray(levels, ']');
    };

    struct Case {
        const char* what;
        QByteArray file;
        std::vector<HistoryEntry> kept;
        bool whole;
    };
    // The last column is true only where the file is one list and each element is an entry:
    // trailing NULs or an extra level of nesting make it false even if nothing was lost. Kept
    // entries stay in file order. The object holding two entries' keys yields nothing, as its
    // values could be a mix of both, such as one's ID with the other's owner token.
    const std::vector<Case> cases{
        {"whole", whole, {a, b, c}, true},
        {"empty list", "[]", {}, true},
        {"cut inside the third entry", whole.left(whole.size() - 20), {a, b}, false},
        {"cut right after the second entry", ab.chopped(1), {a, b}, false},
        {"cut after the comma", ab.chopped(1) + ",", {a, b}, false},
        {"cut inside a name of the first entry", whole.left(aText.indexOf("quoted") + 1), {}, false},
        {"NULs after the end", lateNuls, {a, b, c}, false},
        {"NULs in the middle of the second entry", bZeroed, {a, c}, false},
        {"a raw control byte inside the second entry", controlInB, {a, c}, false},
        {"layout whitespace between the tokens", laidOut, {a, b, c}, true},
        {"nothing but NULs", QByteArray(whole.size(), '\0'), {}, false},
        {"one entry with a wrong type", wrongType, {a, c}, false},
        {"one element that is no entry", "[" + aText + ",42,[1]," + cText + "]", {a, c}, false},
        {"text after the list", whole + "]x", {a, b, c}, false},
        {"one entry, not in a list", aText, {a}, false},
        {"one entry, not in a list, and a NUL", aText + '\0', {a}, false},
        {"a map of entries", R"({"x":)" + aText + R"(,"y":{"z":)" + cText + "}}", {a, c}, false},
        {"keys written with escapes", "[" + withEscapedKeys + "]", {a}, true},
        {"two entries' keys in one object", "[" + twoInOne + "]", {}, false},
        {"entries among empty objects", emptyObjects + aText + emptyObjects, {a}, false},
        {"an entry deep inside objects", deepAround(aText), {a}, false},
        {"a list inside the list", "[[" + aText + "]]", {a}, false},
        {"an entry inside an element", R"([{"entry":)" + aText + "}]", {a}, false},
        {"an entry, then a list holding one", "[" + aText + ",[" + cText + "]]", {a, c}, false},
        {"entries inside a map inside the list", R"([{"x":)" + aText + R"(,"y":[)" + cText + "]}]", {a, c}, false},
        {"an entry holding a list, 1022 levels in", insideLists(1022, aHoldingAList), {a}, false},
        {"an entry holding a list, 1023 levels in", insideLists(1023, aHoldingAList), {a}, false},
        {"an entry holding a list, 1024 levels in", insideLists(1024, aHoldingAList), {a}, false},
        {"entries inside 3000 levels and after them", insideLists(3000, aHoldingAList) + cText, {a, c}, false},
        {"empty file", "", {}, false},
        {"not JSON at all", "history", {}, false},
    };
    for (const Case& c : cases) {
        const SalvagedHistory salvaged = salvageHistory(c.file);
        EXPECT_EQ(salvaged.entries, c.kept) << c.what;
        EXPECT_EQ(salvaged.whole, c.whole) << c.what;
    }
}

TEST(HistoryEntryTest, EqualityAndHashCoverEveryField) {
    HistoryEntry a = withOptionals();
    HistoryEntry b = a;
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));
    b.extended = std::nullopt;  // absent differs from false
    EXPECT_NE(a, b);
    // A hash set would tolerate equal hashes for unequal entries; the test asks for more, so that
    // the optional field is known to take part in the hash.
    EXPECT_NE(qHash(a), qHash(b));
    QSet<HistoryEntry> set{a, b, a};
    EXPECT_EQ(set.size(), 2);
}

TEST(SpeedMeterTest, FollowsTheSmoothingRule) {
    // A fixed instant replaces the real clock, which makes each interval below exact.
    const QDateTime start = QDateTime::fromMSecsSinceEpoch(1'000'000, Qt::UTC);
    SpeedMeter meter{0, start, 0};
    struct Step {
        int atMs;
        int64_t total;
        double speed;
    };
    // 100 ms after the last update: unchanged; first real update takes the instant rate;
    // later ones are 0.3 × instant + 0.7 × old; a count that went down is no progress.
    const std::vector<Step> steps{
        {100, 400, 0},          // dt 0.1 s: nothing changes
        {500, 1000, 2000},      // dt 0.5 s, 1000 bytes: instant 2000
        {1000, 1500, 1700},     // 0.3 × 1000 + 0.7 × 2000
        {1199, 5000, 1700},     // dt 0.199 s: unchanged
        {1500, 1000, 1190},     // went down: instant 0 → 0.7 × 1700
    };
    // One meter runs through all steps. A sample that comes too early does not become the new
    // base, so the last step measures from 1000 ms and 1500 bytes, not from the 5000 bytes seen at
    // 1199 ms.
    for (const Step& step : steps) {
        EXPECT_DOUBLE_EQ(meter.update(step.total, start.addMSecs(step.atMs)), step.speed) << "at " << step.atMs;
        EXPECT_DOUBLE_EQ(meter.speed, step.speed);
    }
    // The base follows the count downwards too, so later progress is measured from 1000 bytes.
    EXPECT_EQ(meter.lastBytes, 1000);
    EXPECT_EQ(meter.lastTime, start.addMSecs(1500));
}

// Fills in the plan by hand instead of calling SendPlan::build(), so its size is whatever the test
// asks for and not measured from a file.
SendPlan planOf(int64_t size) {
    SendPlan plan;
    plan.items.push_back({"/tmp/x", "x", size, QDateTime::currentDateTimeUtc()});
    plan.name = "x";
    plan.size = size;
    return plan;
}

TEST(JobTest, NewJobsAndRemainingTime) {
    SendJob job(planOf(10), SendOptions{}, SendJob::Origin::window);
    EXPECT_EQ(job.state().kind, SendJob::State::Kind::preparing);
    EXPECT_EQ(job.sent(), 0);
    EXPECT_EQ(job.speed(), 0);
    EXPECT_FALSE(job.eta());

    job.setProgress(7, 1.0);
    EXPECT_FALSE(job.eta()) << "1 byte per second is no speed";
    // 3 of 10 bytes remain, and 3 / 1.5 gives 2 seconds.
    job.setProgress(7, 1.5);
    ASSERT_TRUE(job.eta());
    EXPECT_DOUBLE_EQ(*job.eta(), 2.0);

    DownloadJob download("id", "name", 100);
    EXPECT_EQ(download.state().kind, DownloadJob::State::Kind::starting);
    EXPECT_FALSE(download.eta());
    // 60 bytes remain at 20 per second, which gives 3 seconds.
    download.setProgress(40, 20);
    EXPECT_DOUBLE_EQ(*download.eta(), 3.0);
}

TEST(JobTest, StatesCompareByCaseAndPayload) {
    EXPECT_NE(SendJobState::failed("a"), SendJobState::failed("b"));
    EXPECT_EQ(SendJobState::failed("a"), SendJobState::failed("a"));
    EXPECT_NE(DownloadJobState::done(QUrl("file:///a")), DownloadJobState::done(QUrl("file:///b")));
    EXPECT_EQ(DownloadJobState::done(QUrl("file:///a")), DownloadJobState::done(QUrl("file:///a")));
    EXPECT_NE(SendJobState::of(SendJobState::Kind::uploading), SendJobState::of(SendJobState::Kind::finishing));
}

TEST(JobTest, CancelCallsTheCancellerOnceAndNotAfterTheEnd) {
    SendJob job(planOf(10), SendOptions{}, SendJob::Origin::window);
    int calls = 0;
    job.setCanceller([&] { ++calls; });
    job.cancel();
    // This canceller only counts and leaves the state alone, so the job is still running here. The
    // single call has to come from the job's own bookkeeping, not from its having ended.
    job.cancel();
    EXPECT_EQ(calls, 1);

    SendJob ended(planOf(10), SendOptions{}, SendJob::Origin::window);
    ended.setCanceller([&] { ++calls; });
    ended.setState(SendJobState::failed("x"));
    ended.cancel();
    EXPECT_EQ(calls, 1);

    DownloadJob download("id", "n", 1);
    download.setCanceller([&] { ++calls; });
    download.cancel();
    download.cancel();
    // The counter is shared by the three jobs: one call from the first, none from the ended one
    // and one from the download.
    EXPECT_EQ(calls, 2);
}

TEST(JobTest, ChangedFiresOnlyOnChange) {
    SendJob job(planOf(10), SendOptions{}, SendJob::Origin::window);
    int changes = 0;
    QObject::connect(&job, &SendJob::changed, [&] { ++changes; });
    // These are the values a new job already has, so setting them must not emit changed.
    job.setProgress(0, 0);
    job.setState(SendJobState::of(SendJobState::Kind::preparing));
    EXPECT_EQ(changes, 0);
    job.setProgress(5, 0);
    job.setState(SendJobState::of(SendJobState::Kind::uploading));
    EXPECT_EQ(changes, 2);
}

TEST(AppTabTest, RawValuesAreTheCaseNamesInTheirOrder) {
    QStringList raws;
    for (AppTab tab : kAllTabs) raws << rawValue(tab);
    EXPECT_EQ(raws, (QStringList{"send", "receive", "devices", "history"}));
    // Converting each name back must give the same tab, so the two functions cannot drift apart.
    for (AppTab tab : kAllTabs) EXPECT_EQ(appTabFromRawValue(rawValue(tab)), tab);
    // Only the exact words name a tab.
    for (const char* raw : {"", "Send", "inbox", " send"}) EXPECT_FALSE(appTabFromRawValue(raw)) << raw;
}

TEST(LookupStateTest, StatesCompareByCaseAndPayload) {
    TransferMeta a;
    a.id = "a";
    TransferMeta b = a;
    // The IDs stay equal and only the title differs, so a comparison by ID alone would fail here.
    b.title = "other";
    EXPECT_EQ(LookupState::found(a), LookupState::found(a));
    EXPECT_NE(LookupState::found(a), LookupState::found(b)) << "every field of the transfer counts";
    EXPECT_NE(LookupState::failed("x"), LookupState::failed("y"));
    EXPECT_NE(LookupState::idle(), LookupState::loading());
    EXPECT_EQ(SignInState::waiting("AB-CD", "https://e.test/a"), SignInState::waiting("AB-CD", "https://e.test/a"));
    EXPECT_NE(SignInState::waiting("AB-CD", "https://e.test/a"), SignInState::waiting("AB-CD", "https://e.test/b"));
}

}  // namespace
}  // namespace fw
