/*
 * Checks how a tariff turns the time between entry and payment into document lines. A
 * configuration string fills the tariff, the document's receipt date gives the entry and the fixed
 * Clock gives the payment moment; appendItemsTo() then adds lines and moves the due date. The step
 * tests run once per database driver, the others on SQLite or with no database opened. Each test
 * that needs item records must call open() first and return when it gives false.
 */
#include "core/clock.h"
#include "documents/document.h"
#include "documents/documentitem.h"
#include "documents/documentitemmodel.h"
#include "keptdatabase.h"
#include "logcapture.h"
#include "parking/tariff.h"
#include "parkingdatabase.h"
#include "registry/objectmodel.h"
#include "testdatabase.h"

#include <QSignalSpy>
#include <QTest>

using namespace parkingdatabase;

namespace {

// One fixed date keeps the expected times independent of the day the tests run. A result past
// midnight has to be built from the next day, since at() can only name times on this one.
const QDate day(2026, 12, 17);

QDateTime at(const QString &time)
{
    return QDateTime(day, QTime::fromString(time, QStringLiteral("HH:mm")));
}

QList<int> lineItems(const Document &document)
{
    QList<int> items;
    for (int i = 0; i < document.items->rowCount(); ++i)
        items.append(document.items->at(i)->itemId());
    return items;
}

} // namespace

// The lines of a stay by the item of each step's start, the paid-until time, penalties and refusals.
class TestTariff : public QObject
{
    Q_OBJECT

private:
    KeptDatabases m_databases;

    // Calls qSkip() and qFail() directly because the QSKIP and QFAIL macros contain a plain
    // return, which a bool function cannot have. These calls only record the outcome and do not
    // leave the test, so the caller must return on false.
    bool open(const QString &driver)
    {
        if (!TestDatabase::available(driver)) {
            QTest::qSkip(TestDatabase::skipReason(), __FILE__, __LINE__);
            return false;
        }
        resetTables();
        if (!m_databases.take(driver, &parkingdatabase::store)) {
            QTest::qFail("the test database did not open", __FILE__, __LINE__);
            return false;
        }
        return true;
    }

private slots:
    void cleanup()
    {
        // Runs after every data row too. The clock is set through a static call, so without the
        // reset a fixed payment time would carry over into the next test.
        Clock::reset();
        resetTables();
        m_databases.release();
    }
    void cleanupTestCase() { m_databases.clear(); }

