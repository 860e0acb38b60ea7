// An empty window of the main window's size: what any Qt 6 Widgets program costs at least.
#include <QApplication>
#include <QWidget>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("bare"));
    window.setFixedSize(282, 403);
    window.show();
    return app.exec();
}
