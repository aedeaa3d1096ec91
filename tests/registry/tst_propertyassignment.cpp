/*
 * Tests how a textual key and value are applied to an object. The rows of apply_data go one by one
 * through apply, which builds a fresh owner and a second Holder linked to it under the name
 * QSerialPort. A row states the flag to be returned, the property text expected afterwards and the
 * slot calls expected on the owner. Two further tests cover a name that no property has and a null
 * object. The holders start from known values, so a refused assignment shows as an unchanged
 * property.
 */
#include "core/object.h"
#include "registry/propertyassignment.h"

#include <QTest>

// Properties of the kinds a configuration sets, and a slot an "invoke" key calls.
class Holder : public Object
{
    Q_OBJECT
    Q_PROPERTY(int count MEMBER m_count)
    Q_PROPERTY(double ratio MEMBER m_ratio)
    Q_PROPERTY(QString label MEMBER m_label)
    Q_PROPERTY(bool enabled MEMBER m_enabled)
    Q_PROPERTY(Level level MEMBER m_level)
    Q_PROPERTY(QString fixed READ fixed)

public:
    // Q_ENUM publishes the key names to the meta-object, so that the text High can stand for 1.
    // Without it the property's type would have no keys for a text to match.
    enum Level { Low, High };
    Q_ENUM(Level)

    explicit Holder(QObject *parent = nullptr)
        : Object(parent)
    {
    }

    // The property has no WRITE part, so setting it fails and its text stays f.
    QString fixed() const { return QStringLiteral("f"); }

    // Starts at 3 rather than 0, so a failed conversion that still wrote a 0 would be noticed.
    int m_count = 3;
    double m_ratio = 0;
    QString m_label;
    bool m_enabled = false;
    Level m_level = Low;
    QStringList calls;

public slots:
    // Records the call under the same text that the invoke rows pass as their value, so the calls
    // column compares directly.
    void start() { calls << QStringLiteral("start()"); }
};

// The property as text; an enumeration by its number.
static QString shown(const Holder &holder, const QString &property)
{
    // Taken straight from the member, so the rows that set High and 1 both end as the text 1.
    if (property == QLatin1String("level"))
        return QString::number(holder.m_level);
    // property() needs a C string; the temporary byte array lives until the end of this full
    // expression, long enough for the lookup.
    return holder.property(property.toLatin1().constData()).toString();
}

