#pragma once
// The Send screen's panel while files are staged: the staged items with "Add…", "Clear",
// a remove action per row and a compact drop zone; the send options; the reason the
// files cannot be sent; "Counting files…" while the plan is built; "Cancel" (Escape) and
// "Send" or "Send to My Devices" (Return). The items and options scroll, never shorter
// than the summary and the first item; the reason and the row of "Cancel" and "Send" stay
// at the bottom, in view at every window size. Names are shortened in the middle, the
// summary wraps between words onto a second line and then shortens only the archive's or
// file's name, and the reason wraps, so no text makes the panel wider than the window.

#include "model/app_model.h"
#include "text/isolated_text.h"

#include <QScrollArea>
#include <QString>
#include <QUrl>

#include <optional>

class QBoxLayout;
class QPushButton;
class QToolButton;

namespace fw {

class AppModel;
class Card;
class DropZone;
class ElidedLabel;
class OptionsForm;
class StagedList;
class SymbolLabel;

class StagingPanel : public QWidget {
    Q_OBJECT
public:
    explicit StagingPanel(AppModel& model, QWidget* parent = nullptr);

    // The header's summary, by the first rule that applies: a zipped plan, a single-file
    // plan, a plan being built, or the number of staged items.
    static QString summaryText(const std::optional<SendPlan>& plan, bool planning, qsizetype stagedCount);
    QString summaryText() const;
    // The same line around the plan's name (none without a plan).
    static LineAroundName summaryLine(const std::optional<SendPlan>& plan, bool planning, qsizetype stagedCount);

    // "Clear" and "Cancel": nothing staged, the plan build stopped, the options back to a
    // fresh set with the default expiry.
    void clear();

    // Back to the top of the items, as a new staging starts.
    void scrollToTop();

    // The send button's label for the current options.
    static QString sendButtonText(bool toSelf);

    ElidedLabel* summaryLabel() const { return summary_; }
    QPushButton* addButton() const { return add_; }
    QPushButton* clearButton() const { return clear_; }
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* sendButton() const { return send_; }
    SymbolLabel* errorLabel() const { return error_; }
    QWidget* countingIndicator() const { return counting_; }
    DropZone* dropZone() const { return dropZone_; }
    QScrollArea* scrollArea() const { return scroll_; }
    OptionsForm* optionsForm() const { return options_; }
    // The staged items, one row each, and the remove button over its current row.
    StagedList* stagedList() const { return list_; }
    QToolButton* removeButton() const;
    size_t rowCount() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    // The text field being typed in, and its cursor, in view: a growing message field
    // would otherwise push its last line under the bottom of the view.
    void keepTypingInView();
    int itemsPeekHeight() const;
    void placeSummary();

    AppModel& model_;
    QScrollArea* scroll_;
    Card* items_;
    QBoxLayout* header_;
    ElidedLabel* summary_;
    QString summaryWords_;  // the summary with its name as "…": what must fit whole
    QPushButton* add_;
    QPushButton* clear_;
    DropZone* dropZone_;
    OptionsForm* options_;
    SymbolLabel* error_;
    QWidget* counting_;
    QPushButton* cancel_;
    QPushButton* send_;
    StagedList* list_;
};

}  // namespace fw
