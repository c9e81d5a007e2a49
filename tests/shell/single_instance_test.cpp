// One instance per session: a later start of the real executable hands its request to the
// process that owns com.quorvex.ferrywell.desktop (here the test itself, recording what
// arrives over org.freedesktop.Application) and exits.

#include "qt_printers.h"
#include "second_process.h"
#include "shell/application_bus.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDir>
#include <QEventLoop>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace fw {
namespace {

using test::runFerrywell;

// One request as the instance received it. A single type serves all three handlers: `method` tells
// which one ran, and a field that handler has no value for stays empty, such as `action` for
// Activate and Open.
struct Call {
    QString method;
    QStringList strings;  // Open's uris, ActivateAction's strings
    QString action;
    QVariantMap platformData;
};

class SingleInstanceTest : public testing::Test {
protected:
    // Claims the name before a test starts any process, so that each start finds an owner to hand
    // its request to. A fatal failure here keeps the test body from running.
    void SetUp() override {
        ApplicationHandlers handlers;
        handlers.activate = [this](const QVariantMap& data) { calls.push_back({"Activate", {}, {}, data}); };
        handlers.open = [this](const QStringList& uris, const QVariantMap& data) {
            calls.push_back({"Open", uris, {}, data});
        };
        // Reads `refuseActions` at the moment of the call, so a test can still set it after SetUp.
        // Empty lets the action through; a text refuses it.
        handlers.refuseAction = [this](const QString&, const QStringList&) { return refuseActions; };
        handlers.activateAction = [this](const QString& name, const QStringList& strings, const QVariantMap& data) {
            calls.push_back({"ActivateAction", strings, name, data});
        };
        instance = std::make_unique<ApplicationBus>(handlers);
        ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "needs a private session bus";
        ASSERT_TRUE(instance->claim(QDBusConnection::sessionBus()));
        ASSERT_TRUE(folder.isValid());
    }

    // A call's work runs from the event loop once the caller has its answer.
    bool callsArrived(std::size_t count) {
        // True once at least `count` calls are recorded. More may have come, which is why tests
        // that need an exact number also check the size.
        return test::serveEventsUntil([&] { return calls.size() >= count; });
    }

    // Filled by the handlers in order of arrival. It is declared before `instance` and so outlives
    // it: members are destroyed in reverse order, and the handlers write here through `this`.
    std::vector<Call> calls;
    std::optional<QString> refuseActions;
    std::unique_ptr<ApplicationBus> instance;
    // Working directory for the started process, against which relative file names are resolved.
    // The tests use names only and create no such files.
    QTemporaryDir folder;
};

TEST_F(SingleInstanceTest, SecondStartWithNothingAsksTheInstanceToReopen) {
    const test::ProcessResult result = runFerrywell({});
    ASSERT_TRUE(result.finished) << result.standardError.toStdString();
    EXPECT_EQ(result.exitCode, 0) << result.standardError.toStdString();
    ASSERT_TRUE(callsArrived(1));
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].method, "Activate");
}

// All three arguments must arrive in one Open call and in their order. The links keep their
// spelling, even the upper-case scheme, while notes.txt becomes a file URL below the working
// directory.
TEST_F(SingleInstanceTest, SecondStartOpensLinksAsWrittenAndFilesAsAbsoluteURLs) {
    const test::ProcessResult result =
        runFerrywell({"ferrywell://r/123456", "FERRYWELL://send", "notes.txt"}, folder.path());
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 0) << result.standardError.toStdString();
    ASSERT_TRUE(callsArrived(1));
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].method, "Open");
    // Uris are compared as text, so the expected one has to be percent-encoded just as the process
    // sends it.
    const QString file = QUrl::fromLocalFile(QDir(folder.path()).absoluteFilePath("notes.txt")).toString(QUrl::FullyEncoded);
    EXPECT_EQ(calls[0].strings, (QStringList{"ferrywell://r/123456", "FERRYWELL://send", file}));
}

