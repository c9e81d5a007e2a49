#pragma once
// One send job, as a compact row (lists of jobs) or a full card (the Send screen's focused
// job), following the job's state with the actions that fit it. Updated in place on
// progress ticks; the widgets are rebuilt only when the job moves to another layout.

#include "model/jobs.h"

#include <QString>
#include <QWidget>

class QAbstractButton;
class QLabel;
class QProgressBar;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace fw {

class AppModel;
class ElidedLabel;
class ProgressLine;
class ResultCard;

class SendJobView : public QWidget {
    Q_OBJECT
public:
    SendJobView(AppModel& model, SendJobPtr job, bool compact, QWidget* parent = nullptr);
    ~SendJobView() override;

    const SendJobPtr& job() const { return job_; }
    bool isCompact() const { return compact_; }

    // The compact running row's line: "42% · 1.2 MB of 3 MB · 512 KB/s".
    static QString progressText(const SendJob& job);
    // The full card's second header line: size, " · N files, zipped while uploading",
    // " · to my devices".
    static QString subtitle(const SendJob& job);
    // sent ÷ plan size capped at 1; 0 for an empty plan.
    static double fraction(const SendJob& job);

    // The visible texts and buttons of the current layout (for tests and screenshots).
    QStringList texts() const;
    QStringList buttonTitles() const;
    // The button with this title or tooltip in the current layout, null when none.
    QAbstractButton* button(const QString& titleOrTooltip) const;
    ResultCard* resultCard() const { return resultCard_; }
    ProgressLine* progressLine() const { return progressLine_; }

private:
    enum class Layout { running, done, failed, cancelled };
    static Layout layoutFor(const SendJob& job);
    void rebuild();
    void updateInPlace();
    void buildCompactRunning(QVBoxLayout* root);
    void buildCompactFinished(QVBoxLayout* root);
    void buildFullRunning(QVBoxLayout* root);
    void buildFullFailed(QVBoxLayout* root);
    void buildFullCancelled(QVBoxLayout* root);
    void buildFullDone(QVBoxLayout* root);
    void copyLink();

    AppModel& model_;
    SendJobPtr job_;
    bool compact_;
    Layout layout_;
    QWidget* body_ = nullptr;
    // The widgets a progress tick updates (those of the running layouts).
    QProgressBar* bar_ = nullptr;
    QLabel* progressText_ = nullptr;
    ProgressLine* progressLine_ = nullptr;
    ResultCard* resultCard_ = nullptr;
};

}  // namespace fw
