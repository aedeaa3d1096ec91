/*
 * Feeds configuration strings to a live object and checks what reaches it: properties set, slots
 * called, and critical messages logged when an item is refused. A string is a list of items
 * separated by semicolons, each an assignment or a call, and Target keeps the effects of both in
 * public members. The failure tables compare the full message text, including the object's name.
 * The remaining tests cover steps to a companion object, values that must not appear in the log,
 * and a call addressed by registered path. ObjectModel is one shared instance, while targets are
 * local to each run.
 */
#include "core/coremessagehandler.h"
#include "core/object.h"
#include "registry/objectmodel.h"

#include "logcapture.h"

#include <QTest>

// A configurable object whose slots record how they were called.
class Target : public Object
{
    Q_OBJECT
    Q_PROPERTY(int count MEMBER m_count)
    Q_PROPERTY(QString label MEMBER m_label)
    Q_PROPERTY(bool enabled MEMBER m_enabled)
    Q_PROPERTY(QString password MEMBER m_password)

public:
    explicit Target(QObject *parent = nullptr)
        : Object(parent)
    {
        // The expected messages begin with this name in quotes, so changing it breaks the failure
        // tables.
        setObjectName(QStringLiteral("target"));
    }

    // Written directly by the property system, as MEMBER needs no setter. Rows that assign no
    // count expect this 0 back.
    int m_count = 0;
    QString m_label;
    bool m_enabled = false;
    QString m_password;
    QStringList calls;

public slots:
    void start() { calls << QStringLiteral("start()"); }
    void setSlave(QString path) { calls << QStringLiteral("setSlave(%1)").arg(path); }
    void pair(QString text, int number) { calls << QStringLiteral("pair(%1,%2)").arg(text).arg(number); }
    // Hex shows the exact bytes received: AB is recorded as 4142.
    void bytes(QByteArray data) { calls << QStringLiteral("bytes(%1)").arg(QString::fromLatin1(data.toHex())); }
    void twin(int) { calls << QStringLiteral("twin(int)"); }
    void twin(QString) { calls << QStringLiteral("twin(QString)"); }
    void maybe() { calls << QStringLiteral("maybe()"); }
    void maybe(int) { calls << QStringLiteral("maybe(int)"); }
    // The failing setPin row expects its argument to be masked in the message, unlike that of
    // pair().
    void setPin(int pin) { calls << QStringLiteral("setPin(%1)").arg(pin); }
};

class TestObjectLoader : public QObject
{
    Q_OBJECT

private slots:
    void assignmentsAndCalls_data()
    {
        QTest::addColumn<QString>("config");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QStringList>("calls");
        // Both kinds of item may stand in one string, and both must take effect.
        QTest::newRow("property and call") << "count=5;start()" << 5 << QString() << QStringList { "start()" };
        QTest::newRow("empty item skipped") << "count=2;;label=a" << 2 << "a" << QStringList();
        // %3D and %3B turn into "=" and ";" only after the string is split at those characters, so
        // they stay inside the value. The plus is left as it is.
        QTest::newRow("percent-decoded value") << "label=a%3Db%3Bc+d" << 0 << "a=b;c+d" << QStringList();
        QTest::newRow("utf-8 value") << "label=%C4%8D" << 0 << QString::fromUtf8("\u010d") << QStringList();
        QTest::newRow("decoded argument")
            << "setSlave(/serial%2Debds)" << 0 << QString() << QStringList { "setSlave(/serial-ebds)" };
        QTest::newRow("two arguments") << "pair(x,7)" << 0 << QString() << QStringList { "pair(x,7)" };
        QTest::newRow("byte array argument") << "bytes(AB)" << 0 << QString() << QStringList { "bytes(4142)" };
        QTest::newRow("argument to a slot without parameters")
            << "start(1)" << 0 << QString() << QStringList { "start()" };
        // With this key the value is carried out as a call instead of being stored in a property.
        QTest::newRow("invoke key") << "invoke=start()" << 0 << QString() << QStringList { "start()" };
        // The blanks go before conversion, so " 9 " is read as 9.
        QTest::newRow("value trimmed") << "count= 9 " << 9 << QString() << QStringList();
    }

