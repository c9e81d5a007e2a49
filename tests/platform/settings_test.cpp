// Settings: the registered defaults and the rules for absent values, the live change
// signal, lists and records kept as JSON text, and the folder rules.

#include "platform/settings.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

namespace fw {
namespace {

namespace fs = std::filesystem;

// Converts by way of the file name encoding, so Qt and std::filesystem name the same file.
fs::path pathOf(const QString& text) { return fs::path(QFile::encodeName(text).toStdString()); }

// A settings file and HOME/XDG folders of the test's own.
class SettingsTest : public ::testing::Test {
protected:
    // The environment is redirected before a test builds its Settings, so folders derived from
    // HOME or the XDG variables fall inside the temporary folder. The settings file is only named
    // here, not created.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        root = pathOf(dir.path());
        for (const char* sub : {"home", "config", "data", "cache"}) fs::create_directories(root / sub);
        qputenv("HOME", QFile::encodeName(dir.filePath("home")));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath("config")));
        qputenv("XDG_DATA_HOME", QFile::encodeName(dir.filePath("data")));
        qputenv("XDG_CACHE_HOME", QFile::encodeName(dir.filePath("cache")));
        iniPath = dir.filePath("settings.ini");
    }

    // The mask keeps the permission bits, with setuid, setgid and sticky, and drops the file type.
    // If stat fails, the test is marked failed and 0 is returned.
    mode_t modeOf(const fs::path& path) {
        struct stat info {};
        EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
        return info.st_mode & 07777;
    }

    QTemporaryDir dir;
    fs::path root;
    QString iniPath;
};

TEST_F(SettingsTest, AbsentKeysReadByTheirTypeUntilDefaultsAreRegistered) {
    Settings settings(iniPath);
    // Without a default, each reader has its own answer for an absent key: an invalid QVariant,
    // false, 0 or an empty string. Lists and data give nullopt, which keeps "absent" apart from
    // "stored but empty".
    EXPECT_FALSE(settings.value(keys::theme).isValid());
    EXPECT_FALSE(settings.boolValue(keys::notifications));
    EXPECT_EQ(settings.intValue(keys::defaultExpiry), 0);
    EXPECT_EQ(settings.stringValue(keys::theme), QString());
    EXPECT_EQ(settings.stringList(keys::seenInbox), std::nullopt);
    EXPECT_EQ(settings.data(keys::cachedMe), std::nullopt);

    // The same object is read again, so defaults take effect at once, without a reopen.
    settings.registerDefaults();
    EXPECT_TRUE(settings.boolValue(keys::notifications));
    EXPECT_FALSE(settings.boolValue(keys::autoDownload));
    EXPECT_TRUE(settings.boolValue(keys::unzipAfterDownload));
    EXPECT_EQ(settings.stringValue(keys::theme), QStringLiteral("system"));
    EXPECT_TRUE(settings.boolValue(keys::showMenuBarExtra));
    EXPECT_EQ(settings.intValue(keys::defaultExpiry), 259200);
    // Defaults are not stored values, and unregistered keys stay absent.
    EXPECT_FALSE(settings.contains(keys::theme));
    // These keys have no registered default, so they still read by the absent rules after
    // registerDefaults.
    EXPECT_FALSE(settings.boolValue(keys::inboxSeeded));
    EXPECT_EQ(settings.stringValue(keys::downloadFolder), QString());
    EXPECT_EQ(settings.stringValue(keys::dismissedUpdate), QString());
}

TEST_F(SettingsTest, StoredValuesWinOverDefaultsAndSurviveAReopen) {
    {
        // The inner scope destroys the first object before the second one opens the file, so the
        // values below come from disk and not from shared memory of a live object.
        Settings settings(iniPath);
        settings.registerDefaults();
        // The default is true, so reading false later proves that a stored false is not mistaken
        // for an absent value.
        settings.setValue(keys::notifications, false);
        settings.setValue(keys::defaultExpiry, qint64(86400));
        settings.setValue(keys::theme, QStringLiteral("dark"));
        settings.setValue(keys::dismissedUpdate, QStringLiteral("1.2.3"));
    }
    Settings reopened(iniPath);
    // Defaults are not written to the file, so each new object has to register them again.
    reopened.registerDefaults();
    EXPECT_FALSE(reopened.boolValue(keys::notifications));
    EXPECT_EQ(reopened.intValue(keys::defaultExpiry), 86400);
    EXPECT_EQ(reopened.stringValue(keys::theme), QStringLiteral("dark"));
    EXPECT_EQ(reopened.stringValue(keys::dismissedUpdate), QStringLiteral("1.2.3"));
    EXPECT_TRUE(reopened.contains(keys::theme));

    // A foreign-typed value reads by the absent rules, not as a guess.
    reopened.setValue(keys::defaultExpiry, QStringLiteral("2.5"));
    // The key is present, so the registered 259200 does not step in. "2.5" is no whole number and
    // gives 0 rather than 2 or 3.
    EXPECT_EQ(reopened.intValue(keys::defaultExpiry), 0);
    reopened.setValue(keys::defaultExpiry, QStringLiteral("soon"));
    EXPECT_EQ(reopened.intValue(keys::defaultExpiry), 0);

    // Removing the unusable value uncovers the default again.
    reopened.remove(keys::defaultExpiry);
    EXPECT_EQ(reopened.intValue(keys::defaultExpiry), 259200);
}

