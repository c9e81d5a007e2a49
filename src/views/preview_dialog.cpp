/*
 * Builds the whole preview in the constructor by trying an image, then text, then a plain
 * description with icon and name. kind_ starts as other and changes only once an image has been
 * decoded or a text file opened, so a failed attempt falls through to the next one. Closing runs
 * through done, which also updates the model; the model is held by reference and must outlive the
 * dialog.
 */
#include "views/preview_dialog.h"

#include "model/app_model.h"
#include "platform/file_opener.h"
#include "views/file_icon.h"
#include "views/formatters.h"
#include "views/style/view_style.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QMimeDatabase>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStringDecoder>
#include <QVBoxLayout>

namespace fw {

namespace {

bool isText(const QMimeType& type) { return type.inherits(QStringLiteral("text/plain")); }

}  // namespace

PreviewDialog::PreviewDialog(AppModel& model, const QUrl& url, QWidget* parent)
    : QDialog(parent), model_(model), url_(url) {
    const QString path = url.toLocalFile();
    const QFileInfo info(path);
    setWindowTitle(info.fileName().isEmpty() ? path : info.fileName());
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);

    const QMimeType type = QMimeDatabase().mimeTypeForFile(info);
    QImageReader reader(path);
    // Applies the orientation stored in the image, so the size compared below is the one shown: a
    // 4000 × 3000 photo stored with a quarter turn is read as 3000 × 4000 and scaled to 420 × 560.
    reader.setAutoTransform(true);
    if (info.isFile() && reader.canRead()) {
        QImage image = reader.read();
        // canRead does not decode the whole image, so a damaged file can pass it and still give a
        // null image here; kind_ then stays other.
        if (!image.isNull()) {
            kind_ = Kind::image;
            const QSize room(760, 560);
            auto* picture = new QLabel(this);
            // boundedTo leaves the size unchanged only when both sides fit, so small images are
            // never enlarged.
            QPixmap pixmap = QPixmap::fromImage(image.size().boundedTo(room) == image.size()
                                                    ? image
                                                    : image.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation));
            picture->setPixmap(pixmap);
            picture->setAlignment(Qt::AlignCenter);
            column->addWidget(picture, 1);
        }
    }
    if (kind_ == Kind::other && info.isFile() && isText(type)) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) {
            kind_ = Kind::text;
            // The limit may cut a multi-byte character in two; the decoder keeps the incomplete
            // bytes in its state instead of adding a replacement character.
            auto decode = QStringDecoder(QStringDecoder::Utf8);
            QString text = decode(file.read(kTextLimit));
            if (file.size() > kTextLimit) text += QStringLiteral("\n…");
            auto* view = new QPlainTextEdit(this);
            view->setReadOnly(true);
            view->setPlainText(text);
            view->setFont(monospacedFont(styleFont(TextStyle::body)));
            view->setMinimumSize(560, 400);
            column->addWidget(view, 1);
        }
    }
    if (kind_ == Kind::other) {
        auto* icon = new FileIcon(path, 128, this);
        column->addWidget(icon, 0, Qt::AlignHCenter);
        auto* name = makeLabel(info.fileName(), TextStyle::title3, this);
        name->setFont(styleFont(TextStyle::title3, QFont::DemiBold));
        name->setAlignment(Qt::AlignCenter);
        name->setWordWrap(true);
        column->addWidget(name);
        const QString detail = info.isDir() ? QStringLiteral("Folder")
                                            : type.comment() + QStringLiteral(" · ") + formatByteCount(info.size());
        auto* size = makeLabel(detail, TextStyle::callout, this);
        size->setAlignment(Qt::AlignCenter);
        setSecondary(size);
        column->addWidget(size);
        setMinimumWidth(360);
    }

    auto* buttons = new QDialogButtonBox(this);
    // An action role neither accepts nor rejects the dialog, so the preview stays up after Open.
    open_ = buttons->addButton(QStringLiteral("Open"), QDialogButtonBox::ActionRole);
    QPushButton* close = buttons->addButton(QDialogButtonBox::Close);
    close->setDefault(true);
    connect(open_, &QPushButton::clicked, this, [this] { openReceivedItem(url_.toLocalFile().toStdString()); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    column->addWidget(buttons);
}

// Both accept and reject end here, so the model is updated however the dialog is closed, and
// before finished is emitted.
void PreviewDialog::done(int result) {
    // Closing the preview clears the model's preview, unless another file took its place.
    if (model_.previewURL() == url_) model_.setPreviewURL(std::nullopt);
    QDialog::done(result);
}

}  // namespace fw
