// Saves pictures of the sales per shift window and the item card.
#include "backoffice.h"
#include "fakefiscalprinter.h"
#include "screens/itemhistoryform.h"
#include "screens/salesforshiftform.h"
#include "screenshot.h"

#include <QApplication>
#include <QDateTimeEdit>
#include <QDir>
#include <QTabWidget>
#include <QToolButton>

using Screenshot::save;
using Screenshot::settle;

// Works as a command-line program without assertions: the exit code is 1 when the database can't
// be opened or filled, otherwise 0 with three PNG files written.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // The first argument names the output folder; without one, "screenshots" is made under the
    // working directory.
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("screenshots");
    QDir().mkpath(out);

    TestDatabase database(QStringLiteral("QSQLITE"));
    if (!database.open() || !storeSales()) {
        std::fprintf(stderr, "the database did not open\n");
        return 1;
    }
    FakeFiscalPrinter printer;
    ObjectModel::instance()->registerObject(QStringLiteral("/fp"), &printer);

    auto *sales = new SalesForShiftForm(1);
    sales->show();
    settle();
    save(sales, out + QStringLiteral("/salesforshiftform.png"));
    // Index 1 is the second tab, and settling again lets it draw before the next picture.
    sales->findChild<QTabWidget *>(QStringLiteral("tabWidget_2"))->setCurrentIndex(1);
    settle();
    save(sales, out + QStringLiteral("/salesforshiftform-items.png"));

    auto *history = new ItemHistoryForm(1);
    // The dates go in before the click, so that the history covers 10 to 13 March 2026.
    history->findChild<QDateTimeEdit *>(QStringLiteral("dtStart"))->setDate(QDate(2026, 3, 10));
    history->findChild<QDateTimeEdit *>(QStringLiteral("dtEnd"))->setDate(QDate(2026, 3, 13));
    history->findChild<QToolButton *>(QStringLiteral("showHistory"))->click();
    history->show();
    settle();
    save(history, out + QStringLiteral("/itemhistoryform.png"));

    // Both windows go while the application, printer and database still exist; those are locals,
    // destroyed after the return.
    delete history;
    delete sales;
    return 0;
}
