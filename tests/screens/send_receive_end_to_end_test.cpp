// One whole round trip through the two screens against the local test service: a folder
// staged and sent on the Send screen, its code read off the result card, typed on the
// Receive screen, downloaded and unzipped, and the bytes compared.
#include "send_receive_fixture.h"

#include "screens/receive/receive_view.h"
#include "screens/send/send_view.h"
#include "screens/send/staging_panel.h"
#include "screens/receive/transfer_card.h"
#include "views/elided_label.h"
#include "views/result_card.h"
#include "views/send_job_view.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

namespace fw::test {
namespace {

// Sends a folder through the Send screen, carries the code from its result card to the Receive
// screen and compares the unzipped download with the bytes that were staged. Both screens work on
// one model and one service, so the code as displayed is all the test passes between them. The
// steps depend on each other: planning must end before Send is pressed, the upload must end before
// the code is read, and the lookup must succeed before there is a card to download from.
class SendReceiveEndToEnd : public SendReceiveTest {};

// Keys are paths relative to the folder with forward slashes, such as "sub/b.bin", so two trees
// compare equal wherever they lie. Folders themselves are skipped, so an empty one would not show
// in the map.
std::map<std::string, std::string> filesUnder(const std::filesystem::path& folder) {
    std::map<std::string, std::string> found;
    for (const auto& item : std::filesystem::recursive_directory_iterator(folder))
        if (item.is_regular_file())
            found[std::filesystem::relative(item.path(), folder).generic_string()] = readWholeFile(item.path());
    return found;
}

TEST_F(SendReceiveEndToEnd, FolderSentOnTheSendScreenComesBackOnTheReceiveScreen) {
    useRealTime();
    const std::filesystem::path downloads = files().folder("downloads");
    settings().setValue(keys::downloadFolder, QString::fromStdString(downloads.string()));
    // Covers a file at the top, a larger binary one in a subfolder and an empty one two levels
    // down.
    const std::map<std::string, std::string> sent = {
        {"a.txt", "first file"},
        {"sub/b.bin", randomBytes(300'000, 7)},
        {"sub/deeper/c.txt", ""},
    };
    for (const auto& [name, bytes] : sent) files().file("files/Album/" + name, bytes);
    const QUrl folder = QUrl::fromLocalFile(QString::fromStdString(files().path("files/Album").string()));

    // Send: stage the folder, wait for its plan, press Send.
    auto send = std::make_unique<SendView>(model());
    show(send);
    model().stage({folder}, std::nullopt);
    ASSERT_TRUE(settle([this] { return model().stagedPlan().has_value() && !model().planning(); }));
    // Eight characters take in the count and the space after it; the rest of the summary is left
    // unchecked.
    EXPECT_EQ(send->stagingPanel()->summaryLabel()->text().left(8), "3 files ");
    ASSERT_TRUE(send->stagingPanel()->sendButton()->isEnabled());
    send->stagingPanel()->sendButton()->click();
    ASSERT_EQ(model().jobs().size(), 1u);
    const SendJobPtr job = model().jobs()[0];
    ASSERT_TRUE(waitForEnd(job));
    ASSERT_EQ(job->state().kind, SendJobState::Kind::done) << job->state().message.toStdString();
    // The job can reach its end before the view has built the card, so the card gets a wait of its
    // own.
    ASSERT_TRUE(settle([&] { return send->focusedJobView() && send->focusedJobView()->resultCard(); }));
    const QString shownCode = send->focusedJobView()->resultCard()->codeText();
    ASSERT_EQ(shownCode.size(), 7) << shownCode.toStdString();  // "123 456"
    send->hide();

    // Receive: type the code as shown, find, download with unzipping on.
    auto receive = std::make_unique<ReceiveView>(model());
    show(receive);
    receive->codeField()->setFocus();
    QTest::keyClicks(receive->codeField(), shownCode);
    receive->findButton()->click();
    // Idle is ruled out as well as loading, so the wait cannot end before the lookup has begun.
    ASSERT_TRUE(settle([this] { return model().lookup().kind != LookupState::Kind::loading &&
                                       model().lookup().kind != LookupState::Kind::idle; }));
    ASSERT_EQ(model().lookup().kind, LookupState::Kind::found) << model().lookup().message.toStdString();
    TransferCard* card = receive->transferCard();
    ASSERT_TRUE(card);
    ASSERT_TRUE(card->unzipToggle());
    EXPECT_TRUE(card->unzipToggle()->isChecked());
    card->downloadButton()->click();
    const DownloadJobPtr download = model().download(card->meta().id);
    ASSERT_TRUE(download);
    EXPECT_FALSE(card->downloadButton()->isEnabled());
    ASSERT_TRUE(waitForEnd(download));
    ASSERT_EQ(download->state().kind, DownloadJobState::Kind::done) << download->state().message.toStdString();
    ASSERT_TRUE(settle([&] { return card->downloadButton()->isEnabled(); }));

    const std::filesystem::path unzipped = download->state().savedURL.toLocalFile().toStdString();
    ASSERT_TRUE(std::filesystem::is_directory(unzipped)) << unzipped;
    // Comparing whole maps catches missing, extra and changed files at once. The keys have no
    // "Album/" in front, so the saved folder must hold the album's contents directly.
    EXPECT_EQ(filesUnder(unzipped), sent);
}

}  // namespace
}  // namespace fw::test
