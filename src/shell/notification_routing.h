#pragma once
// What a tap on one of our notifications, or its "Download" button, does.

#include "platform/desktop_services.h"

namespace fw {

class AppModel;

// "Download" with a transfer id downloads that inbox item without bringing up a window;
// any other answer with an id opens the My devices tab; without an id the main window
// comes forward with its tab left as it was. A notification the user only closed does
// nothing: it asked for nothing.
void handleNotificationResponse(AppModel& model, const NotificationResponse& response);

}  // namespace fw
