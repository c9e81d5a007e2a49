#pragma once
// The History screen: the transfers sent from this computer ("This Computer") or the ones the
// account holds ("Account"), each as a HistoryRow, with the empty, failure and signed-out
// states, the account list's loading, and the delete confirmation this screen keeps.

#include <QString>
#include <QWidget>

#include <array>
#include <memory>
#include <optional>
#include <vector>

class QAbstractButton;
class QMessageBox;

namespace fw {

class AppModel;
class Spinner;
class HistoryRow;
struct HistoryEntry;
struct HistoryRowValues;
struct TransferMeta;
class InsetList;
class ListEmptyState;
class PageStack;
class SignInPrompt;
template <class Row>
class InsetRows;

class HistoryView : public QWidget {
    Q_OBJECT
public:
    // The list shown, named by its raw value; the segment's label says it in this
    // desktop's words ("This Computer").
    enum class Source { local, account };
    static constexpr std::array<Source, 2> kAllSources{Source::local, Source::account};
    static QString rawValue(Source source);
    static QString label(Source source);
    static std::optional<Source> sourceFromRawValue(const QString& raw);

    // What the content area shows, the first matching state winning.
    enum class Content { localList, localEmpty, signInPrompt, loadError, accountEmpty, accountList };

    struct PendingDelete {
        QString id;
        QString name;
    };

    explicit HistoryView(AppModel& model, QWidget* parent = nullptr);
    ~HistoryView() override;

    Source source() const { return source_; }
    // What the picker does: a change to Account loads the account's list.
    void setSource(Source source);
    const std::optional<PendingDelete>& confirmDelete() const { return confirmDelete_; }
    Content content() const;

    // For tests and screenshots. The rows made so far: a long list makes its rows as they
    // come near the view.
    std::vector<HistoryRow*> localRows() const;
    std::vector<HistoryRow*> accountRows() const;
    InsetList* localList() const { return localList_; }
    QMessageBox* deleteDialog() const;
    QAbstractButton* sourceButton(Source source) const;
    QAbstractButton* refreshButton() const { return refresh_; }
    bool showsSpinner() const;
    ListEmptyState* emptyState() const { return empty_; }
    SignInPrompt* signInPrompt() const { return prompt_; }

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void askToDelete(const QString& id, const QString& name);
    void answerDelete(bool confirmed);
    HistoryRowValues localValues(const HistoryEntry& entry);
    HistoryRowValues accountValues(const TransferMeta& meta);
    void refreshHeader();
    void refreshContent();
    void styleSegments();

    AppModel& model_;
    Source source_ = Source::local;
    std::optional<PendingDelete> confirmDelete_;

    std::array<QAbstractButton*, 2> segments_{};
    Spinner* spinner_;
    QAbstractButton* refresh_;
    PageStack* stack_;
    InsetList* localList_;
    InsetList* accountList_;
    ListEmptyState* empty_;
    SignInPrompt* prompt_;
    std::unique_ptr<InsetRows<HistoryRow>> localRows_;
    std::unique_ptr<InsetRows<HistoryRow>> accountRows_;
    QMessageBox* dialog_ = nullptr;
};

}  // namespace fw
