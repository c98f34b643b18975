// Another application for the desktop input tests, run as its own process:
//   tavik_input_helper drag X Y W H TYPE...   a window that starts a drag offering TYPEs when
//                                             the left button is pressed and moved in it
//   tavik_input_helper window                 a normal window that goes full screen on "full"
//                                             and back on "normal" read from stdin
// It prints "ready" once its window is exposed and "dropped N" when a drag ends.
#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QRasterWindow>
#include <QSocketNotifier>

#include <cstdio>
#include <unistd.h>

namespace {

void say(const char* line)
{
    std::printf("%s\n", line);
    std::fflush(stdout);
}

class HelperWindow final : public QRasterWindow {
public:
    QStringList types;
    bool announced = false;
    QPoint pressedAt;
    bool pressed = false;
    bool dragging = false;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter(this).fillRect(QRect(QPoint(), size()), QColor(0, 160, 0));
        if (!announced) {
            announced = true;
            say("ready");
        }
    }
    void mousePressEvent(QMouseEvent* e) override
    {
        pressed = e->button() == Qt::LeftButton;
        pressedAt = e->position().toPoint();
    }
    void mouseReleaseEvent(QMouseEvent*) override { pressed = false; }
    void mouseMoveEvent(QMouseEvent* e) override
    {
        if (!pressed || dragging || types.isEmpty())
            return;
        if ((e->position().toPoint() - pressedAt).manhattanLength() < QApplication::startDragDistance())
            return;
        dragging = true;
        auto* drag = new QDrag(this);
        auto* data = new QMimeData;
        for (const QString& t : std::as_const(types))
            data->setData(t, t.toUtf8());
        drag->setMimeData(data);
        const Qt::DropAction action = drag->exec(Qt::CopyAction);
        std::printf("dropped %d\n", int(action));
        std::fflush(stdout);
        dragging = false;
        pressed = false;
    }
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    HelperWindow window;
    if (args.value(0) == u"drag" && args.size() >= 6) {
        window.setGeometry(args[1].toInt(), args[2].toInt(), args[3].toInt(), args[4].toInt());
        window.types = args.mid(5);
        window.setFlags(Qt::FramelessWindowHint);
    } else if (args.value(0) == u"window") {
        window.setGeometry(200, 200, 400, 300);
    } else {
        std::fprintf(stderr, "usage: tavik_input_helper drag X Y W H TYPE... | window\n");
        return 2;
    }
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buf[64];
        const ssize_t n = read(STDIN_FILENO, buf, sizeof buf - 1);
        if (n <= 0) {
            app.quit();
            return;
        }
        const QByteArray line = QByteArray(buf, int(n)).trimmed();
        if (line == "full")
            window.showFullScreen();
        else if (line == "normal")
            window.showNormal();
    });
    window.show();
    return app.exec();
}
