#include "documents/document.h"
#include "documents/documentitemmodel.h"
#include "documents/documentpaymentmodel.h"
#include "logcapture.h"
#include "retailshop.h"
#include "screens/retail.h"
#include "screens/retailclosing.h"
#include "testdatabase.h"

#include <QLabel>
#include <QTest>

#include <memory>

namespace {

using retailshop::child;

const char *const unpaid = "Dokument nije zaključen: nedostaje plaćanje od 10.00 (F9 gotovina, F6 kartica, F7 virman)";

} // namespace

// The sales screen's closing: what it tells the cashier of a sale that is not ready, and F10 on such a sale.
class TestRetailClosing : public QObject
{
    Q_OBJECT

private:
    retailshop::Shop shop;

    // The engine's current sale of the type with 4 x 2.50, paid in cash when told.
    Document *sale(Retail &screen, int typeId, bool paid)
    {
        Document *document = screen.document();
        document->setTypeId(typeId);
        document->items->add(retailshop::line(1, 4, 2.5));
        screen.repaintDocument();
        if (paid)
            screen.payCash();
        return document;
    }

private slots:
    void cleanup() { shop.close(); }

    void notReadyText_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<bool>("paid");
        QTest::addColumn<QString>("text");
        for (const auto &driver : TestDatabase::drivers()) {
            QTest::newRow(driver.first + "unpaid") << driver.second << false << QString::fromUtf8(unpaid);
            // Every section ready: what is left is the save.
            QTest::newRow(driver.first + "paid")
                << driver.second << true << QStringLiteral("Dokument nije sačuvan, provjerite poruke");
        }
    }
    void notReadyText()
    {
        QFETCH(bool, paid);
        QFETCH(QString, text);
        if (!shop.open())
            return;
        Retail screen;
        Document *document = sale(screen, 1, paid);
        QCOMPARE(screen.findChild<RetailClosing *>()->notReadyText(), text);
        // Asking changes nothing of the sale.
        QCOMPARE(document->items->rowCount(), 1);
        QCOMPARE(document->payments->rowCount(), paid ? 1 : 0);
    }

    // F10 while the close button is off says why; on a ready sale it closes.
    void closeKey_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<bool>("paid");
        QTest::addColumn<int>("completes");
        for (const auto &driver : TestDatabase::drivers()) {
            QTest::newRow(driver.first + "unpaid") << driver.second << false << 0;
            QTest::newRow(driver.first + "paid") << driver.second << true << 1;
        }
    }
    void closeKey()
    {
        QFETCH(bool, paid);
        QFETCH(int, completes);
        if (!shop.open())
            return;
        Retail screen;
        sale(screen, 1, paid);
        LogCapture log;
        screen.findChild<RetailClosing *>()->closeKey();
        QCOMPARE(shop.engine->completes, completes);
        // The engine without a printer may refuse the close it was given; that is its own message.
        QCOMPARE(child<QLabel>(screen, "searchStringMessage")->text() == QString::fromUtf8(unpaid), completes == 0);
        QCOMPARE(log.contains(QString::fromUtf8(unpaid), QtCriticalMsg), completes == 0);
    }
};

QTEST_MAIN(TestRetailClosing)
#include "tst_retailclosing.moc"
