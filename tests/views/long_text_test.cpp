// Long names and messages: they stay inside their lines and never squeeze their
// neighbours or widen a fixed-width sheet.

#include "view_test.h"
#include "text/text_cut.h"
#include "views/elided_label.h"
#include "views/notice_banner.h"
#include "views/plain_tool_tip.h"
#include "views/result_card.h"
#include "views/send_job_view.h"
#include "views/sign_in_sheet.h"
#include "views/symbol_label.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QLabel>
#include <QPushButton>
#include <QTextDocument>
#include <QVBoxLayout>

namespace fw::test {
namespace {

const QString kUnbroken =
    QStringLiteral("Camera_roll_export_2026_03_10_full_resolution_originals_with_raw_sidecars_and_edits.zip");
const QString kWords = QStringLiteral(
    "The complete wedding album of Alex and Sam with every edited picture from the day and the evening reception.zip");

TEST(ElidedLabel, TwoLinesWrapThenShortenInTheMiddle) {
    ElidedLabel label(QString(), Qt::ElideMiddle);
    label.setMaximumLines(2);
    const int line = QFontMetrics(label.font()).height();
    const int width = QFontMetrics(label.font()).horizontalAdvance(kUnbroken) * 2 / 5;

    struct Case {
        QString text;
        bool shortened;
        int lines;
    };
    const Case cases[] = {
        {QStringLiteral("Holiday photos.zip"), false, 1},
        // A name without spaces wraps anywhere instead of running past the edge.
        {kUnbroken.left(kUnbroken.size() * 2 / 3), false, 2},
        {kUnbroken, true, 2},
        {kWords, true, 2},
    };
    for (const Case& c : cases) {
        label.setFullText(c.text);
        const QString shown = label.shownText(width);
        EXPECT_EQ(shown != c.text, c.shortened) << shown.toStdString();
        const int height = label.heightForWidth(width);
        EXPECT_GE(height, line * c.lines) << shown.toStdString();
        EXPECT_LT(height, line * (c.lines + 1)) << shown.toStdString();
        if (c.shortened) {
            // The start and the end (the extension) stay; the middle gives way.
            EXPECT_TRUE(shown.contains(QStringLiteral("…")));
            EXPECT_TRUE(shown.startsWith(c.text.left(8))) << shown.toStdString();
            EXPECT_TRUE(shown.endsWith(c.text.right(8))) << shown.toStdString();
        }
    }

    // One line stays the default.
    ElidedLabel single(kWords, Qt::ElideMiddle);
    EXPECT_FALSE(single.hasHeightForWidth());
    EXPECT_EQ(QFontMetrics(single.font()).horizontalAdvance(single.shownText(width)) <= width, true);
}

// Shortened at any width, in one line or two, a name keeps whole characters around the
// ellipsis: a letter with its marks, one emoji of several code points, CJK characters.
TEST(ElidedLabel, ShorteningNeverPartsACharacter) {
    const QString names[] = {
        QString("Re\u0301sume\u0301 de\u0301cembre ").repeated(6) + ".pdf",
        QString::fromUtf8("👨‍👩‍👧 family 🇫🇷🇩🇪 trip 👍🏽👋🏿 ").repeated(5) + ".jpg",
        QString::fromUtf8("報告書の最終版と添付資料").repeated(5) + ".docx",
    };
    const QString ellipsis = QStringLiteral("\u2026");
    for (const Qt::TextElideMode mode : {Qt::ElideMiddle, Qt::ElideRight, Qt::ElideLeft}) {
        for (const int lines : {1, 2}) {
            for (const QString& name : names) {
                ElidedLabel label(name, mode);
                label.setMaximumLines(lines);
                const int full = QFontMetrics(label.font()).horizontalAdvance(name);
                for (int width = 20; width < full / lines; width += 3) {
                    const QString shown = label.shownText(width);
                    const qsizetype at = shown.indexOf(ellipsis);
                    ASSERT_GE(at, 0) << width << ": " << shown.toStdString();
                    const QString head = shown.left(at);
                    const QString tail = shown.mid(at + ellipsis.size());
                    EXPECT_TRUE(name.startsWith(head) && isCharacterBoundary(name, head.size()))
                        << "mode " << mode << ", " << lines << " lines, width " << width << ": " << shown.toStdString();
                    EXPECT_TRUE(name.endsWith(tail) && isCharacterBoundary(name, name.size() - tail.size()))
                        << "mode " << mode << ", " << lines << " lines, width " << width << ": " << shown.toStdString();
                }
            }
        }
    }
}

// Our words around a name from outside, at every width: the line stays inside it (to the
// fraction of a pixel), the name alone gives way while the words around it fit, and only
// then is the line's end cut.
TEST(ElidedLabel, ALineAroundANameShortensTheNameBeforeItsWords) {
    const LineAroundName lines[] = {
        {QStringLiteral("15 files · 1.9 MB · sent as "),
         QStringLiteral("Ferrywell files from the shared folder 20261219-0936.zip"), QString()},
        {QStringLiteral("from "), QStringLiteral("Sam’s laptop in the upstairs office"),
         QStringLiteral(" · 2 KB · 2 hours ago")},
        {QString(), QStringLiteral("تقرير الربع الأخير من السنة.pdf"), QStringLiteral(" · 59 KB")},
        {QStringLiteral("Preparing…"), QString(), QString()},
    };
    const QString ellipsis = QStringLiteral("…");
    ElidedLabel label;
    const QFontMetricsF metrics(label.font());
    for (const LineAroundName& line : lines) {
        label.setFullText(line);
        const QString full = line.text();
        EXPECT_EQ(label.fullText(), full);
        const qreal whole = metrics.horizontalAdvance(full);
        const qreal words = metrics.horizontalAdvance(line.withName(ellipsis));
        for (int width = 0; width <= whole + 2; ++width) {
            SCOPED_TRACE(full.toStdString() + " at " + std::to_string(width));
            const QString shown = label.shownText(width);
            EXPECT_LE(metrics.horizontalAdvance(shown), width) << shown.toStdString();
            if (whole <= width) {
                EXPECT_EQ(shown, full);
            } else if (!line.name.isEmpty() && words <= width) {
                const QString open = line.before + QChar(0x2068), close = QChar(0x2069) + line.after;
                ASSERT_TRUE(shown.startsWith(open) && shown.endsWith(close)) << shown.toStdString();
                const QString name = shown.mid(open.size(), shown.size() - open.size() - close.size());
                EXPECT_EQ(name, middleCut(line.name, characterCount(name) - 1));
            } else {
                // Whole words of ours go from the end: what is left is the line's start,
                // ending between two words, never inside one ("sent a…").
                QString drawn = shown, whole = line.withName(ellipsis);
                drawn.remove(QChar(0x2068)).remove(QChar(0x2069));
                whole.remove(QChar(0x2068)).remove(QChar(0x2069));
                if (drawn.isEmpty()) continue;
                ASSERT_TRUE(drawn.endsWith(ellipsis)) << shown.toStdString();
                const QString kept = drawn.chopped(1);
                EXPECT_TRUE(whole.startsWith(kept)) << shown.toStdString();
                EXPECT_TRUE(kept.size() < whole.size() && whole.at(kept.size()).isSpace()) << shown.toStdString();
            }
        }
    }
}

// With two lines the line breaks between words before anything is shortened: at every
// width where our words fit in two lines, they are all there, whole.
TEST(ElidedLabel, ALineAroundANameWrapsBetweenItsWordsFirst) {
    const LineAroundName line{QStringLiteral("16000 files · 246 bytes · sent as "),
                              QStringLiteral("Ferrywell files of the shared project folder.zip"), QString()};
    ElidedLabel label;
    label.setMaximumLines(2);
    label.setFullText(line);
    const QFontMetricsF metrics(label.font());
    const qreal words = metrics.horizontalAdvance(line.withName(QStringLiteral("…")));
    for (int width = static_cast<int>(words * 0.75); width <= words + 2; ++width) {
        SCOPED_TRACE(width);
        const QString shown = label.shownText(width);
        EXPECT_TRUE(shown.startsWith(line.before + QChar(0x2068))) << shown.toStdString();
        EXPECT_LE(label.heightForWidth(width), 2 * QFontMetrics(label.font()).lineSpacing() + 2) << shown.toStdString();
    }
}

// A tooltip shows a name from outside as it was written: one that looks like markup
// must neither be drawn as markup nor load what an image tag names.
TEST(ElidedLabel, TheFullNameInTheTooltipReadsAsTyped) {
    const QString names[] = {
        QStringLiteral("<b>bold</b> and long enough to be shortened in the middle of the label.txt"),
        QStringLiteral("<img src=\"file:///etc/passwd\"> a picture that must not be fetched at all.png"),
        QStringLiteral("Tom & Jerry &amp; friends, long enough to be shortened by the label.txt"),
        QStringLiteral("Plain name that is long enough to be shortened in the middle.txt"),
    };
    for (const QString& name : names) {
        ElidedLabel label(name, Qt::ElideMiddle);
        label.resize(QFontMetrics(label.font()).horizontalAdvance(name) / 3, label.sizeHint().height());
        label.show();
        const QString tip = label.toolTip();
        ASSERT_FALSE(tip.isEmpty()) << name.toStdString();
        if (!Qt::mightBeRichText(tip)) {
            EXPECT_EQ(tip, name);
            continue;
        }
        QTextDocument shown;
        shown.setHtml(tip);
        EXPECT_EQ(shown.toPlainText(), name);
        EXPECT_FALSE(tip.contains(QStringLiteral("<img"))) << tip.toStdString();
    }
    EXPECT_EQ(plainToolTip(QStringLiteral("a.txt")), QStringLiteral("a.txt"));
}

using LongTextTest = ViewTest;

// Lays a view out the way a scroll area or window gives it room: the width, and the
// height its content needs at that width.
void layOut(QWidget& page, int width) {
    page.setFixedWidth(width);
    page.show();
    page.adjustSize();
    page.setFixedHeight(page.hasHeightForWidth() ? page.heightForWidth(width) : page.sizeHint().height());
    page.layout()->activate();
}

TEST_F(LongTextTest, ResultCardNameWrapsWithoutSqueezingTheCode) {
    // Two cards in a list of rows, as the screens hold their job views.
    QWidget page;
    auto* rows = new QWidget(&page);
    (new QVBoxLayout(&page))->addWidget(rows);
    auto* column = new QVBoxLayout(rows);
    std::vector<ResultCard*> cards;
    for (const QString& name : {kUnbroken, kWords}) {
        auto e = entry();
        e.name = name;
        cards.push_back(new ResultCard(model(), e, [] {}));
        column->addWidget(cards.back());
    }
    layOut(page, 720);
    processEvents();
    for (ResultCard* card : cards) {
        const std::string name = card->entry().name.toStdString();
        const auto labels = card->findChildren<QLabel*>();
        auto code = std::find_if(labels.begin(), labels.end(),
                                 [](const QLabel* l) { return l->text() == QStringLiteral("123 456"); });
        ASSERT_NE(code, labels.end());
        EXPECT_GE((*code)->height(), (*code)->sizeHint().height()) << name;
        auto* shownName = card->findChild<ElidedLabel*>();
        ASSERT_NE(shownName, nullptr);
        EXPECT_EQ(shownName->fullText(), card->entry().name);
        EXPECT_GE(shownName->height(), shownName->heightForWidth(shownName->width())) << name;
        for (QPushButton* button : card->findChildren<QPushButton*>())
            EXPECT_GE(button->height(), button->sizeHint().height()) << button->text().toStdString();
    }
}

// Every wrapped text of a view gets the height it needs at the width it was given.
void expectNothingSqueezed(const QWidget& root) {
    for (const QLabel* label : root.findChildren<QLabel*>()) {
        if (label->isHidden() || label->text().isEmpty()) continue;
        const int needed = label->hasHeightForWidth() ? label->heightForWidth(label->width()) : label->sizeHint().height();
        EXPECT_GE(label->height(), needed) << label->text().toStdString();
        EXPECT_LE(label->mapTo(&root, QPoint(label->width(), 0)).x(), root.width()) << label->text().toStdString();
    }
    for (const QPushButton* button : root.findChildren<QPushButton*>())
        EXPECT_GE(button->height(), button->sizeHint().height()) << button->text().toStdString();
}

TEST_F(LongTextTest, FailedSendAndLongNoticeWrapAtTheGivenWidth) {
    auto failed = sendJob(kUnbroken, 1000);
    failed->setState(SendJobState::failed(
        QStringLiteral("The network connection was lost while the last parts were being uploaded to the service.")));
    QWidget page;
    auto* column = new QVBoxLayout(&page);
    column->addWidget(new NoticeBanner(model(), QStringLiteral("Couldn't extend: The transfer could not be extended "
                                                               "because the service is being updated right now. Try "
                                                               "again in a few minutes.")));
    column->addWidget(new SendJobView(model(), failed, false));
    layOut(page, 400);
    processEvents();
    expectNothingSqueezed(page);
    // The name breaks inside its long word instead of running past the card's edge.
    auto* title = page.findChild<SymbolLabel*>();
    ASSERT_NE(title, nullptr);
    EXPECT_GT(title->height(), 2 * QFontMetrics(title->font()).height());
}

TEST_F(LongTextTest, SignInSheetKeepsItsWidthAndCentresItsFailure) {
    const QString shortMessage = QStringLiteral("The sign-in code expired. Try again.");
    const QString longMessage = QStringLiteral(
        "The service could not be reached because the network connection was lost while the sign-in code was being "
        "requested.");
    for (const QString& message : {shortMessage, longMessage}) {
        ViewTestAccess::setSignIn(model(), SignInState::failed(message));
        SignInSheet sheet(model());
        sheet.show();
        processEvents();
        EXPECT_EQ(sheet.width(), SignInSheet::kWidth) << message.toStdString();
        QPushButton* again = sheet.button(QStringLiteral("Try Again"));
        ASSERT_NE(again, nullptr);
        EXPECT_GE(again->height(), again->sizeHint().height()) << message.toStdString();
        auto* failure = sheet.findChild<SymbolLabel*>();
        ASSERT_NE(failure, nullptr);
        const auto texts = failure->findChildren<QLabel*>();
        const QLabel* text = texts.last();
        EXPECT_GE(text->height(), text->heightForWidth(text->width())) << message.toStdString();
        if (message == shortMessage) {
            // One line, in the middle of the sheet like the rows around it.
            EXPECT_EQ(text->height(), text->sizeHint().height());
            const QRect shown(text->mapTo(&sheet, QPoint(0, 0)), text->size());
            EXPECT_NEAR(shown.center().x(), sheet.width() / 2, 16);
        }
        sheet.hide();
    }
    ViewTestAccess::setSignIn(model(), std::nullopt);
}

}  // namespace
}  // namespace fw::test
