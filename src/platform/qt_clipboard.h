#pragma once
// The general clipboard through Qt (QGuiApplication::clipboard), and the reading of file
// URLs from any clipboard contents.

#include "platform/desktop_services.h"

class QMimeData;

namespace fw {

// File URLs in a clipboard's contents, in their order: the file URLs of text/uri-list;
// when it holds none, the file URLs of GNOME's "x-special/gnome-copied-files" (its first
// line says copy or cut); else none.
std::vector<QUrl> fileURLsIn(const QMimeData* contents);

class QtClipboard : public Clipboard {
public:
    std::vector<QUrl> fileURLs() const override;
    void copyText(const QString& text) override;
};

}  // namespace fw
