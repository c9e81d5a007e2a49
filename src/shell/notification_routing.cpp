/*
 * Turns the answer to a notification into calls on the model. A download takes its own branch and
 * returns; every other answer except a dismissal brings up the main window.
 */
#include "shell/notification_routing.h"

#include "model/app_model.h"

namespace fw {

void handleNotificationResponse(AppModel& model, const NotificationResponse& response) {
    using Action = NotificationResponse::Action;
    if (response.action == Action::dismissed) return;
    const bool hasID = response.transferID.has_value();
    if (response.action == Action::download) {
        if (hasID) model.downloadInboxItem(*response.transferID);
        else model.showMainWindow(std::nullopt);
        return;
    }
    model.showMainWindow(hasID ? std::optional<AppTab>(AppTab::devices) : std::nullopt);
}

}  // namespace fw
