// QR images: decoded back by zbarimg, and the scale rule.

#include "platform/qr_image.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace fw {
namespace {

// What zbarimg reads from the image, or an error text.
QString decoded(const QImage& image) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("code.png"));
    if (!image.save(file)) return QStringLiteral("(not saved)");
    QProcess zbar;
    zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("--quiet"), QStringLiteral("--raw"), file});
    if (!zbar.waitForFinished(30000)) return QStringLiteral("(zbarimg did not finish)");
    return QString::fromUtf8(zbar.readAllStandardOutput()).chopped(1);  // its line break
}

TEST(QRImage, DecodesBackToTheText) {
    if (QStandardPaths::findExecutable(QStringLiteral("zbarimg")).isEmpty()) GTEST_SKIP() << "zbarimg missing";
    for (const QString& text : {QStringLiteral("https://ferrywell.example/t/Ab3dE9xQ"),
                                QStringLiteral("https://ferrywell.example/t/x?name=a%20b&lang=de#frag"),
                                QString(400, u'z'), QStringLiteral("Grüße – 転送")}) {
        const std::optional<QImage> image = qrImage(text, 150);
        ASSERT_TRUE(image) << text.toStdString();
        EXPECT_EQ(decoded(*image), text);
    }
}

TEST(QRImage, ScaleCountsTheQuietZoneAndKeepsTheLogicalSize) {
    // A short text is a version 1 symbol: 21 modules + 2 × 4 of quiet zone = 29.
    struct Case {
        double size;
        int scale;
    };
    for (const Case& c : {Case{150, 10}, Case{14.5, 1}, Case{10, 1}, Case{44, 3}, Case{14.4, 1}}) {
        const std::optional<QImage> image = qrImage(QStringLiteral("hello"), c.size);
        ASSERT_TRUE(image) << c.size;
        EXPECT_EQ(image->width(), 29 * c.scale) << c.size;
        EXPECT_EQ(image->height(), 29 * c.scale) << c.size;
        EXPECT_DOUBLE_EQ(image->deviceIndependentSize().width(), c.size);
        EXPECT_DOUBLE_EQ(image->deviceIndependentSize().height(), c.size);
    }
    const QImage image = *qrImage(QStringLiteral("hello"), 150);
    // White quiet zone, then the top-left finder pattern's black corner, module by module.
    EXPECT_EQ(image.pixelColor(0, 0), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(39, 39), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(40, 40), QColor(Qt::black));
    EXPECT_EQ(image.pixelColor(49, 49), QColor(Qt::black));
}

TEST(QRImage, SameInputSameImageAndNoImageForWhatCannotBeDrawn) {
    EXPECT_EQ(*qrImage(QStringLiteral("https://ferrywell.example/t/1"), 120),
              *qrImage(QStringLiteral("https://ferrywell.example/t/1"), 120));
    EXPECT_NE(*qrImage(QStringLiteral("https://ferrywell.example/t/1"), 120),
              *qrImage(QStringLiteral("https://ferrywell.example/t/2"), 120));
    EXPECT_EQ(qrImage(QString(3000, u'x'), 150), std::nullopt);  // beyond a level M symbol
    EXPECT_EQ(qrImage(QStringLiteral("hello"), 0), std::nullopt);
    EXPECT_EQ(qrImage(QStringLiteral("hello"), -5), std::nullopt);
}

}  // namespace
}  // namespace fw
