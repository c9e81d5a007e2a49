// The token store on a real GNOME keyring (scripts/with-session-bus.sh), and its bound
// when no Secret Service answers.

#include "platform/secret_token_store.h"

#include "support/desktop_peer.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

namespace fw {
namespace {

using namespace std::chrono_literals;

// The keyring seen directly over D-Bus (the Secret Service API), not through the store:
// to count our items and to plant one whose bytes are not UTF-8.
struct Secret {
    // The path that OpenSession returned; a secret is only valid together with the session it was
    // sent in.
    QDBusObjectPath session;
    QByteArray parameters;
    QByteArray value;
    QString contentType;
};

// Writes the fields in the order the Secret Service fixes for its secret structure, D-Bus
// signature (oayays). The reader below has to follow the same order, and Qt needs both operators
// before the type can be registered.
QDBusArgument& operator<<(QDBusArgument& out, const Secret& secret) {
    out.beginStructure();
    out << secret.session << secret.parameters << secret.value << secret.contentType;
    out.endStructure();
    return out;
}
const QDBusArgument& operator>>(const QDBusArgument& in, Secret& secret) {
    in.beginStructure();
    in >> secret.session >> secret.parameters >> secret.value >> secret.contentType;
    in.endStructure();
    return in;
}

using Attributes = QMap<QString, QString>;

}  // namespace
}  // namespace fw

// The macro specialises a Qt template, so it has to stand at global scope; that is why the
// namespaces close above and open again below. It must also come before the first
// QVariant::fromValue on a Secret.
Q_DECLARE_METATYPE(fw::Secret)

