// Return on the Send screen after the staging changed by a button, a dialog or a second
// start, in the assembled window with real keys and clicks: the focus is not left in, nor
// given back to, a text field of the options, so Return sends, carrying what was typed and
// no stray new line.

#include "screens/send/options_form.h"
#include "screens/send/send_view.h"
#include "screens/send/staged_list.h"
#include "screens/send/staging_panel.h"
#include "shell/app_delegate.h"
#include "whole_window_fixture.h"

#include <QApplication>
#include <QDialog>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>

namespace fw::test {
namespace {

class ReturnSendsTest : public WholeWindowFixture {
protected:
    // The file chooser as the user meets it: a modal dialog over the window, answered a
    // moment later. The window loses the activation to it and gets it back afterwards (as
    // the window manager gives it), which gives the focus back to the widget that last had it.
    void chooseWithADialog(const QUrl& url) {
        model().setFilePicker([this, url](const QString&, const QString&) -> std::optional<QList<QUrl>> {
            QDialog dialog(&window());
            dialog.setModal(true);
            QTimer::singleShot(50, &dialog, &QDialog::accept);
            dialog.exec();
            return QList<QUrl>{url};
        });
    }
    void windowActiveAgain() {
        QApplication::setActiveWindow(&window());
        window().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window()));
        QCoreApplication::processEvents();
    }
    StagingPanel& panel() { return *screen<SendView>()->stagingPanel(); }
    QPlainTextEdit& message() { return *panel().optionsForm()->messageField(); }
    bool planned() { return !model().planning() && model().stagedPlan().has_value(); }

    // Types into the message field as the user does: a click into it, then the keys.
    void typeMessage(const char* text) {
        QTest::mouseClick(message().viewport(), Qt::LeftButton);
        ASSERT_TRUE(message().hasFocus());
        QTest::keyClicks(&message(), QString::fromUtf8(text));
        QCoreApplication::processEvents();
    }
};

TEST_F(ReturnSendsTest, AfterAButtonADialogOrASecondStartReturnSendsWhatWasTyped) {
    struct Case {
        const char* what;
        int staged;                      // files staged before typing
        const char* typed;               // in the message field before the change
        std::function<void()> change;    // the change of the staging
        QString sentMessage;
    };
    const Case cases[] = {
        {"Clear, then Choose Files… with its dialog", 1, "draft",
         [this] {
             QTest::mouseClick(panel().clearButton(), Qt::LeftButton);
             ASSERT_EQ(screen<SendView>()->face(), SendView::Face::empty);
             chooseWithADialog(fileURL("after-clear.txt", "b"));
             QTest::mouseClick(screen<SendView>()->chooseButton(), Qt::LeftButton);
         },
         QString()},
        {"Add… with its dialog", 1, "see attached",
         [this] {
             chooseWithADialog(fileURL("added.txt", "c"));
             QTest::mouseClick(panel().addButton(), Qt::LeftButton);
         },
         QStringLiteral("see attached")},
        {"the remove symbol of a row", 2, "one less",
         [this] {
             StagedList* list = panel().stagedList();
             QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->removeRect(1).center());
         },
         QStringLiteral("one less")},
        {"a second start that opens a file", 1, "from the shell",
         [this] { app_->delegate().applicationOpenURLs({fileURL("opened.txt", "e").toString()}); },
         QStringLiteral("from the shell")},
    };
    start();
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const size_t jobsBefore = model().jobs().size();
        QList<QUrl> files;
        for (int i = 0; i < c.staged; ++i) files << fileURL("staged-" + std::to_string(n++) + ".txt", "a");
        model().stage(files, std::nullopt);
        ASSERT_TRUE(settle([this, &c] { return planned() && panel().rowCount() == static_cast<size_t>(c.staged); }));
        ASSERT_EQ(screen<SendView>()->face(), SendView::Face::staging);
        typeMessage(c.typed);
        c.change();
        ASSERT_TRUE(settle([this] { return planned(); }));
        windowActiveAgain();
        EXPECT_NE(QApplication::focusWidget(), static_cast<QWidget*>(&message())) << "the focus came back into the message";

        press(Qt::Key_Return);
        ASSERT_EQ(model().jobs().size(), jobsBefore + 1) << "Return did not send; the message reads \""
                                                         << model().options().message.toStdString() << "\"";
        const SendJobPtr job = model().jobs().front();
        EXPECT_EQ(job->options.message, c.sentMessage);
        ASSERT_TRUE(settle([&job] { return !job->state().isRunning(); }));
        // Back to a fresh staging for the next case.
        model().setFocusedJobID(std::nullopt);
    }
}

}  // namespace
}  // namespace fw::test
