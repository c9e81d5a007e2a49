#pragma once
// The offer of a newer version above the notice: title, optional notes, "Download" and a
// cross that dismisses this version.

#include "service/account_records.h"

#include <QWidget>

class QLabel;
class QPushButton;
class QToolButton;

namespace fw {
class ElidedLabel;
}

namespace fw {

class AppModel;

class UpdateBanner : public QWidget {
    Q_OBJECT
public:
    UpdateBanner(AppModel& model, const UpdateInfo& info, QWidget* parent = nullptr);

    void setInfo(const UpdateInfo& info);
    const UpdateInfo& info() const { return info_; }

    // The link "Download" opens: the offer's own http(s) link, else the newest build
    // under the service's base URL.
    static QString downloadLink(const UpdateInfo& info);

    QPushButton* downloadButton() const { return download_; }
    QToolButton* closeButton() const { return close_; }
    QString titleText() const;
    bool notesShown() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AppModel& model_;
    UpdateInfo info_;
    QLabel* title_;
    ElidedLabel* notes_;
    QPushButton* download_;
    QToolButton* close_;
};

}  // namespace fw
