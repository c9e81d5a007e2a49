#pragma once
// The "My devices" screen: the drop zone that sends to the user's own devices, the sends
// of that kind, and the inbox of transfers the user's other devices sent, with the
// "Auto-download" switch and a refresh. Signed out, only the sign-in prompt.

#include "model/jobs.h"

#include <QWidget>

#include <memory>
#include <vector>

class QAbstractButton;
class QCheckBox;
class QLabel;
class QVBoxLayout;

namespace fw {

class AppModel;
class DropZone;
class InboxRow;
class InsetList;
class ListEmptyState;
class PageStack;
class SendJobView;
class SignInPrompt;
class SymbolLabel;
template <class Row>
class InsetRows;
template <class Row>
class KeyedRowList;

class DevicesView : public QWidget {
    Q_OBJECT
public:
    explicit DevicesView(AppModel& model, QWidget* parent = nullptr);
    ~DevicesView() override;

    // The jobs this screen lists: sent to own devices and running, or started here; the
    // first three in the model's order.
    static std::vector<SendJobPtr> listedJobs(const std::vector<SendJobPtr>& jobs);

    // For tests and screenshots.
    bool showsPrompt() const;
    SignInPrompt* signInPrompt() const { return prompt_; }
    DropZone* dropZone() const { return dropZone_; }
    QAbstractButton* chooseFilesButton() const { return chooseFiles_; }
    std::vector<SendJobView*> jobViews() const;
    // The rows made so far: a long inbox makes its rows as they come near the view.
    std::vector<InboxRow*> inboxRows() const;
    InsetList* inboxList() const { return inbox_; }
    QCheckBox* autoDownloadSwitch() const { return autoDownload_; }
    QAbstractButton* refreshButton() const { return refresh_; }
    QString updatedText() const;  // empty while hidden
    QString errorText() const;    // empty while hidden
    bool showsEmptyState() const;
    ListEmptyState* emptyState() const { return empty_; }

protected:
    void showEvent(QShowEvent* event) override;

private slots:
    void reconcileJobs();

private:
    void appear();
    void refreshSignedIn();
    void refreshHeader();
    void refreshError();
    void reconcileInbox();

    AppModel& model_;
    PageStack* stack_;
    SignInPrompt* prompt_;
    QWidget* signedIn_;
    QVBoxLayout* column_;
    DropZone* dropZone_;
    QAbstractButton* chooseFiles_;
    QLabel* updated_;
    QCheckBox* autoDownload_;
    QAbstractButton* refresh_;
    SymbolLabel* error_;
    PageStack* inboxStack_;
    InsetList* inbox_;
    ListEmptyState* empty_;
    std::unique_ptr<KeyedRowList<SendJobView>> jobs_;
    std::unique_ptr<InsetRows<InboxRow>> rows_;
};

}  // namespace fw
