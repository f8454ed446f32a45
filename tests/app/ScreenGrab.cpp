// Saves the screen of $DISPLAY to a PNG file, for the end-to-end test's screenshots:
//   bq_screengrab FILE.png                 the whole screen
//   bq_screengrab FILE.png WINDOW          one window, by its X window id
//   bq_screengrab FILE.png X Y WIDTH HEIGHT a part of the screen
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <cstdio>

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc != 2 && argc != 3 && argc != 6) {
        std::fprintf(stderr, "usage: bq_screengrab FILE.png [WINDOW | X Y WIDTH HEIGHT]\n");
        return 2;
    }
    QScreen* screen = QGuiApplication::primaryScreen();
    QPixmap shot;
    if (argc == 3)
        shot = screen->grabWindow(WId(QByteArray(argv[2]).toULongLong()));
    else if (argc == 6)
        shot = screen->grabWindow(0, atoi(argv[2]), atoi(argv[3]), atoi(argv[4]), atoi(argv[5]));
    else
        shot = screen->grabWindow(0);
    return !shot.isNull() && shot.save(QString::fromLocal8Bit(argv[1]), "PNG") ? 0 : 1;
}