class TestPropertyAssignment : public QObject
{
    Q_OBJECT

private slots:
    void apply_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("applied");
        QTest::addColumn<QString>("property");
        // The property as text afterwards: on the holder, or on its companion for a walked key.
        QTest::addColumn<QString>("holder");
        // An empty text leaves the companion unchecked. Elsewhere this is the companion's starting
        // value, such as 3 for count, unless the key walks to it.
        QTest::addColumn<QString>("companion");
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("text") << "label"
                              << "a b" << true << "label"
                              << "a b"
                              << "" << QStringList();
        // Only the outer blanks go: " a " becomes "a", while the blank inside "a b" of the row
        // above survives.
        QTest::newRow("value trimmed") << "label"
                                       << " a " << true << "label"
                                       << "a"
                                       << "" << QStringList();
        QTest::newRow("name trimmed") << " label "
                                      << "b" << true << "label"
                                      << "b"
                                      << "" << QStringList();
        QTest::newRow("number") << "count"
                                << "5" << true << "count"
                                << "5"
                                << "3" << QStringList();
        QTest::newRow("negative number") << "count"
                                         << "-5" << true << "count"
                                         << "-5"
                                         << "3" << QStringList();
        // The whole text has to be a number: 5x is refused rather than taken as 5, and count keeps
        // its 3.
        QTest::newRow("number with garbage") << "count"
                                             << "5x" << false << "count"
                                             << "3"
                                             << "3" << QStringList();
        // 99999999999 lies above 2147483647, the largest 32-bit int, so it is refused and not cut
        // down to fit.
        QTest::newRow("number too large") << "count"
                                          << "99999999999" << false << "count"
                                          << "3"
                                          << "3" << QStringList();
        // An empty value is no number and does not reset count to 0.
        QTest::newRow("empty number") << "count"
                                      << "" << false << "count"
                                      << "3"
                                      << "3" << QStringList();
        QTest::newRow("decimal") << "ratio"
                                 << "2.5" << true << "ratio"
                                 << "2.5"
                                 << "0" << QStringList();
        QTest::newRow("bool") << "enabled"
                              << "true" << true << "enabled"
                              << "true"
                              << "false" << QStringList();
        QTest::newRow("enumeration by name") << "level"
                                             << "High" << true << "level"
                                             << "1"
                                             << "0" << QStringList();
        QTest::newRow("enumeration by number") << "level"
                                               << "1" << true << "level"
                                               << "1"
                                               << "0" << QStringList();
        QTest::newRow("unknown enumeration key") << "level"
                                                 << "Middle" << false << "level"
                                                 << "0"
                                                 << "0" << QStringList();
        QTest::newRow("read-only") << "fixed"
                                   << "g" << false << "fixed"
                                   << "f"
                                   << "f" << QStringList();
        // The part before the colons picks the object. The owner knows its companion as
        // QSerialPort, so the 4 lands there and the owner's own count stays 3.
        QTest::newRow("walked to the companion") << "QSerialPort::count"
                                                 << "4" << true << "count"
                                                 << "3"
                                                 << "4" << QStringList();
        // The owner's own class name selects the owner itself, so here it is the companion that
        // keeps 3.
        QTest::newRow("walked to itself") << "Holder::count"
                                          << "4" << true << "count"
                                          << "4"
                                          << "3" << QStringList();
        // Nothing answers to Printer, so the count stays 3 on both objects instead of falling back
        // to the owner.
        QTest::newRow("walked to no class") << "Printer::count"
                                            << "4" << false << "count"
                                            << "3"
                                            << "3" << QStringList();
        // The slot runs, yet the result is false: true is kept for a property that was set. The
        // count column shows that the call left the property alone.
        QTest::newRow("invoke key") << "invoke"
                                    << "start()" << false << "count"
                                    << "3"
                                    << "3" << QStringList { "start()" };
        // An empty name acts as invoke does: the value is called as a slot and the result is again
        // false.
        QTest::newRow("empty name") << ""
                                    << "start()" << false << "count"
                                    << "3"
                                    << "3" << QStringList { "start()" };
    }

    void apply()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(bool, applied);
        QFETCH(QString, property);
        QFETCH(QString, holder);
        QFETCH(QString, companion);
        QFETCH(QStringList, calls);
        Holder owner;
        Holder attached;
        // The link has to exist before apply() runs, since the key QSerialPort::count is resolved
        // through it.
        owner.is(QStringLiteral("QSerialPort"), &attached);
        QCOMPARE(PropertyAssignment::apply(&owner, key, value), applied);
        QCOMPARE(shown(owner, property), holder);
        if (!companion.isEmpty())
            QCOMPARE(shown(attached, property), companion);
        QCOMPARE(owner.calls, calls);
        QVERIFY(attached.calls.isEmpty());
    }

    void undeclaredNameIsReported()
    {
        Holder owner;
        QVERIFY(!PropertyAssignment::apply(&owner, QStringLiteral("missing"), QStringLiteral("7")));
        // As with Qt's own setProperty(), an undeclared name gives false although the value is
        // still stored as a dynamic property. Both halves are expected here.
        QVERIFY(owner.dynamicPropertyNames().contains("missing"));
    }

    // A null object gives false instead of being dereferenced.
    void noObject() { QVERIFY(!PropertyAssignment::apply(nullptr, QStringLiteral("count"), QStringLiteral("1"))); }
};

QTEST_GUILESS_MAIN(TestPropertyAssignment)
#include "tst_propertyassignment.moc"
