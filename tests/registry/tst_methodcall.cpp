/*
 * Checks how a textual call such as "pair(x,7)" is split into name and arguments, matched against
 * the methods of a class and finally invoked. Callee offers overloads and parameter types to
 * choose among and writes down what reached it, so results are compared as plain strings. The
 * tables move from text alone, through candidate signatures, to real invocation and to steps of
 * the form Class::call() that go to another object first. Objects are created anew for each row,
 * so recorded calls do not carry over.
 */
#include "core/object.h"
#include "registry/methodcall.h"

#include <QTest>
#include <QTimer>

// Slots to choose among, each recording how it was called.
class Callee : public Object
{
    Q_OBJECT

public:
    explicit Callee(QObject *parent = nullptr)
        : Object(parent)
    {
        // walkStep() tells the reached object by its name, so this one must differ from
        // "companion" and "plain".
        setObjectName(QStringLiteral("callee"));
    }

    // Filled in order of arrival. An empty list shows that no slot ran, which the refused calls
    // rely on.
    QStringList calls;

public slots:
    void start() { calls << QStringLiteral("start()"); }
    void pair(QString text, int number) { calls << QStringLiteral("pair(%1,%2)").arg(text).arg(number); }
    // The two overloads take the same number of parameters, so counting arguments cannot decide
    // between them.
    void twin(int) { calls << QStringLiteral("twin(int)"); }
    void twin(QString) { calls << QStringLiteral("twin(QString)"); }
    // A slot without parameters also accepts a single argument, so maybe(1) fits both overloads
    // while maybe() fits one.
    void maybe() { calls << QStringLiteral("maybe()"); }
    void maybe(int) { calls << QStringLiteral("maybe(int)"); }
    void flag(bool on) { calls << QStringLiteral("flag(%1)").arg(on ? "true" : "false"); }
    // The type held by the variant is recorded beside its text: any(abc) must arrive as a QString,
    // giving "any(QString:abc)".
    void any(QVariant value) { calls << QStringLiteral("any(%1:%2)").arg(value.typeName(), value.toString()); }
    // A short ends at 32767 on the usual platforms, so 40000 has to be refused here although it
    // would fit an int.
    void small(short value) { calls << QStringLiteral("small(%1)").arg(value); }
};