// The processes run one after another, so the index in `calls` follows the order of the starts.
// With full encoding, "b c.txt" is expected to end in "b%20c.txt".
TEST_F(SingleInstanceTest, VerbsTravelAsActionsWithTheirFiles) {
    const QString a = QUrl::fromLocalFile(QDir(folder.path()).absoluteFilePath("a.txt")).toString(QUrl::FullyEncoded);
    const QString b = QUrl::fromLocalFile(QDir(folder.path()).absoluteFilePath("b c.txt")).toString(QUrl::FullyEncoded);
    test::ProcessResult result = runFerrywell({"--get-link", "a.txt"}, folder.path());
    EXPECT_EQ(result.exitCode, 0) << result.standardError.toStdString();
    result = runFerrywell({"--send-to-devices", "a.txt", "b c.txt"}, folder.path());
    EXPECT_EQ(result.exitCode, 0) << result.standardError.toStdString();
    result = runFerrywell({"--action", "receive"}, folder.path());
    EXPECT_EQ(result.exitCode, 0) << result.standardError.toStdString();
    ASSERT_TRUE(callsArrived(3));
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].action, "get-link");
    EXPECT_EQ(calls[0].strings, QStringList{a});
    EXPECT_EQ(calls[1].action, "send-to-devices");
    EXPECT_EQ(calls[1].strings, (QStringList{a, b}));
    EXPECT_EQ(calls[2].action, "receive");
    EXPECT_TRUE(calls[2].strings.isEmpty());
}

// A web link after --get-link does not count as a file, so the third case fails like the two with
// no argument at all.
TEST_F(SingleInstanceTest, VerbWithoutFilesFailsWithoutReachingTheInstance) {
    for (const QStringList& args : {QStringList{"--get-link"}, QStringList{"--send-to-devices"},
                                    QStringList{"--get-link", "https://ferrywell.example/d/x"}}) {
        const test::ProcessResult result = runFerrywell(args);
        ASSERT_TRUE(result.finished);
        EXPECT_EQ(result.exitCode, 1) << args.join(' ').toStdString();
        // Compares the whole of standard error, so an additional warning would fail the test too.
        EXPECT_EQ(result.standardError, "No files were selected.\n");
    }
    EXPECT_TRUE(calls.empty());
}

// A file is given here, so the process does pass the action on; the instance's refusal text then
// comes back as its error output, with a newline added, and as exit status 1.
TEST_F(SingleInstanceTest, RefusalOfTheInstanceBecomesTheExitStatus) {
    refuseActions = QStringLiteral("No files were selected.");
    const test::ProcessResult result = runFerrywell({"--get-link", "a.txt"}, folder.path());
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.standardError, "No files were selected.\n");
}

TEST_F(SingleInstanceTest, ActivationTokenIsPassedOn) {
    // Starts from the test's own environment, because the process still needs the variables that
    // lead it to the same session bus.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_ACTIVATION_TOKEN", "token-123");
    const test::ProcessResult result = runFerrywell({}, {}, environment);
    EXPECT_EQ(result.exitCode, 0) << result.standardError.toStdString();
    ASSERT_TRUE(callsArrived(1));
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].platformData.value("activation-token").toString(), "token-123");
}

// Switches come with one dash or two, and with their value after "=" or as the next argument.
// Neither switches nor values such as "fusion" or "t" may turn up among the opened uris.
TEST_F(SingleInstanceTest, QtSwitchesStayWithQtWithOrWithoutADisplay) {
    QProcessEnvironment withoutDisplay = QProcessEnvironment::systemEnvironment();
    // The test may itself run with a display or a platform set; left in place, these would turn
    // the case without a display into one with it.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) withoutDisplay.remove(name);
    QProcessEnvironment withDisplay = withoutDisplay;
    withDisplay.insert("QT_QPA_PLATFORM", "offscreen");
    for (const QProcessEnvironment& environment : {withoutDisplay, withDisplay}) {
        for (const QStringList& args :
             {QStringList{"-platform", "offscreen", "-style", "fusion", "ferrywell://r/123456", "-reverse"},
              QStringList{"-style=fusion", "ferrywell://r/123456", "--qwindowtitle", "t", "-session", "s"}}) {
            // Without this, a call left from the previous round would satisfy the wait below and
            // be checked in place of the new one.
            calls.clear();
            const test::ProcessResult result = runFerrywell(args, {}, environment);
            const std::string what = args.join(' ').toStdString() +
                                     (environment.contains("QT_QPA_PLATFORM") ? " (display)" : " (no display)");
            EXPECT_EQ(result.exitCode, 0) << what << ": " << result.standardError.toStdString();
            ASSERT_TRUE(callsArrived(1)) << what;
            EXPECT_EQ(calls[0].method, "Open") << what;
            EXPECT_EQ(calls[0].strings, QStringList{"ferrywell://r/123456"}) << what;
        }
    }
}

