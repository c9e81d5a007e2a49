#pragma once
// Opens web links in the user's browser (QDesktopServices). Only http and https links
// with a host are opened; any other scheme (file:, a launcher, our own) is refused, since
// the desktop would run or open it.

#include "platform/desktop_services.h"

namespace fw {

// True for an http or https URL with a host.
bool isWebLink(const QString& url);

class DesktopUrlOpener : public UrlOpener {
public:
    bool open(const QString& url) override;
};

}  // namespace fw
