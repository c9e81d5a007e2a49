// Placeholder bodies, replaced when the Linux layers are built.
#include "platform/desktop_services.h"
#include "platform/qr_image.h"
#include "platform/settings.h"


namespace fw {

std::optional<QImage> qrImage(const QString&, double) { return std::nullopt; }
Platform Platform::desktop() { return Platform{std::make_shared<Settings>(), {}, {}, {}, {}, {}, {}, {}, {}, {}}; }

}  // namespace fw

#include "platform/file_opener.h"
namespace fw {
void revealInFileManager(const std::filesystem::path&) {}
bool openReceivedItem(const std::filesystem::path&) { return false; }
bool couldRun(const std::filesystem::path&) { return false; }
}  // namespace fw
