#pragma once
// The Send screen: the focused job in full, the items staged for sending, or the empty
// drop target; below them the other running transfers.

#include <QWidget>

namespace fw {

class AppModel;

class SendView : public QWidget {
    Q_OBJECT
public:
    explicit SendView(AppModel& model, QWidget* parent = nullptr);
    ~SendView() override;

private:
    AppModel& model_;
};

}  // namespace fw
