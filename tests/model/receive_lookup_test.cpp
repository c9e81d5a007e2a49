// The receive lookup against the local test service: unusable input, a code and a link,
// the failure texts, and overlapping lookups where only the newest may publish.
#include "support/model_fixture.h"

#include "service/base_url.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace fw::test {
namespace {

using namespace std::chrono_literals;
using Kind = LookupState::Kind;

// Checks how receive() turns typed text into a lookup state, from the first synchronous change to
// the final answer of the service. Transfers are seeded in the local service, the model is given a
// code or link, and the tests compare both the published state and the requests that were made. A
// code takes two requests, one to find the transfer ID and one to describe it, while a link needs
// only the second. Faults added to the service make a step fail or answer late.
class ReceiveLookupTest : public ModelTest {
protected:
    fw::local::SeededTransfer seed(const std::string& name) {
        fw::local::SeedSpec spec;
        spec.name = name;
        spec.bytes = "bytes of " + name;
        return service().seedTransfer(spec);
    }
    // Runs a lookup of this text to its end.
    const LookupState& lookUp(const QString& input) {
        model().receive(input);
        EXPECT_TRUE(waitForIdle());
        return model().lookup();
    }
    static QString inputMessage() { return "Enter the 6-digit code or paste a " + serviceHost() + " link."; }
    // Adds up both kinds of request a lookup can make, so 0 means that the model asked the service
    // nothing.
    size_t lookupRequests() {
        return service().requestsMatching("GET", "/api/code/*").size() +
               service().requestsMatching("GET", "/api/transfers/*").size();
    }
};

TEST_F(ReceiveLookupTest, UnusableInputFailsAtOnceAndLeavesThePasswordAlone) {
    AppModel& m = model();
    m.setReceivePassword("typed");
    // A null string, blanks, five digits (one short of a code) and plain words. Nothing waits
    // after receive(), so the failed state has to be set before it returns.
    for (const QString& input : {QString(), QString("   "), QString("12345"), QString("hello there")}) {
        m.receive(input);
        EXPECT_EQ(m.lookup(), LookupState::failed(inputMessage())) << input.toStdString();
        EXPECT_EQ(m.receiveInput(), input);
    }
    EXPECT_EQ(inputMessage(), "Enter the 6-digit code or paste a 127.0.0.1 link.");
    EXPECT_EQ(m.receivePassword(), "typed");
    EXPECT_EQ(m.pendingBackgroundTasks(), 0);
    EXPECT_EQ(lookupRequests(), 0u);
}

TEST_F(ReceiveLookupTest, ACodeIsResolvedThenDescribed) {
    const auto seeded = seed("holiday.jpg");
    AppModel& m = model();
    // Starting on another tab makes the switch to the receive tab observable.
    m.setTab(AppTab::history);
    m.setReceivePassword("old");
    const QString code = QString::fromStdString(seeded.code);
    // A code such as 123456 goes in as "123 456". The request check below expects the path without
    // the blank, so the blank must be dropped before the service is asked.
    m.receive(code.left(3) + " " + code.mid(3));  // as a user groups it
    EXPECT_EQ(m.tab(), AppTab::receive);
    // Read before any waiting, so loading must be set inside receive() itself.
    EXPECT_EQ(m.lookup(), LookupState::loading());
    EXPECT_EQ(m.receivePassword(), "") << "a valid lookup empties the password field";
    ASSERT_TRUE(waitForIdle());
    ASSERT_EQ(m.lookup().kind, Kind::found) << m.lookup().message.toStdString();
    EXPECT_EQ(m.lookup().meta->id.toStdString(), seeded.id);
    EXPECT_EQ(m.lookup().meta->name, "holiday.jpg");
    EXPECT_EQ(service().requestsMatching("GET", "/api/code/" + seeded.code).size(), 1u);
    EXPECT_EQ(service().requestsMatching("GET", "/api/transfers/" + seeded.id).size(), 1u);
}

TEST_F(ReceiveLookupTest, ALinkIsDescribedWithoutACodeLookup) {
    const auto seeded = seed("notes.txt");
    // The link carries the transfer ID, which is why no code has to be resolved first.
    const QString link = QString::fromStdString(service().baseURL() + "/d/" + seeded.id);
    const LookupState& state = lookUp(link);
    ASSERT_EQ(state.kind, Kind::found) << state.message.toStdString();
    EXPECT_EQ(state.meta->id.toStdString(), seeded.id);
    EXPECT_TRUE(service().requestsMatching("GET", "/api/code/*").empty());
}

TEST_F(ReceiveLookupTest, FailuresReadAsOneLine) {
    const auto described = seed("gone-later.bin");
    const auto expired = seed("expired.bin");
    service().expireTransfer(expired.id);
    // The code is known, its description is not.
    service().addFault({"GET", "/api/transfers/" + described.id, 0, -1,
                        fw::local::fault::Status{404, R"({"error":"not_found","message":"No transfer found."})"}});
    struct Case {
        std::string input;
        QString message;
    };
    // The first two cases fail at different steps, resolving the code and describing the transfer,
    // yet read the same. An expired transfer gets a text of its own.
    const Case cases[] = {
        {"000000", "No active transfer uses that code or link."},
        {described.code, "No active transfer uses that code or link."},
        {expired.code, "This transfer has expired."},
    };
    for (const Case& c : cases) {
        // Typed anew for each case, because the lookup before it emptied the field.
        model().setReceivePassword("typed");
        const LookupState& state = lookUp(QString::fromStdString(c.input));
        EXPECT_EQ(state, LookupState::failed(c.message)) << c.input;
        EXPECT_EQ(model().receivePassword(), "") << "emptied even when the lookup then fails";
        EXPECT_EQ(model().receiveInput().toStdString(), c.input) << "a failed lookup leaves the input as typed";
    }
}

TEST_F(ReceiveLookupTest, OnlyTheNewestLookupPublishes) {
    const auto slow = seed("older.bin");
    const auto fast = seed("newer.bin");
    service().addFault({"GET", "/api/code/" + slow.code, 0, 1, fw::local::fault::Delay{1500ms}});
    AppModel& m = model();
    QSignalSpy changes(&m, &AppModel::lookupChanged);
    m.receive(QString::fromStdString(slow.code));
    // The older request must have reached the service before the newer lookup starts, or the two
    // would not be sure to overlap.
    ASSERT_TRUE(service().waitForRequests("GET", "/api/code/" + slow.code, 1, 10s));
    m.receive(QString::fromStdString(fast.code));
    ASSERT_TRUE(waitForIdle());
    ASSERT_EQ(m.lookup().kind, Kind::found) << m.lookup().message.toStdString();
    EXPECT_EQ(m.lookup().meta->id.toStdString(), fast.id) << "Download must fetch the transfer asked for last";
    // loading, (loading again is no change), found: the older answer never showed.
    EXPECT_EQ(changes.count(), 2);

    // Unusable input is a newer lookup too: the slow answer must not replace its message.
    service().addFault({"GET", "/api/code/" + slow.code, 0, 1, fw::local::fault::Delay{1500ms}});
    m.receive(QString::fromStdString(slow.code));
    // Requests are counted over the whole test: the first overlap already sent one to this path,
    // so the second is awaited as number 2.
    ASSERT_TRUE(service().waitForRequests("GET", "/api/code/" + slow.code, 2, 10s));
    m.receive("not a code");
    ASSERT_TRUE(waitForIdle());
    EXPECT_EQ(m.lookup(), LookupState::failed(inputMessage()));
}

}  // namespace
}  // namespace fw::test