TEST_F(SettingsTest, EveryWriteSignalsItsKey) {
    Settings settings(iniPath);
    QSignalSpy spy(&settings, &Settings::changed);
    settings.setValue(keys::autoDownload, true);
    settings.setStringList(keys::seenInbox, {QStringLiteral("a")});
    settings.setData(keys::cachedMe, QByteArray("{}"));
    settings.remove(keys::autoDownload);
    settings.setValue(keys::autoDownload, true);  // the same value again still signals
    settings.setValue(keys::autoDownload, true);
    // Three setValue calls, one setStringList, one setData and one remove make six signals. This
    // stops the test on another count, because the loop below indexes the expected list by signal
    // number.
    ASSERT_EQ(spy.count(), 6);
    const QStringList expected{keys::autoDownload, keys::seenInbox, keys::cachedMe,
                               keys::autoDownload, keys::autoDownload, keys::autoDownload};
    for (int i = 0; i < spy.count(); ++i) EXPECT_EQ(spy.at(i).at(0).toString(), expected[i]) << i;
}

TEST_F(SettingsTest, ListsOfAnyLengthReadBackAsListsAfterAReopen) {
    // The shapes that comma-separated text easily loses: no element, a single element, and
    // elements holding a comma, quotes or a non-ASCII letter.
    const std::vector<QStringList> lists{{}, {QStringLiteral("only")}, {QStringLiteral("a"), QStringLiteral("b,c"), QStringLiteral("ü \"q\"")}};
    for (const QStringList& list : lists) {
        {
            Settings settings(iniPath);
            settings.setStringList(keys::notifiedInbox, list);
        }
        Settings reopened(iniPath);
        // The empty list must come back as an empty list, not as nullopt, which would mean it was
        // never stored.
        EXPECT_EQ(reopened.stringList(keys::notifiedInbox), list) << list.join(u'|').toStdString();
    }
    Settings settings(iniPath);
    // Valid JSON, but the elements are numbers. The whole value is rejected rather than converted
    // or cut down to an empty list.
    settings.setValue(keys::seenInbox, QStringLiteral("[1, 2]"));
    EXPECT_EQ(settings.stringList(keys::seenInbox), std::nullopt);
    settings.setValue(keys::seenInbox, QStringLiteral("not json"));
    EXPECT_EQ(settings.stringList(keys::seenInbox), std::nullopt);
}