class TestMethodCall : public QObject
{
    Q_OBJECT

private slots:
    void parsing_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<bool>("recognized");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("arguments");
        // Empty parentheses count as one empty argument, not as an empty list.
        QTest::newRow("no arguments") << "start()" << true << "start" << QStringList { "" };
        QTest::newRow("two arguments") << "pair(x,7)" << true << "pair" << QStringList { "x", "7" };
        QTest::newRow("empty argument kept") << "f(a,,b)" << true << "f" << QStringList { "a", "", "b" };
        QTest::newRow("blank is an argument") << "f( )" << true << "f" << QStringList { " " };
        // %3D and %3B are "=" and ";". The bytes C4 8D together form the single UTF-8 character
        // U+010D, so decoding must join bytes before reading them as text.
        QTest::newRow("percent-decoded") << "f(%3D%3B,%C4%8D)" << true << "f"
                                         << QStringList { "=;", QString::fromUtf8("\u010d") };
        // Decoding as for web forms would turn the plus into a blank.
        QTest::newRow("plus stays") << "f(a+b)" << true << "f" << QStringList { "a+b" };
        QTest::newRow("text after the call ignored") << "f(a)g(b)" << true << "f" << QStringList { "a" };
        // The blank stays part of the name. The text is still recognized as a call, but no method
        // is found under "start ", as the candidates table shows.
        QTest::newRow("blank before parenthesis") << "start ()" << true << "start " << QStringList { "" };
        QTest::newRow("closing without opening") << "f)" << true << "f)" << QStringList { "f" };
        // From here on nothing is recognized, and name and arguments are expected to stay empty.
        QTest::newRow("bare name") << "start" << false << QString() << QStringList();
        QTest::newRow("parentheses reversed") << ")f(" << false << QString() << QStringList();
        QTest::newRow("never closed") << "f(a" << false << QString() << QStringList();
        QTest::newRow("empty text") << "" << false << QString() << QStringList();
    }

    void parsing()
    {
        QFETCH(QString, call);
        QFETCH(bool, recognized);
        QFETCH(QString, name);
        QFETCH(QStringList, arguments);
        const MethodCall parsed(call);
        QCOMPARE(parsed.recognized(), recognized);
        QCOMPARE(parsed.name(), name);
        QCOMPARE(parsed.arguments(), arguments);
    }

    void candidates_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<QStringList>("signatures");
        QTest::newRow("exact no-argument call") << "start()" << QStringList { "start()" };
        // The surplus argument does not rule the slot out; invoke() then drops it and calls
        // start().
        QTest::newRow("one argument, no parameters") << "start(1)" << QStringList { "start()" };
        QTest::newRow("by number of arguments") << "pair(x,7)" << QStringList { "pair(QString,int)" };
        QTest::newRow("too few arguments") << "pair(x)" << QStringList();
        // The lists are compared in order, so candidates must come in the order in which Callee
        // declares them.
        QTest::newRow("same arity overloads") << "twin(1)" << QStringList { "twin(int)", "twin(QString)" };
        QTest::newRow("with and without parameter") << "maybe(1)" << QStringList { "maybe()", "maybe(int)" };
        QTest::newRow("no-argument call is exact") << "maybe()" << QStringList { "maybe()" };
        QTest::newRow("blank before parenthesis") << "start ()" << QStringList();
        QTest::newRow("unknown") << "stop()" << QStringList();
        // Neither setId(int) nor idChanged(int) is declared in Callee: the search has to include
        // inherited methods, and signals as well as slots.
        QTest::newRow("inherited slot") << "setId(4)" << QStringList { "setId(int)" };
        QTest::newRow("signal") << "idChanged(4)" << QStringList { "idChanged(int)" };
    }

    void candidates()
    {
        QFETCH(QString, call);
        QFETCH(QStringList, signatures);
        // The static meta-object is enough to find candidates; no instance is created.
        QCOMPARE(MethodCall(call).candidates(&Callee::staticMetaObject), signatures);
    }

    void invoke_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("invoked");
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("no arguments") << "start()" << true << QStringList { "start()" };
        // %2C becomes a comma only after the arguments are separated. The text stays one argument
        // "a,b" and pair() gets two; decoding first would make three.
        QTest::newRow("converted arguments") << "pair(a%2Cb,-7)" << true << QStringList { "pair(a,b,-7)" };
        QTest::newRow("argument dropped for a slot without parameters")
            << "start(1)" << true << QStringList { "start()" };
        QTest::newRow("bool argument") << "flag(true)" << true << QStringList { "flag(true)" };
        QTest::newRow("variant argument") << "any(abc)" << true << QStringList { "any(QString:abc)" };
        // One argument that does not convert refuses the whole call. 12y must not be read as 12.
        QTest::newRow("number with garbage") << "pair(x,12y)" << false << QStringList();
        QTest::newRow("number out of range") << "small(40000)" << false << QStringList();
        QTest::newRow("empty number") << "pair(x,)" << false << QStringList();
        QTest::newRow("not recognized") << "start" << false << QStringList();
        QTest::newRow("no such method") << "stop()" << false << QStringList();
        QTest::newRow("ambiguous") << "twin(1)" << false << QStringList();
        // The object already is of the named class, so the step stays on it.
        QTest::newRow("step to itself") << "Callee::start()" << true << QStringList { "start()" };
        QTest::newRow("step to no class") << "Printer::start()" << false << QStringList();
    }

    void invoke()
    {
        QFETCH(QString, text);
        QFETCH(bool, invoked);
        QFETCH(QStringList, calls);
        Callee callee;
        // Result and record are checked together: a refused call returns false and must also leave
        // no trace in the slot list.
        QCOMPARE(MethodCall::invoke(&callee, text), invoked);
        QCOMPARE(callee.calls, calls);
    }

    void invokeWithoutObject() { QVERIFY(!MethodCall::invoke(nullptr, QStringLiteral("start()"))); }

    void walkStep_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("reached");
        QTest::newRow("object of the class") << "callee"
                                             << "Callee"
                                             << "callee";
        QTest::newRow("base class") << "callee"
                                    << "QObject"
                                    << "callee";
        // The companion is itself a Callee. It is reached by the class name given to is(), not by
        // its real class.
        QTest::newRow("companion") << "callee"
                                   << "QSerialPort"
                                   << "companion";
        QTest::newRow("neither") << "callee"
                                 << "Printer" << QString();
        QTest::newRow("plain object of the class") << "plain"
                                                   << "QTimer"
                                                   << "plain";
        // A QTimer is not an Object and has no companions, so only its own class and base classes
        // can match.
        QTest::newRow("plain object, companion name") << "plain"
                                                      << "QSerialPort" << QString();
        QTest::newRow("from no object") << QString() << "QObject" << QString();
    }

    void walkStep()
    {
        QFETCH(QString, from);
        QFETCH(QString, name);
        QFETCH(QString, reached);
        Callee callee;
        Callee companion;
        companion.setObjectName(QStringLiteral("companion"));
        callee.is(QStringLiteral("QSerialPort"), &companion);
        QTimer plain;
        plain.setObjectName(QStringLiteral("plain"));
        // An empty name matches neither branch below and leaves this null, which is the "from no
        // object" row.
        QObject *start = nullptr;
        if (from == QLatin1String("callee"))
            start = &callee;
        else if (from == QLatin1String("plain"))
            start = &plain;
        QObject *found = MethodCall::walkStep(start, name);
        // Null is shown as an empty name, so the objects here need names to be told apart from it.
        QCOMPARE(found ? found->objectName() : QString(), reached);
    }

    void walkedCallReachesTheCompanion()
    {
        Callee callee;
        Callee companion;
        callee.is(QStringLiteral("QSerialPort"), &companion);
        QVERIFY(MethodCall::invoke(&callee, QStringLiteral("QSerialPort::start()")));
        QCOMPARE(companion.calls, QStringList { "start()" });
        // The call must move to the companion, not run on both objects.
        QVERIFY(callee.calls.isEmpty());
    }
};

// Nothing here needs a window, so a core application is enough. The moc output is included below
// because classes with Q_OBJECT are defined in this source file.
QTEST_GUILESS_MAIN(TestMethodCall)
#include "tst_methodcall.moc"
