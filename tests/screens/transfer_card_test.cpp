// The transfer card: its summary, its name on up to two lines, when the file list and the
// unzip toggle show, the 200-row cap, Download's rules, Return in the password field, and
// what is handed to the model.
#include "send_receive_fixture.h"

#include "screens/receive/transfer_card.h"
#include "views/download_job_view.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace fw::test {
namespace {

// Fixed, so that "expires in" texts do not depend on the day the test runs.
const QDateTime kNow = QDateTime::fromMSecsSinceEpoch(1'800'000'000'000, Qt::UTC);

// Size is 5 * 1024 * 1024 = 5,242,880 bytes, shown as "5 MB". The remaining fields keep their
// defaults, so a test switches on just what it is about.
TransferMeta meta(const QString& name = "photo.jpg") {
    TransferMeta m;
    m.id = "t1";
    m.name = name;
    m.size = 5 * 1024 * 1024;
    return m;
}

std::vector<FileEntry> entries(int n) {
    std::vector<FileEntry> files;
    for (int i = 0; i < n; ++i) files.push_back({QStringLiteral("f%1.txt").arg(i), 10});
    return files;
}

class TransferCardTest : public SendReceiveTest {
protected:
    // Builds a card on the fixture's model and shows it at a fixed size, which the checks on
    // widths and line breaks need. Assigning card_ destroys the card of an earlier call, so
    // references and child widgets taken from that one dangle from then on.
    TransferCard& card(const TransferMeta& m) {
        card_ = std::make_unique<TransferCard>(model(), m);
        show(card_, {640, 400});
        return *card_;
    }
    std::unique_ptr<TransferCard> card_;
};

TEST(TransferCardSummary, PartsInOrderEachOnlyWhenItsConditionHolds) {
    TransferMeta m = meta();
    EXPECT_EQ(TransferCard::summaryLine(m, kNow), "5 MB");
    m.fileCount = 5;
    m.expiresAt = 1'800'000'000'000 + 2 * 86'400'000.0;
    m.hasPassword = true;
    EXPECT_EQ(TransferCard::summaryLine(m, kNow), "5 MB · 5 files · expires in 2 days · password protected");
    m.fileCount = 1;
    m.hasPassword = false;
    m.expiresAt.reset();
    m.device = "Mac · Studio";
    EXPECT_EQ(TransferCard::summaryLine(m, kNow), "5 MB");  // a device only for sends to own devices
    m.toSelf = true;
    // The device isolated: its own " · " is not taken for the summary's.
    EXPECT_EQ(TransferCard::summaryLine(m, kNow), "5 MB · from \u2068Mac · Studio\u2069");
}

TEST(TransferCardSummary, AnExpiryThatNamesNoDateIsLeftOut) {
    // NaN compares false with every bound, so a range check has to be written to reject it.
    // Infinity and -1e300 do not fit a 64-bit integer, and converting them to one is undefined.
    // 1e17 ms does fit but lies some three million years ahead, so a check for overflow alone
    // would let it through.
    for (const double expiresAt : {std::nan(""), std::numeric_limits<double>::infinity(), 1e17, -1e300}) {
        TransferMeta m = meta();
        m.expiresAt = expiresAt;
        EXPECT_EQ(TransferCard::summaryLine(m, kNow), "5 MB") << expiresAt;
    }
}

TEST(TransferCardRules, FileListAndUnzipToggle) {
    struct Case {
        QString name;
        std::optional<bool> isZip;
        std::optional<int> files;
        bool list;
        bool unzip;
    };
    // The two rules are independent. The list needs files, and either more than one of them or
    // isZip true; a name ending in .zip is not enough, as "Photos.Zip" with one file shows. The
    // toggle needs isZip true or that ending, even where isZip is false, and appears with or
    // without files.
    const Case cases[] = {
        {"photo.jpg", std::nullopt, 1, false, false},  // one plain file: neither
        {"photo.jpg", false, 2, true, false},
        {"bundle.zip", true, 1, true, true},           // a ZIP lists even a single entry
        {"bundle.zip", true, std::nullopt, false, true},
        {"Photos.ZIP", false, std::nullopt, false, true},  // the name rule ignores case
        {"Photos.Zip", std::nullopt, 1, false, true},
        {"zip", std::nullopt, std::nullopt, false, false},
    };
    for (const Case& c : cases) {
        TransferMeta m = meta(c.name);
        m.isZip = c.isZip;
        if (c.files) m.files = entries(*c.files);
        EXPECT_EQ(TransferCard::showsFileList(m), c.list) << c.name.toStdString();
        EXPECT_EQ(TransferCard::showsUnzipToggle(m), c.unzip) << c.name.toStdString();
    }
}

TEST_F(TransferCardTest, FileListShowsTwoHundredRowsThenTheRest) {
    TransferMeta m = meta("big.zip");
    m.isZip = true;
    m.files = entries(250);
    TransferCard& c = card(m);
    ASSERT_TRUE(c.filesToggle());
    EXPECT_EQ(c.filesToggle()->text(), "250 files");
    EXPECT_FALSE(c.filesExpanded());
    EXPECT_TRUE(c.fileRowNames().isEmpty());
    // A disclosure, not a button held down while the list is open.
    EXPECT_FALSE(c.filesToggle()->isCheckable());
    c.filesToggle()->click();
    EXPECT_TRUE(c.filesExpanded());
    const QStringList names = c.fileRowNames();
    // front() and back() below need a non-empty list, hence ASSERT. Of the 250 entries, 0 to 199
    // get rows, which leaves 50 for the label.
    ASSERT_EQ(names.size(), 200);
    EXPECT_EQ(names.front(), "f0.txt");
    EXPECT_EQ(names.back(), "f199.txt");
    ASSERT_TRUE(c.moreFilesLabel());
    EXPECT_EQ(c.moreFilesLabel()->text(), "… and 50 more");

    // The label counts the service's file count when it sent one.
    m.fileCount = 300;
    EXPECT_EQ(TransferCard::fileListTitle(m), "300 files");
    // fileCount is still 300 here, yet no label for the rest appears: the remainder comes from the
    // entries at hand, 200 - 200 = 0, and not from the announced count.
    m.files = entries(200);
    TransferCard& exact = card(m);
    exact.filesToggle()->click();
    EXPECT_EQ(exact.fileRowNames().size(), 200);
    EXPECT_FALSE(exact.moreFilesLabel());
}

TEST_F(TransferCardTest, ANameTakesTwoLinesBeforeItIsShortenedInTheMiddle) {
    const QString twoLines = QStringLiteral("The minutes of the annual general meeting of the association, with every appendix.pdf");
    QLabel* name = card(meta(twoLines)).nameLabel();
    // Lets posted layout and resize events run, so that the label has its final width and text
    // before it is measured.
    QCoreApplication::processEvents();
    const QFontMetrics metrics(name->font());
    // A precondition: if the font let the name fit on one line, the height check below would prove
    // nothing about wrapping.
    ASSERT_GT(metrics.horizontalAdvance(twoLines), name->width()) << "the name fits on one line";
    EXPECT_EQ(name->text(), twoLines);
    EXPECT_GE(name->height(), 2 * metrics.height());

    // Drops ".pdf" from the first name so that the extension occurs once, at the very end, where
    // the shortening must keep it.
    const QString longer = twoLines.chopped(4) + QStringLiteral(" and the budget for next year and the one after it, "
                                                                "and the letters of the members who could not come.pdf");
    // The new card takes the old label with it, so the pointer has to be fetched again; metrics
    // keeps its own font data and stays usable.
    name = card(meta(longer)).nameLabel();
    QCoreApplication::processEvents();
    EXPECT_TRUE(name->text().startsWith(QStringLiteral("The minutes of the annual general"))) << name->text().toStdString();
    EXPECT_TRUE(name->text().contains(QStringLiteral("\u2026")));
    EXPECT_TRUE(name->text().endsWith(QStringLiteral("could not come.pdf"))) << name->text().toStdString();
    EXPECT_GE(name->height(), 2 * metrics.height());
}

TEST_F(TransferCardTest, MessageInQuotesOnlyWhenNotEmpty) {
    TransferMeta m = meta();
    m.message = "";
    EXPECT_FALSE(card(m).messageLabel());
    m.message = "For you";
    ASSERT_TRUE(card(m).messageLabel());
    EXPECT_EQ(card_->messageLabel()->text(), "\u201CFor you\u201D");
    EXPECT_TRUE(card_->messageLabel()->font().italic());
}

TEST_F(TransferCardTest, DownloadRulesFollowThePasswordAndTheJob) {
    TransferMeta m = meta();
    m.hasPassword = true;
    TransferCard& c = card(m);
    ASSERT_TRUE(c.passwordField());
    EXPECT_EQ(c.passwordField()->placeholderText(), "Password");
    EXPECT_FALSE(c.downloadButton()->isEnabled());
    QTest::keyClicks(c.passwordField(), " ");
    EXPECT_EQ(model().receivePassword(), " ");
    EXPECT_TRUE(c.downloadButton()->isEnabled());  // a space is a password

    auto running = std::make_shared<DownloadJob>(m.id, m.name, m.size);
    // Hands the model a job made here, so that the test can move it from fresh to downloading to
    // done. A job that has not begun yet already blocks the button.
    Access::setDownload(model(), running);
    ASSERT_TRUE(c.jobView());
    EXPECT_EQ(c.jobView()->job(), running);
    EXPECT_FALSE(c.downloadButton()->isEnabled());
    running->setState(DownloadJobState::of(DownloadJobState::Kind::downloading));
    EXPECT_FALSE(c.downloadButton()->isEnabled());
    running->setState(DownloadJobState::done(QUrl::fromLocalFile("/home/u/Downloads/photo.jpg")));
    EXPECT_TRUE(c.downloadButton()->isEnabled());
    // Changed through the model and not the field: the button must follow it from there as well.
    model().setReceivePassword("");
    EXPECT_FALSE(c.downloadButton()->isEnabled());
    // A new job for the transfer replaces the view.
    auto again = std::make_shared<DownloadJob>(m.id, m.name, m.size);
    Access::setDownload(model(), again);
    EXPECT_EQ(c.jobView()->job(), again);

    // The rule is static and takes transfer, job and password, so it can be asked without a card;
    // a null job means there is none.
    EXPECT_TRUE(TransferCard::downloadEnabled(meta(), nullptr, ""));
    EXPECT_FALSE(TransferCard::downloadEnabled(m, nullptr, ""));
    EXPECT_FALSE(TransferCard::downloadEnabled(meta(), running, "x") && running->state().isRunning());
}

TEST_F(TransferCardTest, RequestCarriesThePasswordTheUnzipSettingAndNoNotification) {
    TransferMeta m = meta("bundle.zip");
    m.isZip = true;
    TransferCard& c = card(m);
    ASSERT_TRUE(c.unzipToggle());
    EXPECT_EQ(c.unzipToggle()->text(), "Unzip after download");
    EXPECT_TRUE(c.unzipToggle()->isChecked());  // the setting's default
    EXPECT_EQ(c.downloadRequest(), (TransferCard::DownloadRequest{m, QString(), true, false}));

    c.unzipToggle()->click();
    EXPECT_FALSE(settings().boolValue(keys::unzipAfterDownload));
    // The transfer does not say it has a password, yet the request carries what the model holds.
    model().setReceivePassword("pw");
    EXPECT_EQ(c.downloadRequest(), (TransferCard::DownloadRequest{m, QString("pw"), false, false}));

    // Without a toggle the setting still decides.
    settings().setValue(keys::unzipAfterDownload, true);
    TransferCard& plain = card(meta());
    EXPECT_FALSE(plain.unzipToggle());
    EXPECT_EQ(plain.downloadRequest().unzip, true);
    EXPECT_TRUE(plain.savesToLabel()->text().startsWith("Saves to "));
    // Just the last component of the folder's path is shown: /home/u/Downloads would read "Saves
    // to Downloads".
    EXPECT_EQ(plain.savesToLabel()->text(),
              "Saves to " + QString::fromStdString(settings().downloadFolder().filename().string()));
}

TEST_F(TransferCardTest, ReturnInThePasswordFieldDownloadsPastTheDisabledButton) {
    local::SeedSpec seed;
    seed.name = "secret.txt";
    seed.bytes = "classified";
    seed.password = "pw";
    // The service holds a matching protected transfer, so the attempt below fails for want of a
    // password and not because the id is unknown.
    const local::SeededTransfer seeded = service().seedTransfer(seed);
    TransferMeta m = meta("secret.txt");
    m.id = QString::fromStdString(seeded.id);
    m.size = 10;
    m.hasPassword = true;
    TransferCard& c = card(m);
    ASSERT_FALSE(c.downloadButton()->isEnabled());
    c.passwordField()->setFocus();
    QTest::keyClick(c.passwordField(), Qt::Key_Return);
    // Looked up straight after the key event: the job has to be in the model by the time the key
    // has been handled.
    const DownloadJobPtr job = model().download(m.id);
    ASSERT_TRUE(job);
    ASSERT_TRUE(waitForEnd(job));
    EXPECT_EQ(job->state(), DownloadJobState::failed("This transfer is password protected. Enter the password."));
    EXPECT_TRUE(c.downloadButton()->isEnabled() == false);  // still no password typed
    ASSERT_TRUE(c.jobView());
}

}  // namespace
}  // namespace fw::test
