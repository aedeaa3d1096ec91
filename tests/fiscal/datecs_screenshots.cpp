// Saves a picture of the Datecs diagnostic widget after a test command and its reply.
#include "datecsframes.h"
#include "fiscal/drivers/datecs.h"
#include "fiscal/drivers/datecsw.h"
#include "screenshot.h"

#include <QApplication>
#include <QDir>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("screenshots");
    QDir().mkpath(out);
    Datecs fp;
    DatecsW w;
    w.DodijeliDatecs(&fp);
    fp.test();
    fp.rollCall();
    fp.read(DatecsFrames::reply(0x20, 0x50));
    w.show();
    Screenshot::settle();
    Screenshot::save(&w, QDir(out).filePath(QStringLiteral("datecs.png")));
    return 0;
}