namespace fw {
namespace {

// The key for both searching and planting. The tests that count items after a save hold only while
// the store files its token under this same pair.
const Attributes ourAttributes{{QStringLiteral("service"), QStringLiteral("com.quorvex.ferrywell.desktop")},
                               {QStringLiteral("account"), QStringLiteral("ferrywell-token")}};

QDBusMessage secretsCall(const QString& path, const QString& interface, const QString& method, const QVariantList& args) {
    // Registration has to happen before arguments of these types are marshalled; repeating it on
    // each call does no harm.
    qDBusRegisterMetaType<Attributes>();
    qDBusRegisterMetaType<Secret>();
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.secrets"), path, interface, method);
    call.setArguments(args);
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call);
    // A non-fatal check, since ASSERT cannot be used in a function that returns a value. After an
    // error the reply is still handed back, and the callers read default values from it.
    EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    return reply;
}

// Our items, locked or not, with the label each carries.
QStringList ourItemLabels() {
    const QDBusMessage reply = secretsCall(QStringLiteral("/org/freedesktop/secrets"),
                                           QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("SearchItems"),
                                           {QVariant::fromValue(ourAttributes)});
    QStringList labels;
    // SearchItems answers with two arrays of item paths, the unlocked and the locked ones, so
    // going through all arguments covers both.
    for (const QVariant& list : reply.arguments()) {
        QList<QDBusObjectPath> paths;
        list.value<QDBusArgument>() >> paths;
        for (const QDBusObjectPath& item : paths) {
            const QDBusMessage label = secretsCall(item.path(), QStringLiteral("org.freedesktop.DBus.Properties"),
                                                   QStringLiteral("Get"),
                                                   {QStringLiteral("org.freedesktop.Secret.Item"), QStringLiteral("Label")});
            // Properties.Get wraps its result in a D-Bus variant, which has to be unwrapped before
            // the string can be read. With no argument, value(0) gives an invalid QVariant and the
            // label comes out empty.
            labels << label.arguments().value(0).value<QDBusVariant>().variant().toString();
        }
    }
    return labels;
}

// Replaces our item with one holding these bytes as they are.
void plantItem(const QByteArray& bytes) {
    // With the "plain" algorithm no key is negotiated and values cross the bus unencrypted, so
    // plantItem can hand over the exact bytes and leave the secret's parameters empty.
    const QDBusMessage session = secretsCall(QStringLiteral("/org/freedesktop/secrets"),
                                             QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("OpenSession"),
                                             {QStringLiteral("plain"), QVariant::fromValue(QDBusVariant(QString()))});
    // OpenSession returns the algorithm's output first and the session path second, hence index 1.
    const auto sessionPath = session.arguments().value(1).value<QDBusObjectPath>();
    QVariantMap properties{{QStringLiteral("org.freedesktop.Secret.Item.Label"), QStringLiteral("planted")},
                           {QStringLiteral("org.freedesktop.Secret.Item.Attributes"), QVariant::fromValue(ourAttributes)}};
    // The closing true asks the service to replace an item with the same attributes, so planting
    // several times in a row still leaves one item.
    secretsCall(QStringLiteral("/org/freedesktop/secrets/aliases/default"),
                QStringLiteral("org.freedesktop.Secret.Collection"), QStringLiteral("CreateItem"),
                {properties, QVariant::fromValue(Secret{sessionPath, {}, bytes, QStringLiteral("application/octet-stream")}),
                 true});
}

class TokenStoreTest : public ::testing::Test {
protected:
    // The skip returns before the first store call, so outside the private session no test deletes
    // a token from the keyring in use.
    void SetUp() override {
        if (!test::inPrivateSession()) GTEST_SKIP() << "needs scripts/with-session-bus.sh";
        store.remove();
    }
    void TearDown() override {
        // GoogleTest runs TearDown even when SetUp skipped, so the check is needed again here.
        if (test::inPrivateSession()) store.remove();
    }
    SecretTokenStore store{10s};
};

TEST_F(TokenStoreTest, NothingStoredReadsAsNoneAndDeletingIsHarmless) {
    EXPECT_EQ(store.load(), std::nullopt);
    store.remove();
    EXPECT_TRUE(ourItemLabels().isEmpty());
    EXPECT_EQ(store.load(), std::nullopt);
}

TEST_F(TokenStoreTest, SavingTwiceLeavesOneItemWithTheSecondToken) {
    ASSERT_TRUE(store.save(QStringLiteral("first-token")));
    ASSERT_TRUE(store.save(QStringLiteral("second-token")));
    // Comparing the whole list checks the count and the label at once: a second item would make it
    // longer.
    EXPECT_EQ(ourItemLabels(), QStringList{QStringLiteral("Ferrywell sign-in")});
    EXPECT_EQ(store.load(), QStringLiteral("second-token"));

    // Another store (the next run) sees the same item.
    SecretTokenStore nextRun(10s);
    EXPECT_EQ(nextRun.load(), QStringLiteral("second-token"));

    store.remove();
    EXPECT_TRUE(ourItemLabels().isEmpty());
    // nextRun has already loaded "second-token", so getting none here shows that it asks the
    // keyring again and does not keep its earlier answer.
    EXPECT_EQ(nextRun.load(), std::nullopt);
}

TEST_F(TokenStoreTest, TokensRoundTripUnchanged) {
    for (const QString& token : {QStringLiteral("fw_abc123"), QStringLiteral("ключ-トークン-🔑 ümlaut"),
                                 QStringLiteral("with spaces and = & \" '"), QStringLiteral("")}) {
        // The comparison below is between an optional and a plain string, so a load that finds
        // nothing counts as a mismatch too.
        ASSERT_TRUE(store.save(token)) << token.toStdString();
        EXPECT_EQ(store.load(), token) << token.toStdString();
    }
}

TEST_F(TokenStoreTest, BytesThatAreNotUtf8ReadAsNoToken) {
    // Three ways to be malformed: a byte that never occurs in UTF-8 (ff), a three-byte sequence
    // cut after two (e2 82), and an overlong encoding of "/" (c0 af).
    for (const QByteArray& bytes : {QByteArray("\xff\xfe token"), QByteArray("cut \xe2\x82"), QByteArray("\xc0\xaf")}) {
        plantItem(bytes);
        // Makes sure an item is there, so that the empty load below comes from its bytes and not
        // from a missing item.
        ASSERT_EQ(ourItemLabels().size(), 1);
        EXPECT_EQ(store.load(), std::nullopt) << bytes.toHex().toStdString();
    }
    plantItem("planted token");  // the check is for its bytes, not for who made it
    EXPECT_EQ(store.load(), QStringLiteral("planted token"));
}

TEST_F(TokenStoreTest, CallsThatOutliveTheirBoundStillRunInCallOrder) {
    {
        // A bound of zero: every caller returns at once, the calls run later, in order.
        SecretTokenStore hasty(0ms);
        hasty.save(QStringLiteral("one"));
        hasty.save(QStringLiteral("two"));
        // Without this wait the load below could run before the queued saves have reached the
        // keyring.
        ASSERT_TRUE(hasty.waitUntilIdle(10s));
    }
    EXPECT_EQ(store.load(), QStringLiteral("two"));
    {
        SecretTokenStore hasty(0ms);
        hasty.save(QStringLiteral("late sign-in"));
        hasty.remove();  // a sign-out right after: its delete lands after the save
        ASSERT_TRUE(hasty.waitUntilIdle(10s));
    }
    // Had the delete overtaken the save, "late sign-in" would still be stored.
    EXPECT_EQ(store.load(), std::nullopt);
    EXPECT_TRUE(ourItemLabels().isEmpty());
}

TEST_F(TokenStoreTest, AReadAheadAnswersTheNextLoadUnlessTheStoreWroteFirst) {
    ASSERT_TRUE(store.save(QStringLiteral("stored")));
    SecretTokenStore nextRun(10s);
    nextRun.readAhead();
    EXPECT_EQ(nextRun.load(), QStringLiteral("stored"));
    EXPECT_EQ(nextRun.load(), QStringLiteral("stored"));  // later loads ask again

    // A lookup queued before a save or a delete read what they replace.
    SecretTokenStore signingIn(10s);
    // The keyring holds "stored" at this point, so a stale read-ahead would show up as that value
    // instead of "replaced".
    signingIn.readAhead();
    ASSERT_TRUE(signingIn.save(QStringLiteral("replaced")));
    EXPECT_EQ(signingIn.load(), QStringLiteral("replaced"));
    SecretTokenStore signingOut(10s);
    // Here the lookup would find "replaced", left by the case above; load must not return it after
    // the delete.
    signingOut.readAhead();
    signingOut.remove();
    EXPECT_EQ(signingOut.load(), std::nullopt);
}

// Run only as a child process by the test below (the Secret Service connection is one per
// process): its session bus is either missing or a socket that never answers.
TEST(TokenStoreChild, DISABLED_UnreachableServiceGivesNoTokenWithinTheBound) {
    // Only whether the variable is set matters here; the difference between the two modes lies in
    // the bus address the parent passes along.
    const QString mode = qEnvironmentVariable("FERRYWELL_TOKEN_CHILD");
    if (mode.isEmpty()) GTEST_SKIP() << "run by TokenStoreUnreachable";
    SecretTokenStore store(500ms);
    EXPECT_EQ(store.load(), std::nullopt);
    EXPECT_FALSE(store.save(QStringLiteral("token")));
    store.remove();
    EXPECT_EQ(store.load(), std::nullopt);
}

// A listening socket that never reads nor answers: the kernel accepts connections to it.
class SilentSocket {
public:
    explicit SilentSocket(const QByteArray& path) {
        fd_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // The structure is zeroed and the copy stops one byte short of the array, so the path
        // stays null-terminated.
        std::strncpy(address.sun_path, path.constData(), sizeof(address.sun_path) - 1);
        // Nobody calls accept, so connections wait in the backlog of 16. The constructor cannot
        // return a failure, so the caller has to check listening().
        listening_ = fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
                     ::listen(fd_, 16) == 0;
    }
    ~SilentSocket() {
        if (fd_ >= 0) ::close(fd_);
    }
    bool listening() const { return listening_; }

private:
    int fd_ = -1;
    bool listening_ = false;
};

TEST(TokenStoreUnreachable, NoSecretServiceMeansNoTokenAndNoHang) {
    // Declared before the socket, so it is destroyed after it; removing the directory also removes
    // the socket file, which closing the descriptor leaves behind.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Accepted by the kernel and never answered: a hung daemon.
    const QString silentPath = dir.filePath(QStringLiteral("silent-bus"));
    SilentSocket silent(QFile::encodeName(silentPath));
    ASSERT_TRUE(silent.listening());

    const std::vector<std::pair<QString, QString>> cases{
        {QStringLiteral("missing"), QStringLiteral("unix:path=") + dir.filePath(QStringLiteral("no-bus-here"))},
        {QStringLiteral("hung"), QStringLiteral("unix:path=") + silentPath},
    };
    for (const auto& [mode, address] : cases) {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("FERRYWELL_TOKEN_CHILD"), mode);
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
        env.remove(QStringLiteral("DISPLAY"));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        // Starts this same test binary again. The filter picks the one child test, and the second
        // flag is needed because its DISABLED_ prefix would otherwise keep it from running.
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=TokenStoreChild.DISABLED_UnreachableServiceGivesNoTokenWithinTheBound"),
                     QStringLiteral("--gtest_also_run_disabled_tests")});
        // The child's four store calls at 500 ms each come to about 2 s, so a minute leaves ample
        // room for a slow start and still ends a real hang.
        ASSERT_TRUE(child.waitForFinished(60000)) << mode.toStdString();
        const QByteArray output = child.readAll();
        EXPECT_EQ(child.exitCode(), 0) << mode.toStdString() << "\n" << output.toStdString();
        // The exit code is also 0 when the filter matches nothing or the child skips itself; only
        // this line of output shows that the test really ran and passed.
        EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
    }
}

}  // namespace
}  // namespace fw