    void assignmentsAndCalls()
    {
        QFETCH(QString, config);
        QFETCH(int, count);
        QFETCH(QString, label);
        QFETCH(QStringList, calls);
        Target target;
        ObjectModel::instance()->init(&target, config);
        QCOMPARE(target.m_count, count);
        QCOMPARE(target.m_label, label);
        QCOMPARE(target.calls, calls);
    }

    void failures_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("message");
        QTest::newRow("bare name") << "start"
                                   << "\"target\" \"method start not recognized start \"";
        // With a second equal sign the item is not taken as an assignment. It is tried as a call
        // and fails for want of parentheses, hence the message about a method.
        QTest::newRow("two equal signs") << "a=b=c"
                                         << "\"target\" \"method a=b=c not recognized a=b=c \"";
        QTest::newRow("unknown method") << "stop()"
                                        << "\"target\" \"method stop not found\"";
        // The name keeps its trailing blank, which is why the message has two blanks before "not
        // found".
        QTest::newRow("blank before parenthesis") << "start ()"
                                                  << "\"target\" \"method start  not found\"";
        // The message lists the candidates, so it also depends on the order in which Target
        // declares the overloads.
        QTest::newRow("same arity overloads")
            << "twin(1)"
            << "\"target\" \"too many possible methods with name twin(int),twin(QString)\"";
        QTest::newRow("with and without parameter")
            << "maybe(1)"
            << "\"target\" \"too many possible methods with name maybe(),maybe(int)\"";
    }

    void failures()
    {
        QFETCH(QString, call);
        QFETCH(QString, message);
        Target target;
        // Must come before the call. The text has to match exactly, and the test also fails if the
        // message never arrives.
        QTest::ignoreMessage(QtCriticalMsg, qPrintable(message));
        ObjectModel::instance()->init(&target, call);
        QVERIFY(target.calls.isEmpty());
    }

    void badValuesRefused_data()
    {
        QTest::addColumn<QString>("config");
        QTest::addColumn<QString>("message");
        // The debug stream puts strings in quotes and escapes a quote inside them, so the value's
        // own quote appears in the log with a backslash before it.
        QTest::newRow("unterminated quote")
            << "count=\"23457"
            << "\"target\" \" property `count` refuses `\\\"23457`, not a value of type int\"";
        QTest::newRow("trailing garbage")
            << "count=23459x"
            << "\"target\" \" property `count` refuses `23459x`, not a value of type int\"";
        // Above 2147483647, the largest 32-bit int, so it must be refused rather than wrapped or
        // cut.
        QTest::newRow("huge count")
            << "count=99999999999"
            << "\"target\" \" property `count` refuses `99999999999`, not a value of type int\"";
        QTest::newRow("empty number") << "count="
                                      << "\"target\" \" property `count` refuses ``, not a value of type int\"";
        // Arguments are counted from 1 in the message: the number is the second parameter of
        // pair().
        QTest::newRow("argument with unterminated quote")
            << "pair(x,\"23458)"
            << "\"target\" \"method pair argument 2 refuses `\\\"23458`, not a value of type int\"";
        QTest::newRow("argument with trailing garbage")
            << "pair(x,12y)"
            << "\"target\" \"method pair argument 2 refuses `12y`, not a value of type int\"";
        QTest::newRow("huge argument") << "pair(x,-99999999999)"
                                       << "\"target\" \"method pair argument 2 refuses `-99999999999`, not a value "
                                          "of type int\"";
        // The message gives the length in place of the value: 12a4 has four characters.
        QTest::newRow("secret argument masked")
            << "setPin(12a4)"
            << "\"target\" \"method setPin argument 1 refuses `<4 znakova>`, not a value of type int\"";
    }

    void badValuesRefused()
    {
        QFETCH(QString, config);
        QFETCH(QString, message);
        Target target;
        // Neither the default 0 nor a value from the table, so a refused assignment that still
        // reset or changed the property would show.
        target.m_count = 3;
        LogCapture log;
        ObjectModel::instance()->init(&target, config);
        // The two counts belong together: one critical message in all, and it is the expected one.
        QCOMPARE(log.count(QString(), QtCriticalMsg), 1);
        QCOMPARE(log.count(message, QtCriticalMsg), 1);
        QCOMPARE(target.m_count, 3);
        QVERIFY(target.calls.isEmpty());
    }

    void walkToCompanion()
    {
        Target owner;
        Target companion;
        companion.setObjectName(QStringLiteral("companion"));
        // The companion is filed under a class name it does not have, so the steps below can
        // succeed only through this link.
        owner.is(QStringLiteral("QSerialPort"), &companion);
        ObjectModel::instance()->init(&owner, QStringLiteral("QSerialPort::count=4;QSerialPort::start()"));
        QCOMPARE(companion.m_count, 4);
        QCOMPARE(companion.calls, QStringList { "start()" });
        // The assignment must land on the companion alone and leave the owner at its default.
        QCOMPARE(owner.m_count, 0);

        // The owner is still named "target", so the failed step is reported under that name. Each
        // expected message is announced just before the call that causes it.
        QTest::ignoreMessage(QtCriticalMsg, "\"target\" Nije Klasa  (\"Printer\", \"count\")");
        QVERIFY(!ObjectModel::instance()->loadProperty(&owner, QStringLiteral("Printer::count"), QStringLiteral("1")));
        QTest::ignoreMessage(QtCriticalMsg, "\"Object Printer::start() not found\"");
        QVERIFY(!ObjectModel::instance()->invokeObjectMethod(&owner, QStringLiteral("Printer::start()")));
    }

    void propertyConversion()
    {
        Target target;
        // The text "true" has to become a bool before it is stored.
        QVERIFY(ObjectModel::instance()->loadProperty(&target, QStringLiteral("enabled"), QStringLiteral("true")));
        QVERIFY(target.m_enabled);
        QTest::ignoreMessage(QtCriticalMsg,
                             "\"target\" \" property `missing` cannot be set to `x`, does this prperty exist?\"");
        QVERIFY(!ObjectModel::instance()->loadProperty(&target, QStringLiteral("missing"), QStringLiteral("x")));
        QCOMPARE(target.property("missing").toInt(), 0);
    }

    void secretValuesAreNotLogged()
    {
        Target target;
        // Declared outside the block because the lambda below writes to it by reference and it is
        // read after the handler is gone.
        QStringList lines;
        {
            // The handler lives only for the block, so the collected lines come from init() and
            // not from the comparisons that follow.
            CoreMessageHandler handler;
            connect(&handler, &CoreMessageHandler::onMessage, this, [&](const QString &line) { lines << line; });
            ObjectModel::instance()->init(&target, QStringLiteral("password=tajna;count=3"));
        }
        QCOMPARE(target.m_password, QStringLiteral("tajna"));
        // Shows that something was logged at all. Without it, the missing password would prove
        // nothing.
        QVERIFY(lines.join(QString()).contains(QStringLiteral("count")));
        QVERIFY(!lines.join(QString()).contains(QStringLiteral("tajna")));
    }

    void invokeByPath()
    {
        Target target;
        ObjectModel::instance()->registerObject(QStringLiteral("/t"), &target);
        QVERIFY(ObjectModel::instance()->invokeObjectMethod(QStringLiteral("/t"), QStringLiteral("start()")));
        QCOMPARE(target.calls, QStringList { "start()" });
        // The registry outlives this test, so the entry is taken out while the target still
        // exists.
        ObjectModel::instance()->pathMap.clear();
    }
};

QTEST_GUILESS_MAIN(TestObjectLoader)
#include "tst_objectloader.moc"
