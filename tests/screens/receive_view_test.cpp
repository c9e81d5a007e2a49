// The Receive screen: Find's enabled rule, Return in the code field, the field's focus and
// frame, and the four lookup faces.
#include "send_receive_fixture.h"

#include "screens/receive/receive_view.h"
#include "screens/receive/transfer_card.h"
#include "service/base_url.h"
#include "views/style/brand.h"
#include "views/symbol_label.h"

#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace fw::test {
namespace {

class ReceiveViewTest : public SendReceiveTest {
protected:
    ReceiveView& screen() { return shownOnce(view_); }
    std::unique_ptr<ReceiveView> view_;
};

TEST(ReceiveViewFind, EnabledUnlessBlankOfSpacesAndTabsOrLoading) {
    struct Case {
        QString input;
        bool enabled;
    };
    const Case cases[] = {
        {"", false}, {" ", false}, {"\t \t", false}, {"\n", true}, {" \n ", true}, {"\r", true},
        {"123456", true}, {"  12 ", true}, {"\u00A0", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ReceiveView::findEnabled(c.input, LookupState::idle()), c.enabled) << c.input.toStdString();
        EXPECT_EQ(ReceiveView::findEnabled(c.input, LookupState::failed("x")), c.enabled);
        EXPECT_FALSE(ReceiveView::findEnabled(c.input, LookupState::loading()));
    }
}

TEST_F(ReceiveViewTest, HeaderHintNamesTheServiceHost) {
    EXPECT_EQ(ReceiveView::hintText(), "Type the 6-digit code or paste a " + serviceHost() + " link.");
    EXPECT_EQ(screen().codeField()->placeholderText(), "123 456");
}

TEST_F(ReceiveViewTest, FindButtonFollowsTheInputAndTheLookup) {
    ReceiveView& view = screen();
    EXPECT_FALSE(view.findButton()->isEnabled());
    QTest::keyClicks(view.codeField(), "  ");
    EXPECT_EQ(model().receiveInput(), "  ");
    EXPECT_FALSE(view.findButton()->isEnabled());
    model().setReceiveInput(" \t");
    EXPECT_EQ(view.codeField()->text(), " \t");
    EXPECT_FALSE(view.findButton()->isEnabled());
    QTest::keyClicks(view.codeField(), "1");
    EXPECT_TRUE(view.findButton()->isEnabled());
    Access::setLookup(model(), LookupState::loading());
    EXPECT_FALSE(view.findButton()->isEnabled());
    EXPECT_TRUE(view.spinner());
    Access::setLookup(model(), LookupState::failed("No active transfer uses that code or link."));
    EXPECT_TRUE(view.findButton()->isEnabled());
    // Text set by the model (a link opened with the application) shows in the field.
    model().setReceiveInput("\n");
    EXPECT_TRUE(view.findButton()->isEnabled());
}

TEST_F(ReceiveViewTest, LookupFaces) {
    ReceiveView& view = screen();
    EXPECT_FALSE(view.spinner());
    EXPECT_FALSE(view.failureLabel());
    EXPECT_FALSE(view.transferCard());

    Access::setLookup(model(), LookupState::loading());
    EXPECT_TRUE(view.spinner() && view.spinner()->isVisible());

    Access::setLookup(model(), LookupState::failed("Wrong thing."));
    ASSERT_TRUE(view.failureLabel());
    EXPECT_FALSE(view.spinner());
    EXPECT_EQ(view.failureLabel()->text(), "Wrong thing.");
    EXPECT_EQ(view.failureLabel()->symbol(), "exclamationmark.triangle.fill");

    TransferMeta meta;
    meta.id = "t1";
    meta.name = "photo.jpg";
    meta.size = 2048;
    Access::setLookup(model(), LookupState::found(meta));
    ASSERT_TRUE(view.transferCard());
    EXPECT_FALSE(view.failureLabel());
    EXPECT_EQ(view.transferCard()->meta(), meta);
    // An unrelated change keeps the card (and its expanded list).
    TransferCard* card = view.transferCard();
    model().setReceiveInput("abc");
    EXPECT_EQ(view.transferCard(), card);

    Access::setLookup(model(), LookupState::idle());
    EXPECT_FALSE(view.transferCard());
}

TEST_F(ReceiveViewTest, CodeFieldTakesTheFocusEachTimeTheScreenShowsAndFramesIt) {
    // The screen inside a window, as the main window holds it, so that it can be switched
    // away from and back while the window stays active.
    auto window = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(window.get());
    auto* other = new QLineEdit;
    layout->addWidget(other);
    auto* view = new ReceiveView(model());
    layout->addWidget(view);
    show(window);
    ASSERT_TRUE(settle([&] { return view->codeField()->hasFocus(); }));
    EXPECT_EQ(view->codeField()->borderWidth(), 2.0);
    EXPECT_EQ(view->codeField()->borderColor(), brandGreen());
    other->setFocus();
    EXPECT_EQ(view->codeField()->borderWidth(), 1.0);
    EXPECT_NE(view->codeField()->borderColor(), brandGreen());

    // Switching away and back focuses the field again, with the text kept.
    model().setReceiveInput("123 456");
    view->hide();
    view->show();
    ASSERT_TRUE(settle([&] { return view->codeField()->hasFocus(); }));
    EXPECT_EQ(view->codeField()->text(), "123 456");
}

// The hint "123 456" shows whenever the field is empty, also while it has the focus (which
// it always has once the screen shows).
TEST_F(ReceiveViewTest, CodeFieldHintShowsWhileFocusedAndEmpty) {
    ReceiveView& view = screen();
    CodeField* field = view.codeField();
    ASSERT_TRUE(settle([&] { return field->hasFocus(); }));
    EXPECT_EQ(field->placeholderText(), "123 456");
    // The field drawn with its hint and without one, in the same instant (same cursor).
    const auto drawn = [field](const QString& hint) {
        field->setPlaceholderText(hint);
        return field->grab().toImage();
    };
    EXPECT_NE(drawn(QStringLiteral("123 456")), drawn(QString())) << "the hint is drawn while focused";
    field->setPlaceholderText(QStringLiteral("123 456"));
    model().setReceiveInput(QStringLiteral("9"));
    EXPECT_EQ(drawn(QStringLiteral("123 456")), drawn(QString())) << "typed text replaces the hint";
}

TEST_F(ReceiveViewTest, ReturnLooksUpEvenWithAnEmptyField) {
    ReceiveView& view = screen();
    ASSERT_FALSE(view.findButton()->isEnabled());
    view.codeField()->setFocus();
    QTest::keyClick(view.codeField(), Qt::Key_Return);
    ASSERT_TRUE(settle([this] { return model().lookup().kind == LookupState::Kind::failed; }));
    EXPECT_EQ(model().lookup().message, "Enter the 6-digit code or paste a " + serviceHost() + " link.");
    ASSERT_TRUE(view.failureLabel());
    EXPECT_EQ(view.failureLabel()->text(), model().lookup().message);
}

TEST_F(ReceiveViewTest, FindLooksUpACodeOnTheService) {
    local::SeedSpec seed;
    seed.name = "notes.txt";
    seed.bytes = "hello";
    const local::SeededTransfer seeded = service().seedTransfer(seed);
    ReceiveView& view = screen();
    QTest::keyClicks(view.codeField(), QString::fromStdString(seeded.code));
    view.findButton()->click();
    ASSERT_TRUE(settle([this] { return model().lookup().kind == LookupState::Kind::found; }));
    ASSERT_TRUE(view.transferCard());
    EXPECT_EQ(view.transferCard()->meta().name, "notes.txt");
}

}  // namespace
}  // namespace fw::test
