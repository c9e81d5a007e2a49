#pragma once
// The History screen: the transfers sent from this computer ("This Mac") or the ones the
// account holds ("Account"), with their actions.

#include <QWidget>

namespace fw {

class AppModel;

class HistoryView : public QWidget {
    Q_OBJECT
public:
    explicit HistoryView(AppModel& model, QWidget* parent = nullptr);
    ~HistoryView() override;

private:
    AppModel& model_;
};

}  // namespace fw
