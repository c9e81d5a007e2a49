// The clipboard against another X11 program (xclip) on an Xvfb display. Run by the ctest
// test platform.x11_clipboard under xvfb-run with the xcb platform; disabled elsewhere.

#include "platform/qt_clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QProcess>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace fw {
namespace {

// xclip takes the clipboard with these bytes under this type, and keeps serving them
// from the background until another program takes the clipboard. Returns once Qt has
// seen the change of owner, as a running application's event loop does.
void offerWithXclip(const QString& type, const QByteArray& bytes) {
    QSignalSpy changed(QGuiApplication::clipboard(), &QClipboard::dataChanged);
    QProcess xclip;
    xclip.setStandardOutputFile(QProcess::nullDevice());
    xclip.start(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-t"), type,
                                          QStringLiteral("-i")});
    ASSERT_TRUE(xclip.waitForStarted(10000));
    xclip.write(bytes);
    xclip.closeWriteChannel();
    ASSERT_TRUE(xclip.waitForFinished(10000));
    ASSERT_EQ(xclip.exitCode(), 0) << xclip.readAllStandardError().toStdString();
    ASSERT_TRUE(!changed.isEmpty() || changed.wait(10000));
}

// What xclip reads from the clipboard; our event loop runs meanwhile, so that we can
// answer it.
QByteArray readWithXclip(const QStringList& extra = {}) {
    QProcess xclip;
    QSignalSpy finished(&xclip, &QProcess::finished);
    xclip.start(QStringLiteral("xclip"), QStringList{QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard")} + extra);
    EXPECT_TRUE(finished.wait(10000));
    return xclip.readAllStandardOutput();
}

TEST(X11Clipboard, DISABLED_FilesFromAnotherProgramAndTextForAnother) {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QtClipboard clipboard;

    offerWithXclip(QStringLiteral("text/uri-list"), "file:///tmp/first%20one.txt\r\nfile:///tmp/second.txt\r\n");
    EXPECT_EQ(clipboard.fileURLs(), (std::vector<QUrl>{QUrl::fromLocalFile(QStringLiteral("/tmp/first one.txt")),
                                                        QUrl::fromLocalFile(QStringLiteral("/tmp/second.txt"))}));

    offerWithXclip(QStringLiteral("x-special/gnome-copied-files"), "copy\nfile:///tmp/g1\nfile:///tmp/g2");
    EXPECT_EQ(clipboard.fileURLs(), (std::vector<QUrl>{QUrl::fromLocalFile(QStringLiteral("/tmp/g1")),
                                                        QUrl::fromLocalFile(QStringLiteral("/tmp/g2"))}));

    offerWithXclip(QStringLiteral("UTF8_STRING"), "/tmp/just-text");
    EXPECT_TRUE(clipboard.fileURLs().empty());

    clipboard.copyText(QStringLiteral("https://ferrywell.example/t/Ab3 ü"));
    EXPECT_EQ(QString::fromUtf8(readWithXclip()), QStringLiteral("https://ferrywell.example/t/Ab3 ü"));
    EXPECT_FALSE(readWithXclip({QStringLiteral("-t"), QStringLiteral("TARGETS")}).contains("text/uri-list"));
}

}  // namespace
}  // namespace fw
