// Placeholder bodies, replaced when the Linux layers are built.
#include "platform/desktop_services.h"
#include "platform/qr_image.h"
#include "platform/settings.h"

#include <QSettings>

namespace fw {

struct Settings::Impl {
    QSettings store;
    explicit Impl(const QString& path) : store(path, QSettings::IniFormat) {}
};
Settings::Settings(const QString& iniPath, QObject* parent) : QObject(parent), impl_(new Impl(iniPath)) {}
Settings::~Settings() { delete impl_; }
void Settings::registerDefaults() {}
QVariant Settings::value(const QString& key) const { return impl_->store.value(key); }
bool Settings::contains(const QString& key) const { return impl_->store.contains(key); }
bool Settings::boolValue(const QString& key) const { return value(key).toBool(); }
int64_t Settings::intValue(const QString& key) const { return value(key).toLongLong(); }
QString Settings::stringValue(const QString& key) const { return value(key).toString(); }
std::optional<QStringList> Settings::stringList(const QString&) const { return std::nullopt; }
std::optional<QByteArray> Settings::data(const QString&) const { return std::nullopt; }
void Settings::setValue(const QString& key, const QVariant& v) { impl_->store.setValue(key, v); emit changed(key); }
void Settings::setStringList(const QString& key, const QStringList&) { emit changed(key); }
void Settings::setData(const QString& key, const QByteArray&) { emit changed(key); }
void Settings::remove(const QString& key) { impl_->store.remove(key); emit changed(key); }
std::filesystem::path Settings::downloadFolder() const { return "/tmp"; }
std::filesystem::path Settings::defaultTempRoot() const { return "/tmp"; }
std::filesystem::path Settings::tempRoot() const { return "/tmp"; }
std::filesystem::path Settings::appSupportFolder() const { return "/tmp"; }
void applyTheme(const std::optional<QString>&) {}
std::optional<QImage> qrImage(const QString&, double) { return std::nullopt; }
Platform Platform::desktop() { return Platform{std::make_shared<Settings>(), {}, {}, {}, {}, {}, {}, {}, {}, {}}; }

}  // namespace fw

#include "platform/file_opener.h"
namespace fw {
void revealInFileManager(const std::filesystem::path&) {}
bool openReceivedItem(const std::filesystem::path&) { return false; }
bool couldRun(const std::filesystem::path&) { return false; }
}  // namespace fw
