// Saves a picture of the sales screen's open-documents page: two unfinished sales, the first one chosen, on the
// point-of-sale scenario of a file database.
#include "documents/opendocumentmodel.h"
#include "fiscal/fiscalprinter.h"
#include "sale/poscore.h"
#include "screens/retail.h"

#include "retailscenario.h"
#include "screenshot.h"
#include "testdatabase.h"

#include <QApplication>
#include <QDir>
#include <QTableView>

using Screenshot::save;
using Screenshot::settle;

using retailscenario::sell;

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("screenshots");
    QDir().mkpath(out);

    TestDatabase database(QStringLiteral("QSQLITE"));
    if (!database.open())
        return 1;

    PosCore engine;
    // The scenario is loaded into the engine before the screen is built.
    retailscenario::load(engine);

    auto *screen = new Retail;
    screen->resize(800, 720);
    sell(engine.document(), 1, 2);
    engine.document()->setDescription(QStringLiteral("Sto 4"));
    // From here on the current sale may be another object, so engine.document() is asked again
    // below and not kept in a variable.
    screen->on_insert_clicked();
    sell(engine.document(), 3, 1);
    engine.document()->setDescription(QStringLiteral("Dostava"));
    // No further insert follows the second sale, so it is saved explicitly.
    screen->saveDocument();
    screen->show();
    screen->on_tab0to1_clicked();
    // If the table is not found, the picture is still saved, only without a chosen row.
    if (auto *table = screen->findChild<QTableView *>(QStringLiteral("documentTable")))
        table->selectRow(0);
    settle();
    save(screen, out + QStringLiteral("/retail-open.png"));
    // The screen goes before the engine and the database, which live until main returns.
    delete screen;
    return 0;
}