    void stepsOfAStay_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<QString>("config");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("payment");
        QTest::addColumn<QList<int>>("items");
        QTest::addColumn<QDateTime>("due");
        // Settings are separated by semicolons, and each repeated itemId adds a position instead
        // of replacing the last one. The first position is the default; later ones apply inside
        // the hours written after the dash.
        const QString halfHours = QStringLiteral("interval=1800;itemId=4;itemId=9-08:00:00-18:00:00");
        const QString car = QStringLiteral("itemId=2;itemId=1-07:00:00-20:00:00");
        for (const auto &driver : TestDatabase::drivers()) {
            const QString d = driver.second;
            // Steps start at 17:10, 17:40 and 18:10. The first two fall before 18:00 and take item
            // 9, the third takes the default 4. The next start, 18:40, lies after the payment and
            // becomes the due date.
            QTest::newRow(driver.first + "day steps, then the default item")
                << d << halfHours << "17:10"
                << "18:25" << QList<int> { 9, 9, 4 } << at("18:40");
            // 900 seconds move the first step to 17:25, the second to 17:55 and the next to 18:25.
            // That equals the payment time, so it is not charged and only marks how long the stay
            // is paid.
            QTest::newRow(driver.first + "offset moves the steps") << d << halfHours + ";offset=900"
                                                                   << "17:10"
                                                                   << "18:25" << QList<int> { 9, 9 } << at("18:25");
            // No interval is configured, and the steps come out one hour long: 18:30, 19:30 and
            // 20:30, the last one past the 20:00 end of item 1.
            QTest::newRow(driver.first + "hours across the evening")
                << d << car << "18:30"
                << "21:10" << QList<int> { 1, 1, 2 } << at("21:30");
            QTest::newRow(driver.first + "a step starting at the payment is not charged")
                << d << car << "18:30"
                << "21:30" << QList<int> { 1, 1, 2 } << at("21:30");
            // The first step would start at 19:30, after the payment at 19:00. No line is added,
            // but the due date is still set to that first start.
            QTest::newRow(driver.first + "entry and offset after the payment")
                << d << car + ";offset=3600"
                << "18:30"
                << "19:00" << QList<int>() << at("19:30");
            // The first step moves back to 18:00 and is charged; the next one, 19:00, is past the
            // payment at 18:40.
            QTest::newRow(driver.first + "negative offset charges from before the entry")
                << d << car + ";offset=-1800"
                << "18:30"
                << "18:40" << QList<int> { 1 } << at("19:00");
            QTest::newRow(driver.first + "the window configured first wins")
                << d << car + ";itemId=4-12:00:00-22:00:00"
                << "13:00"
                << "13:30" << QList<int> { 1 } << at("14:00");
            // 23:00 is later than the start at 22:00 but not earlier than the end at 06:00 on the
            // same clock, so the default item is charged.
            QTest::newRow(driver.first + "a window over midnight never matches")
                << d << "itemId=2;itemId=1-22:00:00-06:00:00"
                << "23:00"
                << "23:30" << QList<int> { 2 } << QDateTime(day.addDays(1), QTime(0, 0));
            QTest::newRow(driver.first + "one time is no window") << d << "itemId=2;itemId=1-07:00:00"
                                                                  << "10:00"
                                                                  << "10:30" << QList<int> { 2 } << at("11:00");
            // Windows include their start and exclude their end: 12:00 no longer belongs to the
            // first window and gets the default, while 13:00 opens the second. The second window
            // also shows that times without seconds are read.
            QTest::newRow(driver.first + "one item at two positions")
                << d << "itemId=2;itemId=1-07:00:00-12:00:00;itemId=1-13:00-20:00"
                << "11:00"
                << "13:30" << QList<int> { 1, 2, 1 } << at("14:00");
            QTest::newRow(driver.first + "unreadable start opens at midnight")
                << d << "itemId=2;itemId=1-xx-08:00:00"
                << "05:00"
                << "05:30" << QList<int> { 1 } << at("06:00");
            QTest::newRow(driver.first + "unreadable end never matches") << d << "itemId=2;itemId=1-07:00:00-yy"
                                                                         << "10:00"
                                                                         << "10:30" << QList<int> { 2 } << at("11:00");
            // Item 3 is not among the stored items, so it takes no position and item 4 moves up to
            // be the default, used here because 19:00 is outside the hours of item 9.
            QTest::newRow(driver.first + "a missing first item leaves the next as default")
                << d << "itemId=3;itemId=4;itemId=9-08:00:00-18:00:00"
                << "19:00"
                << "19:30" << QList<int> { 4 } << at("20:00");
        }
    }
    void stepsOfAStay()
    {
        QFETCH(QString, driver);
        QFETCH(QString, config);
        QFETCH(QString, entry);
        QFETCH(QString, payment);
        QFETCH(QList<int>, items);
        QFETCH(QDateTime, due);
        if (!open(driver))
            return;
        Tariff tariff;
        tariff.setObjectName(QStringLiteral("Automobil"));
        ObjectModel::instance()->init(&tariff, config);
        Document document;
        document.setReceiptDate(at(entry));
        // Must be set before appendItemsTo(), which takes the end of the stay from the clock and
        // not from an argument.
        Clock::setNow(at(payment));
        tariff.appendItemsTo(&document);
        QCOMPARE(lineItems(document), items);
        QCOMPARE(document.dueDate(), due);
        // Steps are never merged: two hours of the same item are two lines of quantity 1.
        for (int i = 0; i < document.items->rowCount(); ++i)
            QCOMPARE(document.items->at(i)->value(QStringLiteral("quantity")).toDouble(), 1.0);
    }

    void penaltyIsOneLineOfItsFirstItem()
    {
        if (!open(QStringLiteral("QSQLITE")))
            return;
        Tariff tariff;
        // The window of item 1 covers the entry time, so an ordinary charge from 08:00 to 20:00
        // would use it many times. With penalty on, hours and steps are ignored and position 0,
        // item 5, is taken.
        ObjectModel::instance()->init(&tariff, QStringLiteral("itemId=5;itemId=1-00:00:00-23:59:59;penalty=true"));
        QVERIFY(tariff.penalty());
        Document document;
        document.setReceiptDate(at("08:00"));
        document.setDueDate(at("09:00"));
        Clock::setNow(at("20:00"));
        tariff.appendItemsTo(&document);
        tariff.appendItemsTo(&document);
        // Each call adds exactly one line, and a second call adds another without checking for the
        // first. The due date set beforehand stays at 09:00.
        QCOMPARE(lineItems(document), (QList<int> { 5, 5 }));
        QCOMPARE(document.dueDate(), at("09:00"));
        QCOMPARE(document.items->at(0)->value(QStringLiteral("price")).toDouble(), 20.0);
    }

    // A zero or negative interval would never move the step start past the payment, and a missing
    // entry gives no place to start from. Each row pairs such a setup with the critical message it
    // must log.
    void refusesWhatWouldNeverEnd_data()
    {
        QTest::addColumn<QString>("config");
        QTest::addColumn<QDateTime>("entry");
        QTest::addColumn<QString>("message");
        QTest::newRow("interval 0") << "itemId=2;interval=0" << at("08:00")
                                    << " Interval tarife mora biti veci od nule";
        QTest::newRow("negative interval")
            << "itemId=2;interval=-60" << at("08:00") << " Interval tarife mora biti veci od nule";
        QTest::newRow("no receipt date") << "itemId=2" << QDateTime() << " Dokument nema vazeci datum ulaza";
        QTest::newRow("no item") << "itemId=3" << at("08:00") << "Nijesu dodati artikli";
    }
    void refusesWhatWouldNeverEnd()
    {
        QFETCH(QString, config);
        QFETCH(QDateTime, entry);
        QFETCH(QString, message);
        if (!open(QStringLiteral("QSQLITE")))
            return;
        Tariff tariff;
        tariff.setObjectName(QStringLiteral("Tarifa"));
        ObjectModel::instance()->init(&tariff, config);
        Document document;
        document.setReceiptDate(entry);
        // Set beforehand so that the last check can tell an untouched due date from one that was
        // cleared or recalculated.
        document.setDueDate(at("09:00"));
        Clock::setNow(at("20:00"));
        LogCapture log;
        tariff.appendItemsTo(&document);
        QVERIFY2(log.contains(message, QtCriticalMsg), qPrintable(log.text()));
        QCOMPARE(lineItems(document), QList<int>());
        QCOMPARE(document.dueDate(), at("09:00"));
    }

    void missingItemIsLeftOut()
    {
        if (!open(QStringLiteral("QSQLITE")))
            return;
        Tariff tariff;
        tariff.setObjectName(QStringLiteral("Autobus"));
        LogCapture log;
        tariff.setItemId(QStringLiteral("33-07:00:00-20:00:00"));
        tariff.setItemId(QStringLiteral("abc"));
        tariff.setItemId(QStringLiteral("2"));
        QVERIFY2(log.contains(QStringLiteral("Nije pronadjena artikal  \"33\" za tarifu  \"Autobus\""), QtCriticalMsg),
                 qPrintable(log.text()));
        // Neither the unknown item 33 nor the unreadable "abc" takes a position, so item 2, added
        // last, ends up at index 0. As the default it also answers for 10:00, an hour the dropped
        // window would have covered.
        QCOMPARE(tariff.itemCount(), 1);
        QCOMPARE(tariff.itemIdAt(0), 2);
        QCOMPARE(tariff.itemId(), QStringLiteral("2"));
        QCOMPARE(tariff.itemIndex(at("10:00")), 0);
    }

    void remainderTariffByPath()
    {
        ObjectModel *model = ObjectModel::instance();
        // The object registry is a single shared instance, so entries from elsewhere are cleared
        // before the paths are registered.
        model->pathMap.clear();
        Tariff other;
        QObject plain;
        model->registerObject(QStringLiteral("/tarifa-ostatak"), &other);
        model->registerObject(QStringLiteral("/nije-tarifa"), &plain);
        Tariff tariff;
        QSignalSpy changed(&tariff, &Tariff::remainTarrifChanged);
        // A path to an object that is not a Tariff and a path nobody registered are both refused:
        // the stored path stays empty and no signal is sent.
        tariff.setRemainTarrif(QStringLiteral("/nije-tarifa"));
        tariff.setRemainTarrif(QStringLiteral("/nema"));
        QCOMPARE(changed.count(), 0);
        QCOMPARE(tariff.remainTarrif(), QString());
        tariff.setRemainTarrif(QStringLiteral("/tarifa-ostatak"));
        tariff.setRemainTarrif(QStringLiteral("/tarifa-ostatak"));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(tariff.remainTarrif(), QStringLiteral("/tarifa-ostatak"));
        QCOMPARE(tariff.remainTariff(), &other);
        // The registry outlives this function while the registered objects are locals, so their
        // entries must go before they are destroyed.
        model->pathMap.clear();
    }
};

QTEST_MAIN(TestTariff)
#include "tst_tariff.moc"