TEST_F(SettingsTest, RecordsAreKeptAsTextAndOtherBytesUnchanged) {
    const QByteArray record = R"({"email":"zoë@example.com","devices":[]})";
    // The length is given because the data contains a zero byte, where a plain C string would end.
    // The byte 0xff cannot occur in UTF-8, so this value cannot be kept as ordinary text.
    const QByteArray binary("\xff\x00\xfe@", 4);
    {
        Settings settings(iniPath);
        settings.setData(keys::cachedMe, record);
        settings.setData(QStringLiteral("binary"), binary);
    }
    QFile file(iniPath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_FALSE(file.readAll().contains("@ByteArray(" + record.left(5)));

    Settings reopened(iniPath);
    // Both kinds must return byte for byte: the record with its UTF-8 letter, and the binary data
    // with its zero byte.
    EXPECT_EQ(reopened.data(keys::cachedMe), record);
    EXPECT_EQ(reopened.data(QStringLiteral("binary")), binary);
    reopened.remove(keys::cachedMe);
    EXPECT_EQ(reopened.data(keys::cachedMe), std::nullopt);
}

TEST_F(SettingsTest, DownloadFolderIsTheSettingElseTheDesktopsDownloadFolder) {
    Settings settings(iniPath);
    // No user-dirs file: Downloads in the home folder.
    EXPECT_EQ(settings.downloadFolder(), root / "home" / "Downloads");

    // The file appears while the Settings object already exists, so the desktop's folder has to be
    // looked up on each call and not remembered. $HOME expands to the test's home folder.
    std::ofstream(root / "config" / "user-dirs.dirs") << "XDG_DOWNLOAD_DIR=\"$HOME/Incoming\"\n";
    EXPECT_EQ(settings.downloadFolder(), root / "home" / "Incoming");

    // An empty string is stored under the key, yet it counts as no choice, so the desktop's folder
    // still applies.
    settings.setValue(keys::downloadFolder, QString());
    EXPECT_EQ(settings.downloadFolder(), root / "home" / "Incoming");
    // Taken exactly as written: not expanded, not checked, not created.
    settings.setValue(keys::downloadFolder, QStringLiteral("~/not here"));
    EXPECT_EQ(settings.downloadFolder(), fs::path("~/not here"));
    settings.setValue(keys::downloadFolder, QStringLiteral("/no/such/folder"));
    EXPECT_EQ(settings.downloadFolder(), fs::path("/no/such/folder"));
    EXPECT_FALSE(fs::exists("/no/such/folder"));
}

TEST_F(SettingsTest, TempRootIsCreatedInTheChosenFolderElseTheCache) {
    Settings settings(iniPath);
    const fs::path fallback = root / "cache" / "com.quorvex.ferrywell.desktop";
    // Asking for the default only computes the path, while tempRoot also creates the folder. The
    // order of these checks matters, since after tempRoot the folder exists.
    EXPECT_EQ(settings.defaultTempRoot(), fallback);
    EXPECT_FALSE(fs::exists(fallback));  // the default alone creates nothing
    EXPECT_EQ(settings.tempRoot(), fallback);
    EXPECT_TRUE(fs::is_directory(fallback));

    // Neither level exists yet, so the missing parents must be made as well. A subfolder of its
    // own is added, so temporary files do not lie directly in the folder the user chose.
    const fs::path chosen = root / "chosen" / "deeper";
    settings.setValue(keys::tempFolder, QFile::decodeName(chosen.c_str()));
    EXPECT_EQ(settings.tempRoot(), chosen / "Ferrywell Temp");
    EXPECT_TRUE(fs::is_directory(chosen / "Ferrywell Temp"));

    settings.setValue(keys::tempFolder, QString());
    EXPECT_EQ(settings.tempRoot(), fallback);

    // A folder that cannot be made (a file in its way) is still named, and not reported.
    std::ofstream(root / "blocker") << "x";
    // No folder can be made below a regular file, so creation fails here. The caller still gets
    // the path and learns of the failure only on using it.
    settings.setValue(keys::tempFolder, QFile::decodeName((root / "blocker").c_str()));
    EXPECT_EQ(settings.tempRoot(), root / "blocker" / "Ferrywell Temp");
}

TEST_F(SettingsTest, SupportFolderIsMadeOwnerOnlyAndAnExistingOneKeepsItsMode) {
    Settings settings(iniPath);
    const fs::path folder = root / "data" / "Ferrywell";
    // With mask 022 a folder made in the ordinary way would get 0755, so finding 0700 shows that
    // the mode was asked for. The mask belongs to the whole process and is put back right after
    // the call.
    const mode_t oldMask = ::umask(022);
    EXPECT_EQ(settings.appSupportFolder(), folder);
    ::umask(oldMask);
    ASSERT_TRUE(fs::is_directory(folder));
    EXPECT_EQ(modeOf(folder), 0700u);

    fs::remove(folder);
    // mkdir is subject to the umask, so the chmod after it fixes the mode at 0755. The call below
    // must leave that alone, since owner-only applies just to a folder it creates itself.
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    ::chmod(folder.c_str(), 0755);
    EXPECT_EQ(settings.appSupportFolder(), folder);
    EXPECT_EQ(modeOf(folder), 0755u);

    // Missing parents are made too.
    fs::remove_all(root / "data");
    // The data folder is gone as well, so two levels are created. Only the mode of the innermost
    // one is checked.
    EXPECT_EQ(settings.appSupportFolder(), folder);
    EXPECT_EQ(modeOf(folder), 0700u);
}

}  // namespace
}  // namespace fw
