// The start-up benchmark's peer: the smallest Qt Widgets program that shows a window of
// the main window's default size. It links Qt Widgets and nothing of ours, so the gap
// between its start and Ferrywell's is what Ferrywell adds.

#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.resize(860, 620);  // MainWindow's default size
    window.setWindowTitle(QStringLiteral("Minimal"));
    window.show();
    return QApplication::exec();
}
