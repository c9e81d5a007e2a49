#pragma once
// The About tab of Settings: the application's icon, name, version, tagline and maker, and
// links to the site, its terms and its privacy policy.

#include <QWidget>

class QAbstractButton;

namespace fw {

class AppModel;

class AboutSettings : public QWidget {
    Q_OBJECT
public:
    explicit AboutSettings(AppModel& model, QWidget* parent = nullptr);

    QStringList texts() const;
    QAbstractButton* link(const QString& title) const;

private:
    AppModel& model_;
};

}  // namespace fw
