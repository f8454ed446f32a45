// Draws the program's icon for the desktop's icon theme:
//   bq_icon_export DIR ID SIZE...
// writes DIR/scalable/apps/ID.svg and DIR/<SIZE>x<SIZE>/apps/ID.png for each size.

#include "Images.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QSvgGenerator>
#include <cstdio>

// Returns 2 for bad arguments and 1 for a file that cannot be written. Sizes are handled in order,
// so files written before a failure stay.
int main(int argc, char** argv) {
    if (argc < 4) {
        std::fputs("usage: bq_icon_export DIR ID SIZE...\n", stderr);
        return 2;
    }
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    const QString id = QString::fromLocal8Bit(argv[2]);
    auto fail = [](const QString& path) {
        std::fprintf(stderr, "bq_icon_export: cannot write %s\n", qPrintable(path));
        return 1;
    };

    const QString svgPath = dir.filePath(QStringLiteral("scalable/apps/%1.svg").arg(id));
    // The generator does not create folders, so the path has to exist before painting begins;
    // `mkpath` also succeeds when it already does.
    if (!QDir().mkpath(QFileInfo(svgPath).path()))
        return fail(svgPath);
    {
        QSvgGenerator svg;
        svg.setFileName(svgPath);
        svg.setSize(QSize(256, 256));
        svg.setViewBox(QRect(0, 0, 256, 256));
        svg.setTitle(QStringLiteral("Bramble Quill"));
        // Declared after `svg`, so it is destroyed first and ends the painting while the generator
        // still exists.
        QPainter p;
        if (!p.begin(&svg))
            return fail(svgPath);
        PaintProgramIcon(p, QRectF(0, 0, 256, 256));
    }

    for (int i = 3; i < argc; ++i) {
        // `toInt` gives 0 for text that is not a number, so "abc", "0" and "-5" all fail the one
        // test below.
        const int size = QByteArray(argv[i]).toInt();
        if (size <= 0) {
            std::fprintf(stderr, "bq_icon_export: %s is not a size\n", argv[i]);
            return 2;
        }
        const QString path = dir.filePath(QStringLiteral("%1x%1/apps/%2.png").arg(size).arg(id));
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds uninitialised pixels, which would show wherever the icon does not
        // paint.
        image.fill(Qt::transparent);
        {
            QPainter p(&image);
            PaintProgramIcon(p, QRectF(0, 0, size, size));
        }
        if (!QDir().mkpath(QFileInfo(path).path()) || !image.save(path, "PNG"))
            return fail(path);
    }
    return 0;
}
