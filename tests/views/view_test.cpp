#include "view_test.h"

#include <QCoreApplication>
#include <QDir>

namespace fw::test {

namespace {

// Before any test touches the service's base URL (it is read once per process): a
// loopback port nothing listens on, so that a sign-in a view starts fails at once instead
// of reaching out. No session bus either: the file opener then falls back to opening the
// folder through the desktop-services handler that tests record.
const bool kEnvironmentSet = [] {
    qputenv("FERRYWELL_SERVICE_URL", "http://127.0.0.1:9");
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    return true;
}();

const char* const kFolderVariables[] = {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"};

}  // namespace

void ViewTest::SetUp() {
    (void)kEnvironmentSet;
    dir_ = std::make_unique<QTemporaryDir>();
    ASSERT_TRUE(dir_->isValid());
    for (const char* name : kFolderVariables) {
        savedEnvironment_[name] = qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt;
        const QString folder = dir_->filePath(QString::fromLatin1(name).toLower());
        QDir().mkpath(folder);
        qputenv(name, folder.toUtf8());
    }
    fakes_ = std::make_unique<FakePlatform>(dir_->filePath(QStringLiteral("settings.ini")), true);
}

void ViewTest::TearDown() {
    model_.reset();
    processEvents();
    fakes_.reset();
    for (const auto& [name, value] : savedEnvironment_) {
        if (value)
            qputenv(name.c_str(), *value);
        else
            qunsetenv(name.c_str());
    }
    dir_.reset();
}

AppModel& ViewTest::model() {
    if (!model_) model_ = std::make_unique<AppModel>(fakes_->platform());
    return *model_;
}

void ViewTest::processEvents() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

SendPlan ViewTest::plan(const QString& name, int64_t size, int items) {
    SendPlan p;
    p.name = name;
    p.size = size;
    p.isZip = items > 1;
    for (int i = 0; i < items; ++i) {
        SendItem item;
        item.name = QStringLiteral("file%1").arg(i);
        p.items.push_back(item);
    }
    return p;
}

SendJobPtr ViewTest::sendJob(const QString& name, int64_t size, bool toSelf, int items) {
    SendOptions options;
    options.toSelf = toSelf;
    return std::make_shared<SendJob>(plan(name, size, items), options, SendJob::Origin::window);
}

HistoryEntry ViewTest::entry(const QString& code, const QString& url) {
    HistoryEntry e;
    e.id = QStringLiteral("abc123");
    e.code = code;
    e.url = url;
    e.name = QStringLiteral("Holiday photos.zip");
    e.size = 48'500'000;
    e.expiresAt = static_cast<double>(clock().now().addSecs(3 * 86400).toMSecsSinceEpoch());
    return e;
}

}  // namespace fw::test
