// Renders the program icon as the window draws it, at the sizes of the hicolor theme or into
// one Windows icon file:
//   render-icon <output folder> <icon name> <size>...
//     writes <output folder>/<size>x<size>/apps/<icon name>.png for each size
//   render-icon --ico <file> <size>...
//     writes one .ico holding every size
#include "Artwork.h"
#include "IcoFile.h"

#include <QDir>
#include <QGuiApplication>
#include <QPixmap>

#include <cstdio>

int main(int argc, char *argv[])
{
    // Painting needs no display; run the same under a desktop, in CI and in a package build.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = QGuiApplication::arguments();
    if (args.size() < 4) {
        std::fputs("usage: render-icon <output folder> <icon name> <size>...\n"
                   "       render-icon --ico <file> <size>...\n",
                   stderr);
        return 2;
    }
    const bool ico = args.at(1) == u"--ico";
    QList<QImage> images;
    for (qsizetype i = 3; i < args.size(); ++i) {
        bool ok = false;
        const int size = args.at(i).toInt(&ok);
        if (!ok || size <= 0 || size > (ico ? 256 : 1024)) {
            std::fprintf(stderr, "render-icon: not a size: %s\n", qPrintable(args.at(i)));
            return 2;
        }
        if (ico) {
            images.append(veltrano::artwork::programIcon(size).toImage());
            continue;
        }
        const QString folder = QStringLiteral("%1/%2x%2/apps").arg(args.at(1)).arg(size);
        const QString file = folder + u'/' + args.at(2) + u".png";
        if (!QDir().mkpath(folder) || !veltrano::artwork::programIcon(size).save(file, "PNG")) {
            std::fprintf(stderr, "render-icon: cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    if (ico && !veltrano::tools::WriteIcoFile(args.at(2), images)) {
        std::fprintf(stderr, "render-icon: cannot write %s\n", qPrintable(args.at(2)));
        return 1;
    }
    return 0;
}
