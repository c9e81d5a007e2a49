#pragma once
// Controls bound to a user setting: the control shows the stored value (or its registered
// default), writes the setting the moment the user changes it, and follows the setting
// when anything else writes it. A value that comes from the setting is shown without
// running the user's change handler.

#include <QString>

#include <functional>

class QAbstractButton;

namespace fw {

class Settings;

// onUserChange runs after the setting was written, with the new value.
void bindToggle(QAbstractButton* toggle, Settings& settings, const QString& key,
                std::function<void(bool)> onUserChange = {});

}  // namespace fw
