#include "documents/document.h"
#include "logcapture.h"
#include "retailshop.h"
#include "screens/retail.h"
#include "screens/retaildocumentcommands.h"
#include "testdatabase.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include <memory>

namespace {

using retailshop::child;

} // namespace

// The sales screen's document commands: which documents count as closed, and the note and description fields of
// a closed one.
class TestRetailDocumentCommands : public QObject
{
    Q_OBJECT

private:
    retailshop::Shop shop;

private slots:
    void cleanup() { shop.close(); }

    void closed_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<QString>("status");
        QTest::addColumn<int>("fiscalId");
        QTest::addColumn<bool>("closed");
        for (const auto &driver : TestDatabase::drivers()) {
            QTest::newRow(driver.first + "open") << driver.second << "open" << 0 << false;
            QTest::newRow(driver.first + "closed") << driver.second << "ok" << 0 << true;
            // Its receipt is printed: it stays as it is, whatever its status says.
            QTest::newRow(driver.first + "open with a fiscal number") << driver.second << "open" << 5 << true;
        }
    }
    void closed()
    {
        QFETCH(QString, status);
        QFETCH(int, fiscalId);
        QFETCH(bool, closed);
        if (!shop.open())
            return;
        QVERIFY(!RetailDocumentCommands::closed(nullptr));
        Document document;
        document.insert(QStringLiteral("status"), status);
        document.setFiscalId(fiscalId);
        QCOMPARE(RetailDocumentCommands::closed(&document), closed);
    }

    // Typing into a closed document's note or description is refused, and the fields show its own texts again.
    void closedNote_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<bool>("note");
        for (const auto &driver : TestDatabase::drivers()) {
            QTest::newRow(driver.first + "note") << driver.second << true;
            QTest::newRow(driver.first + "description") << driver.second << false;
        }
    }
    void closedNote()
    {
        QFETCH(bool, note);
        if (!shop.open())
            return;
        Retail screen;
        Document *sale = screen.document();
        sale->setNote(QStringLiteral("Hvala"));
        sale->setDescription(QStringLiteral("Interno"));
        screen.repaintNote();
        screen.setReadOnly(true);
        auto *commands = screen.findChild<RetailDocumentCommands *>();
        auto *noteText = child<QPlainTextEdit>(screen, "noteText");
        auto *description = child<QLineEdit>(screen, "description");
        LogCapture log;
        // The fields' own signals run the commands, as typing does.
        if (note)
            noteText->setPlainText(QStringLiteral("Drugo"));
        else
            description->setText(QStringLiteral("Drugo"));
        QCOMPARE(log.count(QStringLiteral("Dokument je zaključen i ne može se mijenjati"), QtCriticalMsg), 1);
        QCOMPARE(noteText->toPlainText(), QStringLiteral("Hvala"));
        QCOMPARE(description->text(), QStringLiteral("Interno"));
        QCOMPARE(sale->note(), QStringLiteral("Hvala"));
        QCOMPARE(sale->description(), QStringLiteral("Interno"));
        // Writing the document's texts into the fields runs no refusal of its own.
        log.clear();
        commands->showNote();
        QCOMPARE(log.count(QStringLiteral("Dokument je zaključen"), QtCriticalMsg), 0);
    }
};

QTEST_MAIN(TestRetailDocumentCommands)
#include "tst_retaildocumentcommands.moc"
