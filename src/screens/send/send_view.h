#pragma once
// The Send screen: the focused job in full, the items staged for sending, or the empty
// drop target with the account's size limit, "Choose Files…" and "Paste"; below them the
// other transfers (up to four), which scroll in a view of their own when the screen is short.
// The window's paste command stages the files on the clipboard.

#include "model/jobs.h"
#include "screens/focus_home.h"
#include "screens/keyed_row_list.h"

#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QPushButton;
class QScrollArea;
class QStackedLayout;
class QVBoxLayout;

namespace fw {

class AppModel;
class DropZone;
class SendJobView;
class StagingPanel;

// The "Other transfers" box: a heading over compact job rows, on a faint rounded fill.
class OtherTransfersSection : public QWidget {
    Q_OBJECT
public:
    explicit OtherTransfersSection(QWidget* parent = nullptr);
    QVBoxLayout* rowsLayout() const { return layout_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QVBoxLayout* layout_;
};

class SendView : public QWidget, public FocusHome {
    Q_OBJECT
public:
    explicit SendView(AppModel& model, QWidget* parent = nullptr);
    ~SendView() override;

    enum class Face { focusedJob, staging, empty };
    Face face() const { return face_; }

    // The jobs listed under "Other transfers": in list order, not the focused one, running
    // or not sent from the main window; the first four.
    static std::vector<SendJobPtr> otherTransfers(const std::vector<SendJobPtr>& jobs,
                                                  const std::optional<QUuid>& focused);
    static constexpr size_t kOtherTransfersShown = 4;

    // The empty state's subtitle.
    static QString limitsText(bool signedIn, int64_t maxBytes);

    // A tap on a row of "Other transfers": shows a finished job in full, nothing else.
    void tapOtherTransfer(const SendJobPtr& job);

    // The control the keyboard belongs on in the face shown: Send on the staging (while
    // Send waits for its plan, the expiry picker, which hands the focus on to Send once it
    // can, and from which Return sends once it can), the finished send's "Copy link"
    // (which says the code and the link), the job card's first control, "Choose Files…".
    QWidget* focusHome() const override;

    // The window's paste command while this screen shows (the window's Edit menu owns
    // Ctrl+V and hands it here when no text field takes it): stages the file URLs on the
    // clipboard; without any, nothing.
    void paste();

    StagingPanel* stagingPanel() const { return staging_; }
    DropZone* emptyDropZone() const { return dropZone_; }
    QPushButton* chooseButton() const { return choose_; }
    QPushButton* pasteButton() const { return pasteButton_; }
    SendJobView* focusedJobView() const { return focusedView_; }
    QWidget* otherTransfersSection() const { return others_; }
    // The compact rows shown under "Other transfers", in order.
    std::vector<SendJobView*> otherTransferRows() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    void refreshFace();
    void refreshOthers();
    void watchJobs();
    // Once the staging or the face has changed, the focus goes to the face's home when it
    // was on this screen: a text field of the options would take Return as a new line, a
    // button of the face gone would be pressed unseen.
    void placeFocusAfterChange(bool onThisScreen);
    bool focusOnThisScreen() const;
    // The focus is on the staged list or its remove button, in view.
    bool editingStagedRows() const;
    // The control the face shown gives the keyboard first, among those in the widget.
    static QWidget* firstControlIn(QWidget* widget);
    // `widget` is the control that holds the focus for Send while Send waits for its plan.
    bool standingInForSend(const QWidget* widget) const;

    AppModel& model_;
    Face face_ = Face::empty;
    QStackedLayout* faces_;
    QScrollArea* jobScroll_;
    SendJobView* focusedView_ = nullptr;
    StagingPanel* staging_;
    QWidget* emptyFace_;
    DropZone* dropZone_;
    QPushButton* choose_;
    QPushButton* pasteButton_;
    OtherTransfersSection* others_;
    QScrollArea* othersScroll_;
    std::unique_ptr<KeyedRowList<SendJobView>> otherRows_;
    std::vector<QMetaObject::Connection> jobConnections_;
    // The stand-in that holds the focus until Send can take it: the expiry picker, put
    // there by this screen or the window (not by the user) while Send waited for its plan.
    QPointer<QWidget> holdingForSend_;
};

}  // namespace fw
