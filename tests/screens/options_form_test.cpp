// The send options form: the expiry choices follow the limits, the download-limit texts,
// the own-devices toggle and its caption, and every field writing the options.
#include "send_receive_fixture.h"

#include "screens/send/options_form.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

namespace fw::test {
namespace {

// Each fixture test builds the form first and then changes the model behind it, so the checks
// cover both directions: the form redraws on new limits, sign-in or options, and its controls
// write into the model's options. Those options are shared by every step of a test, so later
// expectations depend on the values earlier steps left there. The label test needs neither form
// nor model, as it calls only static members.
class OptionsFormTest : public SendReceiveTest {
protected:
    OptionsForm& form() { return shownOnce(form_, {520, 360}); }
    static QStringList items(const QComboBox* box) {
        QStringList texts;
        for (int i = 0; i < box->count(); ++i) texts << box->itemText(i);
        return texts;
    }
    // A derived class's members are destroyed before its base's, so the form goes while whatever
    // the base fixture holds still exists.
    std::unique_ptr<OptionsForm> form_;
};

TEST(OptionsFormTexts, DownloadLimitLabels) {
    QStringList texts;
    // The expected list follows the order of downloadLimitChoices, so reordering the choices fails
    // here as well as rewording them; 1 takes the singular.
    for (int64_t limit : OptionsForm::downloadLimitChoices) texts << OptionsForm::downloadLimitText(limit);
    EXPECT_EQ(texts, (QStringList{"Unlimited", "1 download", "5 downloads", "10 downloads", "50 downloads",
                                  "100 downloads"}));
}

TEST_F(OptionsFormTest, ExpiryChoicesFollowTheLimitsAndAreWrittenOnlyWhenChosen) {
    OptionsForm& f = form();
    EXPECT_EQ(items(f.expiryPicker()), (QStringList{"1 hour", "1 day", "3 days"}));
    EXPECT_EQ(f.expiryPicker()->currentText(), "3 days");
    EXPECT_EQ(items(f.downloadLimitPicker()).size(), 6);
    EXPECT_EQ(f.downloadLimitPicker()->currentText(), "Unlimited");

    // An account with a week: four choices in ascending order.
    signIn(std::pair<int64_t, std::vector<int64_t>>{2147483648, {604800, 3600, 86400, 259200}});
    EXPECT_EQ(items(f.expiryPicker()), (QStringList{"1 hour", "1 day", "3 days", "7 days"}));
    // QComboBox emits activated for a user's choice, not for setCurrentIndex, so the tests emit it
    // by hand. Index 3 is 604800 seconds (7 × 86400) only in the sorted list; in the order the
    // limits were passed it would be 259200.
    emit f.expiryPicker()->activated(3);
    EXPECT_EQ(model().options().expiresIn, 604800);

    // Limits without the chosen week: the value is shown as it is and not rewritten.
    signIn(std::pair<int64_t, std::vector<int64_t>>{2147483648, {3600, 86400}});
    EXPECT_EQ(items(f.expiryPicker()), (QStringList{"1 hour", "1 day"}));
    // With no current index, the combo box displays its placeholder, which is how a value outside
    // the choices stays readable.
    EXPECT_EQ(f.expiryPicker()->currentIndex(), -1);
    EXPECT_EQ(f.expiryPicker()->placeholderText(), "7 days");
    EXPECT_EQ(model().options().expiresIn, 604800);
    emit f.expiryPicker()->activated(0);
    EXPECT_EQ(model().options().expiresIn, 3600);
    // Emitting the signal does not move the box's own index, so this text shows the form selecting
    // the entry again from the stored option.
    EXPECT_EQ(f.expiryPicker()->currentText(), "1 hour");

    emit f.downloadLimitPicker()->activated(4);
    EXPECT_EQ(model().options().maxDownloads, 50);
    // 86400 is still among the current limits, so both pickers can select an entry from a change
    // made only in the model.
    model().setOptions(SendOptions{86400, 1, "", "", "", false});
    EXPECT_EQ(f.downloadLimitPicker()->currentText(), "1 download");
    EXPECT_EQ(f.expiryPicker()->currentText(), "1 day");
}

TEST_F(OptionsFormTest, ToggleIsEnabledAndCaptionedByTheSignIn) {
    OptionsForm& f = form();
    EXPECT_FALSE(f.toSelfToggle()->isEnabled());
    EXPECT_EQ(f.toSelfToggle()->text(), "Send to my devices");
    EXPECT_EQ(f.toSelfCaption()->text(), "Sign in to send to your phone and other computers.");
    signIn();
    EXPECT_TRUE(f.toSelfToggle()->isEnabled());
    EXPECT_EQ(f.toSelfCaption()->text(), "Shows up on your phone, the web and your other computers.");
    // click() does nothing on a disabled button, so this has to follow the sign-in.
    f.toSelfToggle()->click();
    EXPECT_TRUE(model().options().toSelf);
    f.toSelfToggle()->click();
    EXPECT_FALSE(model().options().toSelf);
}

TEST_F(OptionsFormTest, FieldsWriteTheOptionsAsTheyChange) {
    OptionsForm& f = form();
    EXPECT_EQ(f.passwordField()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(f.passwordField()->placeholderText(), "Optional");
    EXPECT_EQ(f.titleField()->placeholderText(), "Optional");
    EXPECT_EQ(f.messageField()->placeholderText(), "Optional note for the receiver");

    QStringList titles;
    // Records the title on every options change, whichever field caused it, so the list must be
    // compared before the other fields are typed in. Three entries for three keys mean one signal
    // per key, sent after the new title is stored.
    QObject::connect(&model(), &AppModel::optionsChanged, [&] { titles << model().options().title; });
    f.titleField()->setFocus();
    QTest::keyClicks(f.titleField(), "Hey");
    EXPECT_EQ(titles, (QStringList{"H", "He", "Hey"}));
    QTest::keyClicks(f.passwordField(), "s3cret");
    EXPECT_EQ(model().options().password, "s3cret");
    f.messageField()->setFocus();
    QTest::keyClicks(f.messageField(), "note");
    EXPECT_EQ(model().options().message, "note");
    EXPECT_EQ(model().options().title, "Hey");

    // The model's reset shows in the fields.
    model().setOptions(SendOptions{259200, 0, "", "", "", false});
    EXPECT_TRUE(f.titleField()->text().isEmpty());
    EXPECT_TRUE(f.passwordField()->text().isEmpty());
    EXPECT_TRUE(f.messageField()->toPlainText().isEmpty());
}

TEST_F(OptionsFormTest, MessageFieldGrowsFromTwoToFourLines) {
    OptionsForm& f = form();
    EXPECT_EQ(f.messageLines(), 2);
    const int twoLines = f.messageField()->height();
    f.messageField()->setPlainText("a\nb\nc");
    EXPECT_EQ(f.messageLines(), 3);
    const int threeLines = f.messageField()->height();
    EXPECT_GT(threeLines, twoLines);
    f.messageField()->setPlainText("a\nb\nc\nd\ne\nf");
    // Six lines are capped at four for the height only; the options still receive the whole text.
    EXPECT_EQ(f.messageLines(), 4);
    EXPECT_EQ(model().options().message, "a\nb\nc\nd\ne\nf");
    const int fourLines = f.messageField()->height();
    EXPECT_GT(fourLines, threeLines);
    f.messageField()->setPlainText("a\nb\nc\nd\ne\nf\ng\nh");
    EXPECT_EQ(f.messageField()->height(), fourLines);
}

}  // namespace
}  // namespace fw::test
