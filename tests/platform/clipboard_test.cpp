// File URLs from clipboard contents, and writing text to the clipboard.

#include "platform/qt_clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <gtest/gtest.h>

namespace fw {
namespace {

// Checks which file URLs are read from clipboard contents and what copying text leaves there. The
// format rules are tested on hand-made QMimeData passed straight to fileURLsIn(), with no
// clipboard involved. The other tests put contents on the application's clipboard and go through
// QtClipboard. The expected lists are built here from plain texts, in order.
std::vector<QUrl> urls(std::initializer_list<const char*> texts) {
    std::vector<QUrl> list;
    for (const char* text : texts) list.emplace_back(QString::fromUtf8(text));
    return list;
}

TEST(ClipboardFileURLs, ReadTheUriListElseGnomesCopiedFilesElseNothing) {
    struct Case {
        const char* name;
        std::vector<std::pair<QString, QByteArray>> formats;
        std::vector<QUrl> expected;
    };
    const QString uriList = QStringLiteral("text/uri-list");
    const QString gnome = QStringLiteral("x-special/gnome-copied-files");
    const QString plain = QStringLiteral("text/plain");
    // The uri list is used if it holds at least one file; otherwise GNOME's list is tried. The
    // first line of GNOME's list is a verb, and cut gives the same files as copy. URLs are
    // compared after parsing, so a%20c.txt equals "a c.txt". A path in plain text is never taken
    // for a file.
    const std::vector<Case> cases{
        {"files in their order, comments and CR LF skipped",
         {{uriList, "# copied\r\nfile:///home/u/b.txt\r\nfile:///home/u/a%20c.txt\r\n"}},
         urls({"file:///home/u/b.txt", "file:///home/u/a c.txt"})},
        {"web links among files are left out",
         {{uriList, "https://example.com/x\nfile:///tmp/one\n"}},
         urls({"file:///tmp/one"})},
        {"only web links give nothing", {{uriList, "https://example.com/x\n"}, {plain, "https://example.com/x"}}, {}},
        {"only text gives nothing", {{plain, "/home/u/file.txt"}}, {}},
        {"GNOME's list, with its verb", {{gnome, "copy\nfile:///tmp/z\nfile:///tmp/y"}}, urls({"file:///tmp/z", "file:///tmp/y"})},
        {"GNOME's cut list", {{gnome, "cut\nfile:///tmp/z\n"}}, urls({"file:///tmp/z"})},
        {"GNOME's list when the uri list holds no file",
         {{uriList, "https://example.com/\n"}, {gnome, "copy\nfile:///tmp/g"}},
         urls({"file:///tmp/g"})},
        {"an empty GNOME list", {{gnome, "copy\n"}}, {}},
        {"nothing at all", {}, {}},
    };
    for (const Case& c : cases) {
        // New for each case, so that no format is left over from the one before.
        QMimeData contents;
        for (const auto& [format, bytes] : c.formats) contents.setData(format, bytes);
        EXPECT_EQ(fileURLsIn(&contents), c.expected) << c.name;
    }
    // No contents at all counts as no files.
    EXPECT_TRUE(fileURLsIn(nullptr).empty());
}

TEST(ClipboardFileURLs, TheApplicationClipboardIsRead) {
    // Not deleted here: setMimeData() hands the object over to the clipboard.
    auto* contents = new QMimeData;
    contents->setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/first file")), QUrl::fromLocalFile(QStringLiteral("/tmp/second"))});
    QGuiApplication::clipboard()->setMimeData(contents);
    QtClipboard clipboard;
    EXPECT_EQ(clipboard.fileURLs(), (std::vector<QUrl>{QUrl::fromLocalFile(QStringLiteral("/tmp/first file")),
                                                        QUrl::fromLocalFile(QStringLiteral("/tmp/second"))}));
}

TEST(ClipboardCopy, TextReplacesEverythingOnTheClipboard) {
    auto* contents = new QMimeData;
    contents->setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/file"))});
    // The old contents hold both URLs and HTML, so that a format left behind would show.
    contents->setHtml(QStringLiteral("<b>old</b>"));
    QGuiApplication::clipboard()->setMimeData(contents);

    QtClipboard clipboard;
    clipboard.copyText(QStringLiteral("https://ferrywell.example/t/abc"));
    // Fetched after the copy, because the clipboard owns its data and the earlier object may be
    // gone by now.
    const QMimeData* now = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(now, nullptr);
    EXPECT_EQ(now->text(), QStringLiteral("https://ferrywell.example/t/abc"));
    EXPECT_FALSE(now->hasUrls());
    EXPECT_FALSE(now->hasHtml());
    // The copied text is a web link, and it must not come back as a file.
    EXPECT_TRUE(clipboard.fileURLs().empty());
}

}  // namespace
}  // namespace fw
