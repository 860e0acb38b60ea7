// The floor of the benchmark: the smallest Qt 6 Widgets program that shows a window of the
// main window's size. With --tick it also shows what any countdown shows, the least way Qt
// allows: a label whose text changes every second and a tray icon that changes its picture
// every half second (two frames), both driven by one 500 ms timer. With --text the window shows a
// line of Chinese text in the default face: the floor of any window with text, which starts
// fontconfig and lays out glyphs from a CJK face.
#include <QApplication>
#include <QLabel>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QTimer>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QLabel window;
    window.setWindowTitle(QStringLiteral("bare"));
    window.setFixedSize(282, 403);
    if (app.arguments().contains(QStringLiteral("--text")))
        window.setText(QStringLiteral("倒计时 00:00:00"));
    window.show();

    if (app.arguments().contains(QStringLiteral("--tick"))) {
        auto *tray = new QSystemTrayIcon(&app);
        QIcon frames[2];
        for (int i = 0; i < 2; ++i) {
            QPixmap picture(22, 22);
            picture.fill(i ? Qt::red : Qt::blue);
            frames[i] = QIcon(picture);
        }
        tray->setIcon(frames[0]);
        tray->show();
        auto *timer = new QTimer(&app);
        timer->setTimerType(Qt::PreciseTimer);
        int halfSeconds = 0;
        QObject::connect(timer, &QTimer::timeout, &app, [&window, tray, frames, &halfSeconds] {
            ++halfSeconds;
            tray->setIcon(frames[halfSeconds % 2]);
            if (halfSeconds % 2 == 0)
                window.setText(QString::number(halfSeconds / 2));
        });
        timer->start(500);
    }
    return app.exec();
}
