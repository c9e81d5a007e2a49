/*
 * Reads file URLs from the clipboard and puts text on it. fileURLs() hands the clipboard's
 * contents to fileURLsIn(), which tries the standard URI list first and the GNOME list only when
 * that yields no local file; one line parser serves both formats. Without a clipboard, reading
 * gives an empty list and copying does nothing.
 */
#include "platform/qt_clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace fw {

namespace {

constexpr const char* uriListType = "text/uri-list";
constexpr const char* gnomeCopiedFilesType = "x-special/gnome-copied-files";

// The URL lines of a list: comments and blank lines skipped, CR LF or LF endings.
std::vector<QUrl> fileURLLines(const QByteArray& bytes, bool skipFirstLine) {
    std::vector<QUrl> urls;
    bool first = true;
    for (QByteArray line : bytes.split('\n')) {
        line = line.trimmed();
        if (skipFirstLine && first) {
            first = false;
            continue;
        }
        first = false;
        if (line.isEmpty() || line.startsWith('#')) continue;
        const QUrl url = QUrl::fromEncoded(line, QUrl::StrictMode);
        if (url.isValid() && url.isLocalFile()) urls.push_back(url);
    }
    return urls;
}

}  // namespace

std::vector<QUrl> fileURLsIn(const QMimeData* contents) {
    if (!contents) return {};
    if (contents->hasFormat(QString::fromLatin1(uriListType))) {
        std::vector<QUrl> urls = fileURLLines(contents->data(QString::fromLatin1(uriListType)), false);
        if (!urls.empty()) return urls;
    }
    if (contents->hasFormat(QString::fromLatin1(gnomeCopiedFilesType))) {
        const QByteArray list = contents->data(QString::fromLatin1(gnomeCopiedFilesType));
        // Without a line break indexOf gives -1 and the verb is empty. A lone "copy" is then
        // parsed as a URL and dropped, as it has no file scheme.
        const QByteArray verb = list.left(list.indexOf('\n')).trimmed();
        // The first line is the verb; a list without one is read from its first line.
        const bool hasVerb = verb == "copy" || verb == "cut";
        return fileURLLines(list, hasVerb);
    }
    return {};
}

std::vector<QUrl> QtClipboard::fileURLs() const {
    QClipboard* clipboard = QGuiApplication::clipboard();
    return clipboard ? fileURLsIn(clipboard->mimeData(QClipboard::Clipboard)) : std::vector<QUrl>{};
}

void QtClipboard::copyText(const QString& text) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard) return;
    clipboard->clear(QClipboard::Clipboard);
    clipboard->setText(text, QClipboard::Clipboard);
}

}  // namespace fw
