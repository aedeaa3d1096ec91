/*
 * Checks that PosCore turns down previews, prints and table windows when the process has only a
 * QCoreApplication. The one test stores a numbered invoice, so a missing number cannot be the
 * reason for the refusal, and then counts the log lines. The shared lists are reset at the end.
 */
#include "../documents/documentlists.h"
#include "core/serviceowner.h"
#include "documents/cardmodel.h"
#include "documents/deliverytypemodel.h"
#include "fiscal/fiscalclosuremodel.h"
#include "fiscal/fiscalprinter.h"
#include "logcapture.h"
#include "sale/poscore.h"
#include "users/shift.h"
#include "users/usermodel.h"

#include <QCoreApplication>
#include <QTest>

// Without a graphical application (--no-gui) previews and table windows are refused with a log line.
class TestReportPrintingNoGui : public QObject
{
    Q_OBJECT

private slots:
    void refused()
    {
        TestDatabase database(QStringLiteral("QSQLITE"));
        QVERIFY(database.open());
        QVERIFY(TestDatabase::exec(QStringLiteral("INSERT INTO document (id, type, number, code, issue_date, status) "
                                                  "VALUES (6, 'invoice', 5, 'R-5', '2026-03-15 10:00:00', 'ok')")));
        {
            // The inner block destroys the engine before the lists it works with are reset.
            PosCore engine;
            LogCapture log;
            engine.printDocumentId(6);
            engine.printDocumentId(6, false);
            engine.taxView();
            engine.paymentView();
            engine.unfinishedDocumentView();
            // Both calls count, since a direct print is refused like a preview.
            QCOMPARE(log.count(QStringLiteral("Izvjestaj se ne moze prikazati bez grafickog okruzenja")), 2);
            QCOMPARE(log.count(QStringLiteral("Tabela se ne moze prikazati bez grafickog okruzenja")), 3);
            // The refusal comes before the template is written to disk.
            QVERIFY(!QFile::exists(QStringLiteral("data/report/invoice.lrxml")));
        }
        resetCatalogue();
        resetDocumentLists();
        ServiceOwner::resetTables();
    }
};

QTEST_GUILESS_MAIN(TestReportPrintingNoGui)
#include "tst_reportprintingnogui.moc"
