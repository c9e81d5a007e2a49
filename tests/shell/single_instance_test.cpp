// One instance per session: a later start of the real executable hands its request to the
// process that owns com.quorvex.ferrywell.desktop (here the test itself, recording what
// arrives over org.freedesktop.Application) and exits.

#include "qt_printers.h"
#include "second_process.h"
#include "shell/application_bus.h"

#include <QDBusConnection>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace fw {
namespace {

using test::runFerrywell;

struct Call {
    QString method;
    QStringList strings;  // Open's uris, ActivateAction's strings
    QString action;
    QVariantMap platformData;
};

class SingleInstanceTest : public testing::Test {
protected:
    void SetUp() override {
        ApplicationHandlers handlers;
        handlers.activate = [this](const QVariantMap& data) { calls.push_back({"Activate", {}, {}, data}); };
        handlers.open = [this](const QStringList& uris, const QVariantMap& data) {
            calls.push_back({"Open", uris, {}, data});
        };
        handlers.activateAction = [this](const QString& name, const QVariantList& parameter,
                                         const QVariantMap& data) -> std::optional<QString> {
            calls.push_back({"ActivateAction", actionStrings(parameter), name, data});
            return refuseActions;
        };
        instance = std::make_unique<ApplicationBus>(handlers);
        ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "needs a private session bus";
        ASSERT_TRUE(instance->claim(QDBusConnection::sessionBus()));
        ASSERT_TRUE(folder.isValid());
    }

    std::vector<Call> calls;
    std::optional<QString> refuseActions;
    std::unique_ptr<ApplicationBus> instance;
    QTemporaryDir folder;
};

TEST_F(SingleInstanceTest, SecondStartWithNothingAsksTheInstanceToReopen) {
    const test::ProcessResult result = runFerrywell({});
    ASSERT_TRUE(result.finished) << result.standardError.toStdString();
    EXPECT_EQ(result.exitCode, 0) << result.standardError.toStdString();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].method, "Activate");
}

TEST_F(SingleInstanceTest, SecondStartOpensLinksAsWrittenAndFilesAsAbsoluteURLs) {
    const test::ProcessResult result =
        runFerrywell({"ferrywell://r/123456", "FERRYWELL://send", "notes.txt"}, folder.path());
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 0) << result.standardError.toStdString();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].method, "Open");
    const QString file = QUrl::fromLocalFile(QDir(folder.path()).absoluteFilePath("notes.txt")).toString(QUrl::FullyEncoded);
    EXPECT_EQ(calls[0].strings, (QStringList{"ferrywell://r/123456", "FERRYWELL://send", file}));
}

TEST_F(SingleInstanceTest, VerbsTravelAsActionsWithTheirFiles) {
    const QString a = QUrl::fromLocalFile(QDir(folder.path()).absoluteFilePath("a.txt")).toString(QUrl::FullyEncoded);
    const QString b = QUrl::fromLocalFile(QDir(folder.path()).absoluteFilePath("b c.txt")).toString(QUrl::FullyEncoded);
    test::ProcessResult result = runFerrywell({"--get-link", "a.txt"}, folder.path());
    EXPECT_EQ(result.exitCode, 0) << result.standardError.toStdString();
    result = runFerrywell({"--send-to-devices", "a.txt", "b c.txt"}, folder.path());
    EXPECT_EQ(result.exitCode, 0) << result.standardError.toStdString();
    result = runFerrywell({"--action", "receive"}, folder.path());
    EXPECT_EQ(result.exitCode, 0) << result.standardError.toStdString();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].action, "get-link");
    EXPECT_EQ(calls[0].strings, QStringList{a});
    EXPECT_EQ(calls[1].action, "send-to-devices");
    EXPECT_EQ(calls[1].strings, (QStringList{a, b}));
    EXPECT_EQ(calls[2].action, "receive");
    EXPECT_TRUE(calls[2].strings.isEmpty());
}

TEST_F(SingleInstanceTest, VerbWithoutFilesFailsWithoutReachingTheInstance) {
    for (const QStringList& args : {QStringList{"--get-link"}, QStringList{"--send-to-devices"},
                                    QStringList{"--get-link", "https://ferrywell.example/d/x"}}) {
        const test::ProcessResult result = runFerrywell(args);
        ASSERT_TRUE(result.finished);
        EXPECT_EQ(result.exitCode, 1) << args.join(' ').toStdString();
        EXPECT_EQ(result.standardError, "No files were selected.\n");
    }
    EXPECT_TRUE(calls.empty());
}

TEST_F(SingleInstanceTest, RefusalOfTheInstanceBecomesTheExitStatus) {
    refuseActions = QStringLiteral("No files were selected.");
    const test::ProcessResult result = runFerrywell({"--get-link", "a.txt"}, folder.path());
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.standardError, "No files were selected.\n");
}

TEST_F(SingleInstanceTest, ActivationTokenIsPassedOn) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_ACTIVATION_TOKEN", "token-123");
    const test::ProcessResult result = runFerrywell({}, {}, environment);
    EXPECT_EQ(result.exitCode, 0) << result.standardError.toStdString();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].platformData.value("activation-token").toString(), "token-123");
}

}  // namespace
}  // namespace fw
