#pragma once
// The "My devices" screen: the drop zone that sends to the user's own devices, the jobs
// of that kind, and the inbox of transfers the user's other devices sent.

#include <QWidget>

namespace fw {

class AppModel;

class DevicesView : public QWidget {
    Q_OBJECT
public:
    explicit DevicesView(AppModel& model, QWidget* parent = nullptr);
    ~DevicesView() override;

private:
    AppModel& model_;
};

}  // namespace fw
