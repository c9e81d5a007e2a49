// Starting at login: the XDG autostart entry written, read and removed.

#include "platform/autostart_login_item.h"

#include "service/errors.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fw {
namespace {

namespace fs = std::filesystem;

// Runs AutostartLoginItem against a throwaway config folder and checks the file it leaves there.
// SetUp points XDG_CONFIG_HOME into the temporary folder before a test builds its item, which
// keeps the real autostart folder out of play. The tests then switch the item on or off and
// compare isEnabled() with the file itself, read back by entryText() or written by hand to play
// another program's edits. Failures are expected as AppError.
class LoginItemTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        root = fs::path(QFile::encodeName(dir.path()).toStdString());
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath("config")));
    }
    std::string entryText() {
        // The application's id itself ends in .desktop, so the file suffix comes on top of it. A
        // missing file reads as an empty text.
        std::ifstream in(root / "config" / "autostart" / "com.quorvex.ferrywell.desktop.desktop");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    QTemporaryDir dir;
    fs::path root;
};

TEST_F(LoginItemTest, EntryRoundTripForAPathWithASpace) {
    AutostartLoginItem item("/opt/Ferry well/bin/ferrywell");
    EXPECT_EQ(item.entryPath(), root / "config" / "autostart" / "com.quorvex.ferrywell.desktop.desktop");
    EXPECT_FALSE(item.isEnabled());

    item.setEnabled(true);  // makes the autostart folder too
    EXPECT_TRUE(item.isEnabled());
    const std::string text = entryText();
    // Searching backwards from position 0 can match only at the very start, so nothing may stand
    // before the group header.
    EXPECT_EQ(text.rfind("[Desktop Entry]\n", 0), 0u);
    EXPECT_NE(text.find("\nType=Application\n"), std::string::npos);
    EXPECT_NE(text.find("\nExec=\"/opt/Ferry well/bin/ferrywell\"\n"), std::string::npos) << text;

    item.setEnabled(true);  // again: still one entry, still on
    EXPECT_TRUE(item.isEnabled());
    item.setEnabled(false);
    EXPECT_FALSE(item.isEnabled());
    EXPECT_FALSE(fs::exists(item.entryPath()));
    item.setEnabled(false);  // nothing to remove is not an error
}

TEST_F(LoginItemTest, TheRunningProgramIsWhatStarts) {
    AutostartLoginItem item;
    item.setEnabled(true);
    const QString program = QCoreApplication::applicationFilePath();
    ASSERT_TRUE(program.startsWith(u'/'));
    // The expected line is built with execValue(), so the check holds wherever the test program
    // lies, even in a folder that needs quoting.
    EXPECT_NE(QString::fromStdString(entryText()).indexOf(QStringLiteral("\nExec=") + *AutostartLoginItem::execValue(
                                                              fs::path(QFile::encodeName(program).toStdString())) +
                                                          u'\n'),
              -1);
}

TEST_F(LoginItemTest, ExecValuesFollowTheDesktopEntryQuoting) {
    // Two layers of escaping add up. Inside quotes a backslash is escaped to two, and the desktop
    // file's string rules double those to four; a dollar sign or quote ends up behind two. A
    // percent sign is doubled without quoting, and a line break has no valid form, so there is no
    // value.
    const std::vector<std::pair<std::string, std::optional<QString>>> cases{
        {"/usr/bin/ferrywell", QStringLiteral("/usr/bin/ferrywell")},
        {"/opt/a b/ferrywell", QStringLiteral("\"/opt/a b/ferrywell\"")},
        {"/opt/100%/ferrywell", QStringLiteral("/opt/100%%/ferrywell")},
        {"/opt/$HOME \"q\"/f", QStringLiteral("\"/opt/\\\\$HOME \\\\\"q\\\\\"/f\"")},
        {"/opt/back\\slash", QStringLiteral("\"/opt/back\\\\\\\\slash\"")},
        {"/opt/it's/f", QStringLiteral("\"/opt/it's/f\"")},
        {"/opt/ünï/f", QStringLiteral("/opt/ünï/f")},
        {"/opt/line\nbreak", std::nullopt},
    };
    for (const auto& [path, expected] : cases) EXPECT_EQ(AutostartLoginItem::execValue(path), expected) << path;
}

TEST_F(LoginItemTest, SwitchedOffInTheDesktopsSettingsReadsAsOff) {
    AutostartLoginItem item("/usr/bin/ferrywell");
    fs::create_directories(item.entryPath().parent_path());
    for (const char* line : {"Hidden=true", "X-GNOME-Autostart-enabled=false"}) {
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // isEnabled() reads it.
        std::ofstream(item.entryPath()) << "[Desktop Entry]\nType=Application\nExec=ferrywell\n" << line << "\n";
        EXPECT_FALSE(item.isEnabled()) << line;
    }
    // The file exists here, so its presence alone must not count as on.
    std::ofstream(item.entryPath()) << "not an entry\n";
    EXPECT_FALSE(item.isEnabled());
}

TEST_F(LoginItemTest, FailuresAreThrownWithTheirReason) {
    // A file where the autostart folder should be.
    fs::create_directories(root / "config");
    std::ofstream(root / "config" / "autostart") << "x";
    AutostartLoginItem item("/usr/bin/ferrywell");
    try {
        item.setEnabled(true);
        FAIL() << "no error";
    } catch (const AppError& error) {
        EXPECT_EQ(error.message(), QStringLiteral(
                                       "Ferrywell could not add itself to the programs started at login: Not a directory."));
    }
    EXPECT_FALSE(item.isEnabled());
    // Removing from under a file fails the same way.
    EXPECT_THROW(item.setEnabled(false), AppError);

    AutostartLoginItem relative("ferrywell");
    // With the blocking file gone, the relative path is the only reason left to fail.
    fs::remove(root / "config" / "autostart");
    EXPECT_THROW(relative.setEnabled(true), AppError);
}

}  // namespace
}  // namespace fw