// The work of a call may run a dialog, that is a nested event loop until the user closes
// it; the caller has its answer before that. Here each call's work waits in such a loop
// for the caller's answer, and the caller waits only a short time for it.
TEST_F(SingleInstanceTest, EveryCallIsAnsweredBeforeItsWorkRuns) {
    // A connection of its own makes the caller a bus client apart from the instance, which answers
    // on sessionBus().
    QDBusConnection client = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "answer-first-client");
    ASSERT_TRUE(client.isConnected());
    const auto method = [](const char* name) {
        return QDBusMessage::createMethodCall(kBusName, kBusPath, kApplicationInterface, name);
    };
    // The files travel as one string list inside the parameter array, not as one element per file;
    // without files the array is empty.
    const auto action = [&](const QString& name, const QStringList& files) {
        QDBusMessage message = method("ActivateAction");
        QVariantList parameter;
        if (!files.isEmpty()) parameter.push_back(QVariant(files));
        message << name << QVariant::fromValue(parameter) << QVariantMap();
        return message;
    };
    const QString file = QUrl::fromLocalFile(QDir(folder.path()).absoluteFilePath("a.txt")).toString();
    QDBusMessage activate = method("Activate");
    activate << QVariantMap();
    QDBusMessage open = method("Open");
    open << QStringList{"ferrywell://send"} << QVariantMap();
    const std::vector<std::pair<std::string, QDBusMessage>> cases{
        {"Activate", activate},
        {"Open", open},
        {"send-files", action("send-files", {})},
        {"receive", action("receive", {})},
        {"get-link", action("get-link", {file})},
        {"send-to-devices", action("send-to-devices", {file})},
    };
    for (const auto& [name, message] : cases) {
        // Well within the bus's default 25 s: an answer held until the work ends is a failure.
        QDBusPendingCallWatcher answer(client.asyncCall(message, 5000));
        std::optional<bool> answeredFirst;
        // Ends in either case: `finished` comes with the answer or, after 5 s, with a timeout
        // error, which leaves `answeredFirst` false. If the answer is already there the signal
        // will not come again, so the loop must not be entered.
        const auto work = [&] {
            QEventLoop dialogLoop;
            QObject::connect(&answer, &QDBusPendingCallWatcher::finished, &dialogLoop, &QEventLoop::quit);
            if (!answer.isFinished()) dialogLoop.exec();
            answeredFirst = !answer.isError();
        };
        ApplicationHandlers handlers;
        handlers.activate = [&](const QVariantMap&) { work(); };
        handlers.open = [&](const QStringList&, const QVariantMap&) { work(); };
        handlers.activateAction = [&](const QString&, const QStringList&, const QVariantMap&) { work(); };
        // The call is already sent, but its work needs the event loop, which first runs below, so
        // these handlers are in place in time. They refer to locals of this round, hence a new set
        // for each case.
        instance->setHandlers(handlers);
        // Waits for any outcome, not only a good one, so that a late answer is reported below with
        // its bus error.
        ASSERT_TRUE(test::serveEventsUntil([&] { return answeredFirst.has_value(); })) << name;
        EXPECT_TRUE(*answeredFirst) << name << ": " << answer.error().message().toStdString();
    }
}

}  // namespace
}  // namespace fw
