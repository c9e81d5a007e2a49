/*
 * Draws symbols and the QR card into images and looks at their pixels, because a pixmap of the
 * right size can still be blank. File icons are judged by theme name, or by not being null where
 * the name may vary. Name lookups run on bare strings, while the folder test needs real entries on
 * disk and makes them in a temporary directory.
 */
#include "views/file_icon.h"
#include "views/icons.h"
#include "views/qr_code_view.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace fw {
namespace {

// Every symbol the views and screens name draws something: a theme icon that exists, or a
// bundled one.
TEST(Icons, EverySymbolOfTheTableDrawsSomething) {
    const char* names[] = {
        "paperplane", "paperplane.fill", "paperplane.circle.fill", "arrow.down.circle", "arrow.down.circle.fill",
        "arrow.up.circle.fill", "arrow.down.app.fill", "arrow.clockwise", "arrow.uturn.backward",
        "laptopcomputer.and.iphone", "iphone.and.arrow.forward", "clock.arrow.circlepath", "clock", "info.circle",
        "info.circle.fill", "xmark", "xmark.circle", "xmark.circle.fill", "checkmark", "checkmark.circle.fill",
        "exclamationmark.triangle.fill", "wifi.exclamationmark", "person.crop.circle", "person.crop.circle.fill",
        "person.crop.circle.badge.checkmark", "link", "number", "safari", "square.and.arrow.up", "doc.on.clipboard",
        "ellipsis.circle", "folder", "gearshape", "plus", "plus.circle", "minus.circle.fill", "power", "qrcode",
        "tray", "tray.and.arrow.down.fill",
    };
    for (const char* name : names) {
        // A size of 24 at pixel ratio 2.0 gives 48 by 48 device pixels. A wrong size ends the
        // whole test, while a blank symbol below only records a failure and lets the loop go on.
        const QImage image = symbolPixmap(QString::fromLatin1(name), 24, Qt::red, 2.0).toImage();
        ASSERT_EQ(image.size(), QSize(48, 48)) << name;
        int painted = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qAlpha(image.pixel(x, y)) > 0) ++painted;
        // Pixels with any alpha count, so faint antialiased edges do too; more than 40 of the 2304
        // must be painted.
        EXPECT_GT(painted, 40) << name << " draws nothing (" << symbolThemeName(QString::fromLatin1(name)).toStdString() << ")";
    }
    EXPECT_TRUE(symbolIcon(QStringLiteral("no.such.symbol")).isNull());
}

TEST(Icons, TypeIconLooksAtTheLastExtensionOnly) {
    EXPECT_EQ(typeIconName(QStringLiteral("a.tar.gz")), QStringLiteral("application-gzip"));
    EXPECT_EQ(typeIconName(QStringLiteral("photo.JPG")), QStringLiteral("image-jpeg"));
    EXPECT_EQ(typeIconName(QStringLiteral("Makefile")), QString());
    // The last dot sits before a slash, so "zip/inner" must not be taken for an extension.
    EXPECT_EQ(typeIconName(QStringLiteral("archive.zip/inner")), QString());
    EXPECT_EQ(typeIconName(QStringLiteral("data.unknownext")), QString());
    // Two of these names have no type name above, yet typeIcon must still fall back to some icon
    // for them.
    for (const char* name : {"a.tar.gz", "Makefile", "data.unknownext", "report.pdf"})
        EXPECT_FALSE(typeIcon(QString::fromLatin1(name)).isNull()) << name;
}

TEST(Icons, FileIconOfAFolderIsTheFolderIcon) {
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("notes.txt")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("text");
    file.close();
    EXPECT_EQ(fileIcon(dir.path()).name(), QStringLiteral("folder"));
    EXPECT_NE(fileIcon(file.fileName()).name(), fileIcon(dir.path()).name());
    // Nothing exists at this path, so the icon has to come without reading the file.
    EXPECT_FALSE(fileIcon(dir.filePath(QStringLiteral("missing.pdf"))).isNull());
}

TEST(QRCodeView, CardIsTheCodeWithTenOfWhiteAroundIt) {
    QRCodeView view(QStringLiteral("https://ferrywell.example/d/abc123"), 150);
    ASSERT_TRUE(view.hasCode());
    // 150 for the code plus 10 on each side makes 170.
    EXPECT_EQ(view.sizeHint(), QSize(170, 170));
    EXPECT_EQ(view.accessibleName(), QStringLiteral("QR code for https://ferrywell.example/d/abc123"));
    const QImage image = view.grab().toImage();
    // White margin (inside the rounded corners), dark modules inside.
    EXPECT_EQ(image.pixelColor(image.width() / 2, 4), QColor(Qt::white));
    bool dark = false;
    // Scans just the code's square, 10 to 159 both ways, and the flag in both conditions stops at
    // the first dark pixel.
    for (int y = 10; y < 160 && !dark; ++y)
        for (int x = 10; x < 160 && !dark; ++x) dark = image.pixelColor(x, y).lightness() < 60;
    EXPECT_TRUE(dark);
}

}  // namespace
}  // namespace fw
