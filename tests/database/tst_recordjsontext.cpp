/*
 * Checks the JSON text that RecordJsonText builds from field maps, and which column names it
 * treats as secret. Each data row supplies plain Qt values, which fields() turns into the FieldMap
 * that masked() takes. One test compares the result with QJsonDocument's output, another with
 * hand-written text holding masked secrets, and the last asks about names directly. The rows share
 * no state in the test object.
 */
#include "core/secret.h"
#include "database/recordjsontext.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <limits>

namespace {

// A field map of the pairs, in key order.
FieldMap fields(const QVariantMap &values)
{
    // Iterators are used because a range-based for over a QVariantMap would yield the values
    // without their keys.
    FieldMap map;
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        map.insert(it.key(), it.value());
    return map;
}

} // namespace

// Qt Test runs each test slot once per row of the slot with the same name plus _data. The names
// and types given to QFETCH must match the addColumn calls there.
class TestRecordJsonText : public QObject
{
    Q_OBJECT

private slots:
    // The text written by hand is the one Qt's JSON writer makes of the same values.
    void writesWhatQtWrites_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::newRow("plain text") << QVariant(QStringLiteral("Kafa"));
        // The letter after \x01 must not be a hex digit, or the compiler would read it as part of
        // the escape.
        QTest::newRow("text to escape") << QVariant(QStringLiteral("a\"b\\c\nd\re\tf\bg\fh\x01i"));
        // Empty but not null, unlike the "null text" row below.
        QTest::newRow("empty text") << QVariant(QString(""));
        QTest::newRow("letters beyond ASCII") << QVariant(QStringLiteral("Čaša šećera"));
        QTest::newRow("bytes") << QVariant(QByteArray("bajtovi"));
        QTest::newRow("int") << QVariant(42);
        QTest::newRow("negative int") << QVariant(-7);
        QTest::newRow("int minimum") << QVariant(std::numeric_limits<int>::min());
        QTest::newRow("unsigned") << QVariant(4000000000u);
        // This is 2^53. The next row adds one, giving an integer that a double cannot hold
        // exactly.
        QTest::newRow("exact 64-bit") << QVariant(qlonglong(9007199254740992LL));
        QTest::newRow("64-bit past exact") << QVariant(qlonglong(9007199254740993LL));
        QTest::newRow("unsigned 64-bit past exact") << QVariant(qulonglong(18446744073709551615ULL));
        QTest::newRow("whole double") << QVariant(5.0);
        QTest::newRow("fraction") << QVariant(0.1);
        // A distinct double from 5.7: rounding it to 15 significant digits would give 5.7 and lose
        // the difference.
        QTest::newRow("float noise") << QVariant(5.699999999999999);
        QTest::newRow("negative fraction") << QVariant(-12.34);
        QTest::newRow("small fraction") << QVariant(1e-5);
        QTest::newRow("large double") << QVariant(1e20);
        // Equal to 0.0 under ==, so only the written text can tell the two rows apart.
        QTest::newRow("negative zero") << QVariant(-0.0);
        QTest::newRow("zero") << QVariant(0.0);
        QTest::newRow("true") << QVariant(true);
        QTest::newRow("false") << QVariant(false);
        QTest::newRow("null text") << QVariant(QVariant::String);
        QTest::newRow("null int") << QVariant(QVariant::Int);
        QTest::newRow("invalid") << QVariant();
        QTest::newRow("date-time") << QVariant(QDateTime(QDate(2026, 3, 1), QTime(8, 30, 15)));
        QTest::newRow("date") << QVariant(QDate(2026, 3, 1));
    }
    void writesWhatQtWrites()
    {
        QFETCH(QVariant, value);
        // The second field makes the writer continue after the tested value, so the separator is
        // checked too.
        const FieldMap map = fields({ { QStringLiteral("field"), value }, { QStringLiteral("name"), 1 } });
        QJsonObject object;
        // The expected side also goes through jsonValue(), so this test compares how values are
        // written, not how jsonValue() converts them.
        object.insert(QStringLiteral("field"), RecordJsonText::jsonValue(value));
        object.insert(QStringLiteral("name"), 1);
        // QJsonObject keeps its keys sorted, so "field" precedes "name" on both sides. toJson()
        // returns UTF-8, which must be decoded as such for the row with letters beyond ASCII.
        QCOMPARE(RecordJsonText::masked(map), QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)));
    }

    void masksSecrets_data()
    {
        QTest::addColumn<QVariantMap>("values");
        QTest::addColumn<QVariantMap>("changes");
        QTest::addColumn<QString>("expected");
        // Taken from maskedSecret() itself, so the expected texts do not depend on what a mask
        // looks like.
        const QString mask = maskedSecret(QStringLiteral("tajna"));
        QTest::newRow("stored secret") << QVariantMap { { "password", "tajna" }, { "name", "Ana" } } << QVariantMap()
                                       << QStringLiteral("{\"name\":\"Ana\",\"password\":\"%1\"}").arg(mask);
        QTest::newRow("changed secret shows the change masked")
            << QVariantMap { { "password", "stara" }, { "name", "Ana" } } << QVariantMap { { "password", "tajna" } }
            << QStringLiteral("{\"name\":\"Ana\",\"password\":\"%1\"}").arg(mask);
        QTest::newRow("null secret stays null")
            << QVariantMap { { "password", QVariant() } } << QVariantMap() << QStringLiteral("{\"password\":null}");
        // The number 1234 comes out as a quoted string, the mask of "1234", and not as a JSON
        // number.
        QTest::newRow("number secret masked as its text")
            << QVariantMap { { "pin", 1234 } } << QVariantMap()
            << QStringLiteral("{\"pin\":\"%1\"}").arg(maskedSecret(QStringLiteral("1234")));
        QTest::newRow("change of another field")
            << QVariantMap { { "name", "Ana" }, { "code", "A1" } } << QVariantMap { { "name", "Bojana" } }
            << QStringLiteral("{\"code\":\"A1\",\"name\":\"Bojana\"}");
        QTest::newRow("no fields") << QVariantMap() << QVariantMap() << QStringLiteral("{}");
    }
    void masksSecrets()
    {
        QFETCH(QVariantMap, values);
        QFETCH(QVariantMap, changes);
        QFETCH(QString, expected);
        const FieldMap changed = fields(changes);
        const QString text = RecordJsonText::masked(fields(values), &changed);
        QCOMPARE(text, expected);
        // Guards against maskedSecret() returning its input: the expected text would then hold the
        // plain secret too, and the comparison above would still pass.
        QVERIFY(!text.contains(QLatin1String("tajna")));
    }

    void secretColumns_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("secret");
        QTest::newRow("password") << QStringLiteral("password") << true;
        QTest::newRow("camel case word") << QStringLiteral("userPassword") << true;
        QTest::newRow("pin") << QStringLiteral("pin") << true;
        QTest::newRow("name") << QStringLiteral("name") << false;
        // Contains "pin" but only within a longer word, while the capital in "userPassword" starts
        // a new one.
        QTest::newRow("word inside another") << QStringLiteral("spinner") << false;
    }
    void secretColumns()
    {
        QFETCH(QString, name);
        QFETCH(bool, secret);
        QCOMPARE(RecordJsonText::isSecretColumn(name), secret);
        // The second answer comes from what the thread noted.
        QCOMPARE(RecordJsonText::isSecretColumn(name), secret);
    }
};

// Runs the tests without creating an application object. The moc file is included after the class
// because Q_OBJECT is used in a source file.
QTEST_APPLESS_MAIN(TestRecordJsonText)
#include "tst_recordjsontext.moc"
