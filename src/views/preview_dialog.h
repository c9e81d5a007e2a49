#pragma once
// The preview of a saved file (the main window shows it while the model's previewURL
// holds one): an image or the start of a text file as it is, anything else its icon, name
// and size; with "Open", which reveals a received file that could run instead of running
// it. Closing it sets previewURL back to none when it still names this file.

#include <QDialog>
#include <QUrl>

class QPushButton;

namespace fw {

class AppModel;

class PreviewDialog : public QDialog {
    Q_OBJECT
public:
    PreviewDialog(AppModel& model, const QUrl& url, QWidget* parent = nullptr);

    const QUrl& url() const { return url_; }
    enum class Kind { image, text, other };
    Kind kind() const { return kind_; }
    QPushButton* openButton() const { return open_; }

    // How many bytes of a text file are shown.
    static constexpr qint64 kTextLimit = 256 * 1024;

protected:
    void done(int result) override;

private:
    AppModel& model_;
    QUrl url_;
    Kind kind_ = Kind::other;
    QPushButton* open_;
};

}  // namespace fw
