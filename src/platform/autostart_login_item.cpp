/*
 * Switches starting at login on and off by writing or deleting one desktop entry file, and reads
 * that file back to tell whether it is on. The answer is not cached, so a change made to the file
 * from outside is seen at the next query. Switching on turns the executable's path into an Exec
 * value before anything on disk is touched. A failed switch ends in an AppError, while a file that
 * cannot be opened just counts as off.
 */
#include "platform/autostart_login_item.h"

#include "service/errors.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>

#include <system_error>

namespace fw {

namespace {

constexpr const char* entryName = "com.quorvex.ferrywell.desktop.desktop";

QString fromPath(const std::filesystem::path& path) { return QFile::decodeName(QByteArray::fromStdString(path.native())); }

std::filesystem::path toPath(const QString& text) { return std::filesystem::path(QFile::encodeName(text).toStdString()); }

// "permission denied" becomes "Permission denied."; an empty reason comes out as a lone full stop.
QString sentence(QString text) {
    if (!text.isEmpty()) text[0] = text[0].toUpper();
    if (!text.endsWith(u'.')) text += u'.';
    return text;
}

[[noreturn]] void fail(const char* what, const QString& reason) {
    throw AppError(QStringLiteral("Ferrywell could not %1 the programs started at login: %2")
                       .arg(QString::fromLatin1(what), sentence(reason)));
}

// The line "Key=value" of the [Desktop Entry] group, if present.
std::optional<QString> entryValue(const QByteArray& contents, const QByteArray& key) {
    bool inMainGroup = false;
    for (const QByteArray& raw : contents.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.startsWith('[')) {
            // Another group's header ends the main group, so a Hidden key further down under an
            // action does not count.
            inMainGroup = line == "[Desktop Entry]";
            continue;
        }
        if (!inMainGroup) continue;
        const qsizetype eq = line.indexOf('=');
        if (eq < 0 || line.left(eq).trimmed() != key) continue;
        return QString::fromUtf8(line.mid(eq + 1).trimmed());
    }
    return std::nullopt;
}

}  // namespace

AutostartLoginItem::AutostartLoginItem(std::filesystem::path executable) : executable_(std::move(executable)) {
    // Asks Qt for the path, so the application object must exist before an instance is made
    // without one.
    if (executable_.empty()) executable_ = toPath(QCoreApplication::applicationFilePath());
}

std::filesystem::path AutostartLoginItem::entryPath() const {
    QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (config.isEmpty()) config = QDir::homePath() + QStringLiteral("/.config");
    return toPath(config) / "autostart" / entryName;
}

// Escapes in two layers whose order matters: quoting for the argument, then doubling for the
// string. The path /opt/a $b becomes "/opt/a \$b" and then "/opt/a \\$b"; a backslash in the path
// ends up as four.
std::optional<QString> AutostartLoginItem::execValue(const std::filesystem::path& executable) {
    const QString path = fromPath(executable);
    // A line break would end the Exec line early and leave the rest of the path as a line of its
    // own.
    if (path.contains(u'\n') || path.contains(u'\r')) return std::nullopt;
    static const QString reserved = QStringLiteral(" \t\"'\\><~|&;$*?#()`");
    bool needsQuotes = false;
    for (const QChar c : path) needsQuotes = needsQuotes || reserved.contains(c);
    // Field codes start with %, in or out of quotes.
    QString argument;
    for (const QChar c : path) {
        if (c == u'%')
            argument += QLatin1String("%%");
        else if (needsQuotes && (c == u'"' || c == u'`' || c == u'$' || c == u'\\')) {
            argument += u'\\';
            argument += c;
        }
        else
            argument += c;
    }
    if (needsQuotes) argument = u'"' + argument + u'"';
    // The value is a string first: each backslash is written doubled.
    argument.replace(u'\\', QLatin1String("\\\\"));
    return argument;
}

void AutostartLoginItem::setEnabled(bool enabled) {
    const std::filesystem::path entry = entryPath();
    if (!enabled) {
        std::error_code error;
        // Removing a file that is not there sets no error, so switching off twice is fine.
        std::filesystem::remove(entry, error);
        if (error) fail("remove itself from", QString::fromStdString(error.message()));
        return;
    }
    // A relative path would depend on the working directory at login. An empty path, when none
    // could be found, stops here too.
    if (!executable_.is_absolute()) fail("add itself to", QStringLiteral("its own program file was not found"));
    const std::optional<QString> exec = execValue(executable_);
    if (!exec) fail("add itself to", QStringLiteral("the program's path holds a line break"));

    std::error_code error;
    // QSaveFile does not create missing directories; one that already exists is no error here.
    std::filesystem::create_directories(entry.parent_path(), error);
    if (error) fail("add itself to", QString::fromStdString(error.message()));

    QString text = QStringLiteral(
        "[Desktop Entry]\n"
        "Type=Application\n"
        "Name=Ferrywell\n"
        "Icon=com.quorvex.ferrywell.desktop\n"
        "Exec=%1\n"
        "Terminal=false\n"
        "X-GNOME-Autostart-enabled=true\n").arg(*exec);
    // The text goes to a temporary file that replaces the entry only on commit, so a failed write
    // leaves the old entry whole. The replacement also drops a Hidden=true set earlier, which
    // would keep the entry off.
    QSaveFile file(fromPath(entry));
    // QSaveFile keeps a short text in its buffer and commits it even when the final
    // flush fails (a full disk), so the flush is checked first.
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.flush() || !file.commit())
        fail("add itself to", file.errorString());
}

bool AutostartLoginItem::isEnabled() const {
    QFile file(fromPath(entryPath()));
    if (!file.open(QIODevice::ReadOnly)) return false;
    // Reads at most 1 MiB (1 << 20 bytes), however large the file is.
    const QByteArray contents = file.read(1 << 20);
    if (!contents.contains("[Desktop Entry]")) return false;
    // A user who switched the entry off in the desktop's own settings keeps the file.
    if (entryValue(contents, "Hidden") == QStringLiteral("true")) return false;
    // A missing key gives no value, which differs from "false", so an entry without it counts as
    // on.
    if (entryValue(contents, "X-GNOME-Autostart-enabled") == QStringLiteral("false")) return false;
    return true;
}

}  // namespace fw
