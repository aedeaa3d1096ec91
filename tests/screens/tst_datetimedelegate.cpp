/*
 * Runs a table of values through the date-time delegate and compares the text it gives with the
 * expected text. Each row is checked twice, by the static function and by displayText of a
 * delegate object, so the two can't drift apart. No database is needed.
 */
#include "screens/datetimedelegate.h"

#include <QDateTime>
#include <QLocale>
#include <QTest>

// Stored date-times in the one form the program shows, whatever form the database gave them in.
class TestDateTimeDelegate : public QObject
{
    Q_OBJECT

private slots:
    void shown_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("expected");
        // The 582 milliseconds are cut off, not rounded, or the seconds would read 04.
        QTest::newRow("a date-time from MariaDB")
            << QVariant(QDateTime(QDate(2026, 12, 19), QTime(10, 8, 3, 582))) << "2026-12-19 10:08:03";
        QTest::newRow("ISO text with milliseconds") << QVariant("2026-12-19T10:08:03.582") << "2026-12-19 10:08:03";
        QTest::newRow("ISO text") << QVariant("2026-12-19T10:08:03") << "2026-12-19 10:08:03";
        QTest::newRow("the stored form") << QVariant("2026-12-19 10:02:09") << "2026-12-19 10:02:09";
        QTest::newRow("null") << QVariant(QVariant::String) << "";
        // Text that can't be read as a date-time comes back unchanged.
        QTest::newRow("not a date-time") << QVariant("nije datum") << "nije datum";
    }
    void shown()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, expected);
        QCOMPARE(DateTimeDelegate::shown(value), expected);
        DateTimeDelegate delegate;
        // The locale passed in must not change the form.
        QCOMPARE(delegate.displayText(value, QLocale(QLocale::Serbian, QLocale::Montenegro)), expected);
    }
};

QTEST_MAIN(TestDateTimeDelegate)
#include "tst_datetimedelegate.moc"
