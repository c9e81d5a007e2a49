/*
 * Ties a toggle and a stored setting together in both directions, with the toggle as context of
 * both connections so that they end with it.
 */
#include "screens/bound_setting.h"

#include "platform/settings.h"

#include <QAbstractButton>
#include <QSignalBlocker>

namespace fw {

void bindToggle(QAbstractButton* toggle, Settings& settings, const QString& key,
                std::function<void(bool)> onUserChange) {
    toggle->setCheckable(true);
    // Set before the connections exist, so showing the stored value writes nothing back.
    toggle->setChecked(settings.boolValue(key));
    QObject::connect(toggle, &QAbstractButton::toggled, toggle,
                     [&settings, key, onUserChange = std::move(onUserChange)](bool on) {
                         settings.setValue(key, on);
                         if (onUserChange) onUserChange(on);
                     });
    QObject::connect(&settings, &Settings::changed, toggle, [toggle, &settings, key](const QString& changed) {
        if (changed != key) return;
        const bool stored = settings.boolValue(key);
        if (toggle->isChecked() == stored) return;
        // Blocks toggled, which would otherwise write the setting again and run onUserChange.
        const QSignalBlocker quiet(toggle);
        toggle->setChecked(stored);
    });
}

}  // namespace fw
