// Saves pictures of the electronic journal form and the tax-group mapping form beside a fake printer.
#include "catalogue/taxmodel.h"
#include "database/baza.h"
#include "fakejournalprinter.h"
#include "fiscal/fiscalprinterklenform.h"
#include "fiscal/fiscalprintertaxform.h"
#include "scriptedprompt.h"

#include "screenshot.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QToolButton>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("screenshots");
    QDir().mkpath(out);
    // The style sheet comes from the program's Qt resources. If it isn't built in, the open fails
    // and the forms are drawn in the plain Qt look.
    QFile style(QStringLiteral(":/style/pos.qss"));
    if (style.open(QIODevice::ReadOnly))
        app.setStyleSheet(QString::fromUtf8(style.readAll()));

    QTemporaryDir folder;
    Baza::dbType = QStringLiteral("QSQLITE");
    Baza::dbName = QDir(folder.path()).filePath(QStringLiteral("kasa.db"));
    {
        // The prepared answer stands only inside this block, so it is there for a question asked
        // while connecting and gone before the forms are built.
        ScriptedPrompt prompt;
        prompt.answer(QStringLiteral("none"));
        if (!Baza::instance()->dbConnect())
            return 1;
    }
    QSqlQuery query;
    // The new database may already hold tax rows. Clearing them first frees the ids 1 to 3 for the
    // insert below.
    query.exec(QStringLiteral("DELETE FROM tax"));
    query.exec(QStringLiteral("INSERT INTO tax (id, name, percent, tax_group, version) VALUES "
                              "(1, 'PDV 21%', 21, 0, 1), (2, 'PDV 7%', 7, 1, 1), (3, 'Oslobodjeno', 0, 2, 1)"));

    FakeJournalPrinter printer;
    // The position in this list is the tax group. Groups 0, 1 and 2 have 21, 7 and 0 here, the
    // same as the three database rows.
    printer.taxRates = { 21, 7, 0 };
    printer.klenText = QStringLiteral("KLEN  2026-12-17 08:00:00 - 2026-12-18 08:00:00\n"
                                      "FISKALNI RACUN            0001\n"
                                      "Hljeb 500g       1 x 1,20  1,20 A\n"
                                      "Mlijeko 1l       2 x 0,95  1,90 B\n"
                                      "UKUPNO                   3,10\n"
                                      "GOTOVINA                 5,00\n"
                                      "POVRAT                   1,90\n");

    // The printer is declared before both forms, so it is destroyed after them.
    FiscalPrinterKlenForm journal;
    journal.connectPrinter(&printer);
    // The button is found by its object name. A renamed button gives null here and the click would
    // crash. The click runs its directly connected slots before it returns.
    journal.findChild<QToolButton *>(QStringLiteral("readKlen"))->click();
    journal.show();
    Screenshot::settle();
    Screenshot::save(&journal, QDir(out).filePath(QStringLiteral("elektronski-zurnal.png")));

    FiscalPrinterTaxForm taxes;
    taxes.connectPrinter(&printer);
    taxes.findChild<QToolButton *>(QStringLiteral("getTaxRates"))->click();
    // Rows count from 0, so this selects the second one.
    taxes.findChild<QTableView *>(QStringLiteral("dbTax"))->selectRow(1);
    taxes.show();
    Screenshot::settle();
    Screenshot::save(&taxes, QDir(out).filePath(QStringLiteral("poreske-grupe.png")));
    return 0;
}
