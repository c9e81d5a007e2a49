#pragma once
// One download job by state: progress with a cancel button, "Unzipping…", the saved item
// with "Preview", "Open" and "Show in Folder", the failure, or "Download cancelled".
// Updated in place on progress ticks.

#include "model/jobs.h"

#include <QString>
#include <QWidget>

class QAbstractButton;

namespace fw {

class AppModel;
class ProgressLine;

class DownloadJobView : public QWidget {
    Q_OBJECT
public:
    DownloadJobView(AppModel& model, DownloadJobPtr job, QWidget* parent = nullptr);
    ~DownloadJobView() override;

    const DownloadJobPtr& job() const { return job_; }

    // The name of the folder holding the saved item ("Saved to " + this).
    static QString savedFolderName(const QUrl& saved);

    QStringList texts() const;
    QStringList buttonTitles() const;
    QAbstractButton* button(const QString& titleOrTooltip) const;
    ProgressLine* progressLine() const { return progressLine_; }

private:
    void rebuild();
    void updateInPlace();
    void open();

    AppModel& model_;
    DownloadJobPtr job_;
    DownloadJobState::Kind shownKind_;
    bool built_ = false;
    QWidget* body_ = nullptr;
    ProgressLine* progressLine_ = nullptr;
};

}  // namespace fw
