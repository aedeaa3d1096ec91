/*
 * Runs the quantity limit of fiscal documents against a sale in a test shop, once for each
 * database driver. text() asks RetailLimits only for the reason, over a table of held line, edited
 * row, quantity and price. refuse() takes the call that also writes the message line and the log.
 * Both open the shop before they make the screen and set the document type before they ask.
 */
#include "documents/document.h"
#include "documents/documentitem.h"
#include "documents/documentitemmodel.h"
#include "logcapture.h"
#include "retailshop.h"
#include "screens/retail.h"
#include "screens/retaillimits.h"
#include "testdatabase.h"

#include <QLabel>
#include <QTest>

#include <memory>

namespace {

using retailshop::child;

// One text serves every refused row: 99999 held plus 1 joining and a single 100000 both come to
// 100000.000. The text is plain ASCII, so fromLatin1 reads it unchanged.
const char *const overLimit = "Kolicina 100000.000 artikla Voda je van granica fiskalnog stampaca (najvise 99999.999)";

} // namespace

// What the fiscal printer could take, checked where a line is typed: a new line is counted with the line of the
// same item and price that it joins, a changed line in its place.
class TestRetailLimits : public QObject
{
    Q_OBJECT

private:
    retailshop::Shop shop;

private slots:
    // Qt Test calls this after each data row. The screen is local to the test function, so it is
    // already destroyed when the shop closes.
    void cleanup() { shop.close(); }

    void text_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<int>("typeId");
        QTest::addColumn<double>("held"); // quantity of the line of water at 2.50 already on the sale; 0 for none
        QTest::addColumn<int>("row"); // -1 for a new line
        QTest::addColumn<double>("quantity");
        QTest::addColumn<double>("price");
        QTest::addColumn<QString>("reason");
        const QString over = QString::fromLatin1(overLimit);
        for (const auto &driver : TestDatabase::drivers()) {
            // The parameter line fills the column named row, since that name is taken by the
            // lambda itself.
            const auto row = [&](const char *name, int typeId, double held, int line, double quantity, double price,
                                 const QString &reason) {
                QTest::newRow(driver.first + name)
                    << driver.second << typeId << held << line << quantity << price << reason;
            };
            row("new line at the largest quantity", 1, 0, -1, 99999.999, 2.5, QString());
            row("new line past it", 1, 0, -1, 100000, 2.5, over);
            // The largest accepted quantity is 99999.999, so 100000 is refused even on an empty
            // sale.
            row("new line that joins a held one past it", 1, 99999, -1, 1, 2.5, over);
            // The held 99999 is at 2.50 and the new line at 3.00, so they do not join and the new
            // line counts as 1.
            row("new line at another price stands alone", 1, 99999, -1, 1, 3, QString());
            row("held line changed past it", 1, 5, 0, 100000, 2.5, over);
            // The new quantity replaces the held one: 1 is checked, not 99999 + 1 = 100000, which
            // would be refused.
            row("held line changed within it", 1, 99999, 0, 1, 2.5, QString());
            row("not a fiscal document", 3, 0, -1, 100000, 2.5, QString());
        }
    }
    void text()
    {
        QFETCH(int, typeId);
        QFETCH(double, held);
        QFETCH(int, row);
        QFETCH(double, quantity);
        QFETCH(double, price);
        QFETCH(QString, reason);
        if (!shop.open())
            return;
        Retail screen;
        Document *sale = screen.document();
        sale->setTypeId(typeId);
        // With held at 0 the sale stays empty. Otherwise the line added here is the only one,
        // which is why the table names it as row 0.
        if (held > 0)
            sale->items->add(retailshop::line(1, held, 2.5));
        auto *limits = screen.findChild<RetailLimits *>();
        QVERIFY(limits);
        QCOMPARE(limits->text(row, 1, quantity, price), reason);
    }

    // A refusal is logged with the screen's name and shown in the message line; what passes shows nothing.
    void refuse_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<double>("quantity");
        QTest::addColumn<bool>("refused");
        for (const auto &driver : TestDatabase::drivers()) {
            QTest::newRow(driver.first + "within") << driver.second << 3.0 << false;
            QTest::newRow(driver.first + "past") << driver.second << 100000.0 << true;
        }
    }
    void refuse()
    {
        QFETCH(double, quantity);
        QFETCH(bool, refused);
        if (!shop.open())
            return;
        Retail screen;
        // The name has to be set before the refusal, because the expected log entry starts with
        // it.
        screen.setObjectName(QStringLiteral("Kasa1"));
        screen.document()->setTypeId(1);
        LogCapture log;
        // The sale has no lines and the row is -1, so the quantity stands alone: 3 passes and
        // 100000 is refused.
        QCOMPARE(screen.findChild<RetailLimits *>()->refuse(-1, 1, quantity, 2.5), refused);
        const QString shown = refused ? QString::fromLatin1(overLimit) : QString();
        QCOMPARE(child<QLabel>(screen, "searchStringMessage")->text(), shown);
        // A quantity within the limit must leave no such critical entry, so the same flag is the
        // expected result in both cases.
        QCOMPARE(log.contains(QStringLiteral("Kasa1 ") + QString::fromLatin1(overLimit), QtCriticalMsg), refused);
    }
};

QTEST_MAIN(TestRetailLimits)
#include "tst_retaillimits.moc"
