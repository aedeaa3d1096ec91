/*
 * Pins the date and time patterns, which stay the same for the three QLocale format types tried,
 * and the language and country that a default-constructed MyLocale reports.
 */
#include "core/formats.h"

#include <QTest>

class TestFormats : public QObject
{
    Q_OBJECT

private slots:
    void patternsIgnoreFormatType()
    {
        for (auto type : { QLocale::LongFormat, QLocale::ShortFormat, QLocale::NarrowFormat }) {
            QCOMPARE(dateFormat(type), QStringLiteral("yyyy-MM-dd"));
            QCOMPARE(timeFormat(type), QStringLiteral("HH:mm:ss"));
            QCOMPARE(dateTimeFormat(type), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        }
    }

    void locale()
    {
        MyLocale locale;
        QCOMPARE(locale.language(), QLocale::Serbian);
        QCOMPARE(locale.country(), QLocale::Montenegro);
    }
};

QTEST_GUILESS_MAIN(TestFormats)
#include "tst_formats.moc"
