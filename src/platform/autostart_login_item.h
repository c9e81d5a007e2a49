#pragma once
// Starting at login as an XDG autostart entry:
// $XDG_CONFIG_HOME/autostart/com.quorvex.ferrywell.desktop.desktop, whose Exec is the
// running executable's absolute path. The entry's presence is the registration.

#include "platform/desktop_services.h"

#include <filesystem>

namespace fw {

class AutostartLoginItem : public LoginItem {
public:
    // executable empty: the running program's own path.
    explicit AutostartLoginItem(std::filesystem::path executable = {});

    void setEnabled(bool enabled) override;  // throws AppError with the reason
    bool isEnabled() const override;

    std::filesystem::path entryPath() const;

    // The Exec value that runs the program: the path quoted per the Desktop Entry rules
    // (reserved characters inside double quotes, `"`, `` ` ``, `$` and `\` escaped, `%`
    // doubled), then escaped as a string value. None when the path cannot be written so
    // (a line break in it).
    static std::optional<QString> execValue(const std::filesystem::path& executable);

private:
    std::filesystem::path executable_;
};

}  // namespace fw
