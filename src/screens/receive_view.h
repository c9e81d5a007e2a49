#pragma once
// The Receive screen: a code or link field, "Find", and the transfer it found.

#include <QWidget>

namespace fw {

class AppModel;

class ReceiveView : public QWidget {
    Q_OBJECT
public:
    explicit ReceiveView(AppModel& model, QWidget* parent = nullptr);
    ~ReceiveView() override;

private:
    AppModel& model_;
};

}  // namespace fw
