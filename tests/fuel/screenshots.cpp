// Saves a picture of the fuel dispenser window.
#include "fuel/fueldispenserform.h"

#include "screenshot.h"

#include <QApplication>
#include <QDir>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // Without an argument the picture goes to a folder "screenshots" under the working directory.
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("screenshots");
    QDir().mkpath(out);
    auto *form = new FuelDispenserForm;
    form->show();
    Screenshot::settle();
    Screenshot::save(form, out + QStringLiteral("/fuel-dispenser-form.png"));
    // Freed while app still lives, as widgets must not outlast it.
    delete form;
    return 0;
}
