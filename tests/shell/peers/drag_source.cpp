// Another program's window that files are dragged from, as from a file manager: a plain
// top-level window whose press-and-move starts a drag of the given files (XDND between
// two X clients, the source holding the pointer meanwhile).
// Usage: ferrywell-test-drag-source X Y FILE...
// Prints "ready" once its window is on the screen, then "dropped ACTION" after each drag
// (ACTION: copy, move, link or ignore).

#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>
#include <QWidget>
#include <QWindow>

#include <cstdio>

namespace {

class DragSource : public QWidget {
public:
    explicit DragSource(QList<QUrl> files) : files_(std::move(files)) {
        setWindowTitle(QStringLiteral("Ferrywell test drag source"));
        resize(240, 200);
    }

protected:
    void mousePressEvent(QMouseEvent* event) override { pressedAt_ = event->position().toPoint(); }
    void mouseMoveEvent(QMouseEvent* event) override {
        if (!(event->buttons() & Qt::LeftButton) || dragging_) return;
        if ((event->position().toPoint() - pressedAt_).manhattanLength() < QApplication::startDragDistance()) return;
        dragging_ = true;
        auto* drag = new QDrag(this);
        auto* data = new QMimeData;
        data->setUrls(files_);
        drag->setMimeData(data);
        const Qt::DropAction action = drag->exec(Qt::CopyAction);
        const char* name = action == Qt::CopyAction ? "copy"
                           : action == Qt::MoveAction ? "move"
                           : action == Qt::LinkAction ? "link"
                                                      : "ignore";
        std::printf("dropped %s\n", name);
        std::fflush(stdout);
        dragging_ = false;
    }

private:
    QList<QUrl> files_;
    QPoint pressedAt_;
    bool dragging_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4) return 2;
    QList<QUrl> files;
    for (qsizetype i = 3; i < args.size(); ++i) files.push_back(QUrl::fromLocalFile(args[i]));
    DragSource source(files);
    source.move(args[1].toInt(), args[2].toInt());
    source.show();
    while (!source.windowHandle() || !source.windowHandle()->isExposed()) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}
