#pragma once
// "About Ferrywell": the app icon, the name, the version and two credit lines, the second
// naming the host of the service this build talks to.

#include <QDialog>
#include <QIcon>
#include <QString>
#include <QStringList>

namespace fw {

class AboutPanel : public QDialog {
    Q_OBJECT
public:
    explicit AboutPanel(QWidget* parent = nullptr);

    // The lines under the icon, top to bottom.
    static QStringList lines(const QString& version, const QString& serviceHost);
    QStringList shownLines() const { return lines_; }

private:
    QStringList lines_;
};

// The application's icon (the theme's, else our own).
QIcon applicationIcon();

}  // namespace fw
