#include "logcapture.h"
#include "retailshop.h"
#include "screens/retailshiftcheck.h"
#include "testdatabase.h"

#include <QTest>

#include <memory>

namespace {

} // namespace

// The sales screen's shift check where no login is asked: an open shift of a known user is left as it is (the
// login itself is in the closing tests).
class TestRetailShiftCheck : public QObject
{
    Q_OBJECT

private:
    retailshop::Shop shop;

private slots:
    void cleanup() { shop.close(); }

    void openShift_data() { TestDatabase::driverRows(); }
    void openShift()
    {
        if (!shop.open())
            return;
        const int shifts = retailshop::count(QStringLiteral("shift"));
        LogCapture log;
        RetailShiftCheck::ensureOpen(QStringLiteral("Kasa1"));
        QCOMPARE(retailshop::count(QStringLiteral("shift")), shifts);
        QVERIFY(!log.contains(QStringLiteral("Kasa1")));
    }
};

QTEST_MAIN(TestRetailShiftCheck)
#include "tst_retailshiftcheck.moc"
