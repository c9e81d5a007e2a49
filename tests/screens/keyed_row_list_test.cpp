// Rows kept in step with a list by id: after each change the layout holds one row per
// id in the list's order, between the widgets around them; a row whose id stays is the
// same row, updated; an id listed twice has a row of its own each time.

#include "screens/keyed_row_list.h"

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <map>

namespace fw::test {
namespace {

struct Change {
    const char* what;
    std::vector<QString> before;
    std::vector<QString> after;
};

TEST(KeyedRowListTest, RowsFollowTheListInOrderAndKeepTheirIdentity) {
    const std::vector<Change> changes{
        {"rows added at the end", {"a", "b"}, {"a", "b", "c", "d"}},
        {"a row added at the front", {"a", "b", "c"}, {"new", "a", "b", "c"}},
        {"rows removed here and there", {"a", "b", "c", "d", "e"}, {"b", "d"}},
        {"all removed", {"a", "b", "c"}, {}},
        {"reversed", {"a", "b", "c", "d"}, {"d", "c", "b", "a"}},
        {"moved and replaced", {"a", "b", "c", "d"}, {"c", "x", "a", "d"}},
        {"an id twice", {"a", "b", "a"}, {"a", "a", "c"}},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        QWidget panel;
        auto* layout = new QVBoxLayout(&panel);
        auto* header = new QLabel("header");
        auto* footer = new QLabel("footer");
        layout->addWidget(header);
        layout->addWidget(footer);
        KeyedRowList<QLabel> rows(layout, 1);
        int made = 0;
        const auto make = [&](const std::vector<QString>& ids) {
            return [&made, &ids](size_t i) {
                ++made;
                return new QLabel(ids[i]);
            };
        };
        rows.reconcile(change.before, make(change.before), [](QLabel*, size_t) {});
        std::multimap<QString, QLabel*> before;
        for (size_t i = 0; i < rows.size(); ++i) before.emplace(change.before[i], rows.at(i));

        made = 0;
        std::vector<size_t> updated;
        rows.reconcile(change.after, make(change.after), [&](QLabel* row, size_t i) {
            row->setText(change.after[i]);
            updated.push_back(i);
        });

        ASSERT_EQ(layout->count(), static_cast<int>(change.after.size()) + 2);
        EXPECT_EQ(layout->itemAt(0)->widget(), header);
        EXPECT_EQ(layout->itemAt(layout->count() - 1)->widget(), footer);
        ASSERT_EQ(rows.size(), change.after.size());
        size_t kept = 0;
        for (size_t i = 0; i < change.after.size(); ++i) {
            QLabel* row = rows.at(i);
            EXPECT_EQ(layout->itemAt(static_cast<int>(i) + 1)->widget(), row) << i;
            EXPECT_EQ(row->text(), change.after[i]) << i;
            const auto same = before.find(change.after[i]);
            if (same != before.end()) {
                EXPECT_EQ(row, same->second) << "the row of " << change.after[i].toStdString() << " is kept";
                before.erase(same);
                ++kept;
            }
        }
        EXPECT_EQ(updated.size(), kept);
        EXPECT_EQ(static_cast<size_t>(made), change.after.size() - kept);
        if (!change.after.empty()) {
            EXPECT_EQ(rows.row(change.after[0]), rows.at(0));
        }
        // The rows of ids that went away are gone once the loop runs.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(panel.findChildren<QLabel*>().size(), static_cast<qsizetype>(change.after.size()) + 2);
    }
}

}  // namespace
}  // namespace fw::test
