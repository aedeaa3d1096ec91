/*
 * Saves sales over a MariaDB connection that runs through a proxy able to cut a commit, and checks
 * that a second save leaves the same rows whether or not the cut commit took effect. The data rows
 * give the place of the cut, and the test works out from it what the first save must answer. The
 * connection under test is the one Baza keeps for the thread, so it is first led to the proxy and
 * reopened. Only then are documents built, saved twice at each step and compared with the tables
 * through plain counting queries.
 */
#include "commitdropproxy.h"
#include "documentlines.h"
#include "documents/document.h"
#include "documents/documentitemmodel.h"
#include "documents/documentpaymentmodel.h"
#include "logcapture.h"
#include "paymentlists.h"

#include <QSqlError>
#include <QTest>

#include <memory>

namespace {

int countRows(const QString &statement)
{
    return TestDatabase::value(statement).toInt();
}

DocumentItem *saleLine(int n)
{
    auto *item = new DocumentItem();
    item->setDescription(QStringLiteral("Stavka %1").arg(n));
    item->setPrice(1.5 + n);
    item->setQuantity(1);
    return item;
}

DocumentPayment *cash(double amount)
{
    auto *payment = new DocumentPayment();
    payment->setPaymentType(seededType(1));
    payment->setReceived(amount);
    payment->setAmount(amount);
    return payment;
}

// Lines and payments of the document, as "lines:n payments:n".
QString stored(int documentId)
{
    return QStringLiteral("lines:%1 payments:%2")
        .arg(countRows(QStringLiteral("SELECT COUNT(*) FROM document_item WHERE document_id = %1").arg(documentId)))
        .arg(countRows(QStringLiteral("SELECT COUNT(*) FROM payment WHERE document_id = %1").arg(documentId)));
}

} // namespace

// Saves whose commit loses its answer on the way back (MariaDB): no row is stored twice, none is lost.
class TestLostCommit : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // Qt Test runs this before each data row and the test body calls it again once the
        // database is open, so it must bear being run twice.
        installLineCatalogue();
        installPaymentLists();
    }
    void cleanup()
    {
        // The lists are reset before the connections are closed.
        resetDocumentLists();
        resetCatalogue();
        TestDatabase::closeAll();
    }

    void savesSurviveCutCommits_data() { CommitDropProxy::cutRows(); }
    void savesSurviveCutCommits()
    {
        QFETCH(int, cut);
        const auto database = openCatalogueDatabase();
        // A null result ends the row here, before anything touches the database.
        if (!database)
            return;
        init();
        QVERIFY(storeLineCatalogue());
        QVERIFY(TestDatabase::exec(
            QStringLiteral("INSERT INTO payment_type (id, name, fiscal_id, terminal, reference, client, contact, "
                           "installment) VALUES (1, 'Gotovina', 0, 0, 0, 0, 0, 0)")));
        // Counted before the first sale, so that the last check sees just the four added
        // documents, whatever the table already held.
        const int documentsBefore = countRows(QStringLiteral("SELECT COUNT(*) FROM document"));

        // The data row holds the kind of cut as a plain int, which is turned back into the enum
        // here.
        CommitDropProxy proxy(qEnvironmentVariable("MYSQL_UNIX_PORT"), CommitDropProxy::Cut(cut));
        QVERIFY(proxy.isListening());
        Baza *baza = Baza::instance();
        QSqlDatabase db = baza->threadConnection();
        // New settings do not move a link that is already open. The error reported below marks it
        // as lost, and reopenIfLost() then opens it again, this time through the proxy; one link
        // counted there proves it.
        CommitDropProxy::route(db, proxy.path());
        // Reopened by the manager, as after a broken link.
        QVERIFY(
            baza->noteError(db, QSqlError(QString(), QString(), QSqlError::ConnectionError, QStringLiteral("2006"))));
        QVERIFY(baza->reopenIfLost(db));
        QCOMPARE(proxy.links(), 1);

        // Four sales of five lines and five payments; the first save of each line loses its commit.
        const bool committed = cut == CommitDropProxy::AfterAnswer;
        // The documents are kept to the end, because the last loop compares the ids they hold in
        // memory with the table.
        QList<std::shared_ptr<Document>> documents;
        LogCapture log;
        for (int sale = 0; sale < 4; ++sale) {
            auto document = std::make_shared<Document>();
            document->setStatus(QStringLiteral("open"));
            documents.append(document);
            for (int n = 1; n <= 5; ++n) {
                document->items->add(saleLine(n));
                document->payments->add(cash(1.5 + n));
                // The cut is armed just before the save, so it hits this save and not the one that
                // follows.
                proxy.cutNextCommit();
                const bool saved = document->dbSave();
                QCOMPARE(saved, committed);
                // The sale is saved again (the next change, a retry), with nothing cut.
                QVERIFY(document->dbSave());
                QVERIFY(document->id() > 0);
                // Both %1 take the same n: after the third line the text is "lines:3 payments:3".
                // The count is the same for each kind of cut, so the second save must neither
                // repeat rows that were committed nor skip rows that were not.
                QCOMPARE(stored(document->id()), QStringLiteral("lines:%1 payments:%1").arg(n));
                QVERIFY(!document->isModified());
            }
        }
        // A save that only changes the header is told apart by the changed column.
        Document &edited = *documents.first();
        edited.setDescription(QStringLiteral("Izmijenjen"));
        proxy.cutNextCommit();
        QCOMPARE(edited.dbSave(), committed);
        QCOMPARE(edited.description(), QStringLiteral("Izmijenjen"));
        // The qualified call asks Record's own version of isModified(). After a failed save the
        // header must still count as modified, or the next save would have nothing to write.
        QCOMPARE(edited.Record::isModified(), !committed);
        QVERIFY(edited.dbSave());
        QCOMPARE(TestDatabase::value(QStringLiteral("SELECT description FROM document WHERE id = %1").arg(edited.id()))
                     .toString(),
                 QStringLiteral("Izmijenjen"));
        // 4 sales of 5 lines give 20 cuts, and the header change gives one more.
        QCOMPARE(proxy.cuts(), 21);
        QVERIFY(log.contains(committed ? QStringLiteral("Potvrda izgubljena, a zapisi su sacuvani")
                                       : QStringLiteral("Potvrda izgubljena, zapisi nisu sacuvani"),
                             QtWarningMsg));
        // No ghost document, no line or payment twice, and the rows in memory are the rows stored.
        QCOMPARE(countRows(QStringLiteral("SELECT COUNT(*) FROM document")), documentsBefore + 4);
        QCOMPARE(countRows(QStringLiteral("SELECT COUNT(*) FROM document_item")), 20);
        QCOMPARE(countRows(QStringLiteral("SELECT COUNT(*) FROM payment")), 20);
        for (const auto &document : qAsConst(documents)) {
            QCOMPARE(stored(document->id()), QStringLiteral("lines:5 payments:5"));
            for (int row = 0; row < 5; ++row) {
                // Looks each line up by the id held in memory. A line stored again under another
                // id would pass the counts above but fail here.
                const int line = document->items->at(row)->id();
                QCOMPARE(countRows(QStringLiteral("SELECT COUNT(*) FROM document_item WHERE id = %1 AND document_id "
                                                  "= %2")
                                       .arg(line)
                                       .arg(document->id())),
                         1);
            }
        }
        // A commit that lost its answer must still close its transaction level, or later saves on
        // this connection would count as nested in it.
        QCOMPARE(baza->transactionDepth(db), 0);
    }
};

QTEST_MAIN(TestLostCommit)
#include "tst_lostcommit.moc"
