#pragma once
// The Settings window's content: the General, Account and About tabs, 520 px wide.

#include <QWidget>

namespace fw {

class AppModel;

class SettingsView : public QWidget {
    Q_OBJECT
public:
    explicit SettingsView(AppModel& model, QWidget* parent = nullptr);
    ~SettingsView() override;

private:
    AppModel& model_;
};

}  // namespace fw
