/*
 * Drives a GenericPLC through its model string, incoming bytes and the object registry, and
 * compares the resulting line states and signals. A model such as "6:3" sizes the input and output
 * states and fills them with question marks; messages starting with "u" or "i" then replace the
 * inputs or the outputs. ChangeLog gathers four signals into one list, so the order between
 * different signals can be checked, which separate spies would not show. It is created after the
 * setup calls, so their signals stay out of the expected lists.
 */
#include "io/peripherals/genericplc.h"
#include "registry/objectmodel.h"

#include "../common/logcapture.h"

#include <QSignalSpy>
#include <QTest>

// Change signals of a controller in the order they came.
class ChangeLog : public QObject
{
public:
    explicit ChangeLog(GenericPLC *plc)
    {
        connect(plc, &GenericPLC::digitalInputChanged, this, [this](const QString &s) { events << "in " + s; });
        connect(plc, &GenericPLC::digitalOutputChanged, this, [this](const QString &s) { events << "out " + s; });
        connect(plc, &GenericPLC::modelChanged, this, [this](const QString &s) { events << "model " + s; });
        // The explicit size keeps zero bytes, and Latin-1 turns each byte into exactly one
        // character.
        connect(plc, &GenericPLC::received, this,
                [this](const QByteArray &b) { events << "rx " + QString::fromLatin1(b.constData(), b.size()); });
    }
    QStringList events;
};

class TestGenericPLC : public QObject
{
    Q_OBJECT

private slots:
    void model_data()
    {
        // The output state before the model is set; it shows whether the model replaces it.
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("digitalInput");
        QTest::addColumn<QString>("digitalOutput");
        QTest::addColumn<QStringList>("events");

        // Six inputs and three outputs become unknown, and the model signal comes last, after both
        // states are in place.
        QTest::newRow("inputs and outputs") << ""
                                            << "6:3"
                                            << "??????"
                                            << "???" << QStringList { "in ??????", "out ???", "model 6:3" };
        // Without a colon only the inputs are resized; the outputs stay "10" and send no signal.
        QTest::newRow("no colon keeps outputs") << "10"
                                                << "4"
                                                << "????"
                                                << "10" << QStringList { "in ????", "model 4" };
        QTest::newRow("no inputs") << ""
                                   << "0:2"
                                   << ""
                                   << "??" << QStringList { "out ??", "model 0:2" };
        // Neither part gives a usable count, so the output goes from "1" to empty and is
        // signalled. The input was empty already and stays silent.
        QTest::newRow("not numbers") << "1"
                                     << "x:-2"
                                     << ""
                                     << "" << QStringList { "out ", "model x:-2" };
        // Both states were empty before, so only the model itself changes.
        QTest::newRow("empty parts") << ""
                                     << ":"
                                     << ""
                                     << "" << QStringList { "model :" };
    }

    void model()
    {
        QFETCH(QString, output);
        QFETCH(QString, model);
        QFETCH(QString, digitalInput);
        QFETCH(QString, digitalOutput);
        QFETCH(QStringList, events);

        GenericPLC plc;
        plc.setDigitalOutput(output);
        ChangeLog log(&plc);
        plc.setModel(model);
        QCOMPARE(plc.model(), model);
        QCOMPARE(plc.digitalInput(), digitalInput);
        QCOMPARE(plc.digitalOutput(), digitalOutput);
        QCOMPARE(log.events, events);

        // Setting the same model a second time must send no signal at all.
        log.events.clear();
        plc.setModel(model);
        QCOMPARE(log.events, QStringList());
    }

    void countsBounded_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<bool>("accepted");

        // Exactly 4096 lines on one side are still accepted; the row with 4097 is the first count
        // refused.
        QTest::newRow("most inputs") << QStringLiteral("4096:1") << true;
        QTest::newRow("most outputs") << QStringLiteral("1:4096") << true;
        QTest::newRow("huge inputs") << QStringLiteral("2000000000:5") << false;
        QTest::newRow("huge outputs") << QStringLiteral("5:2000000000") << false;
        QTest::newRow("one past the bound") << QStringLiteral("4097") << false;
        // Twenty digits do not fit an int. Unlike 2000000000, this row expects the model to be
        // kept, with both states within MaxLines.
        QTest::newRow("overflowing number") << QStringLiteral("99999999999999999999:2") << true;
    }

    void countsBounded()
    {
        QFETCH(QString, model);
        QFETCH(bool, accepted);

        GenericPLC plc;
        plc.setObjectName(QStringLiteral("plc"));
        // A known model to fall back on: after a refusal the model must still read "1:1" and each
        // state must be a single question mark.
        plc.setModel(QStringLiteral("1:1"));
        ChangeLog changes(&plc);
        LogCapture log;
        plc.setModel(model);
        // A refusal logs exactly one warning containing this word, and an accepted model logs
        // none.
        QCOMPARE(log.count(QStringLiteral("odbijen"), QtWarningMsg), accepted ? 0 : 1);
        if (accepted) {
            QCOMPARE(plc.model(), model);
            QVERIFY(plc.digitalInput().size() <= GenericPLC::MaxLines);
            QVERIFY(plc.digitalOutput().size() <= GenericPLC::MaxLines);
        } else {
            QCOMPARE(plc.model(), QStringLiteral("1:1"));
            QCOMPARE(plc.digitalInput(), QStringLiteral("?"));
            QCOMPARE(plc.digitalOutput(), QStringLiteral("?"));
            // The refusal has to come before any state is touched, so not even the input signal
            // may appear.
            QCOMPARE(changes.events, QStringList());
        }
    }

    void messages_data()
    {
        QTest::addColumn<QList<QByteArray>>("chunks");
        QTest::addColumn<QString>("digitalInput");
        QTest::addColumn<QString>("digitalOutput");
        QTest::addColumn<QStringList>("events");

        using Chunks = QList<QByteArray>;
        // A message runs from its letter to the next "u" or "i", so "u010i11" splits into inputs
        // 010 and outputs 11. The raw bytes are signalled after the states.
        QTest::newRow("inputs then outputs") << Chunks { "u010i11" } << "010"
                                             << "11" << QStringList { "in 010", "out 11", "rx u010i11" };
        // The second chunk has no leading letter, so it is not appended to the first: the inputs
        // stay "01" and "011" is only passed on.
        QTest::newRow("message not joined across chunks") << Chunks { "u01", "011" } << "01"
                                                          << "???" << QStringList { "in 01", "rx u01", "rx 011" };
        QTest::newRow("other letters ignored") << Chunks { "xyz" } << "????"
                                               << "???" << QStringList { "rx xyz" };
        // The states equal those the model has set, so only the raw bytes are signalled.
        QTest::newRow("same state, no change") << Chunks { "u????i???" } << "????"
                                               << "???" << QStringList { "rx u????i???" };
        // Everything after the letter is state text, the carriage return included.
        QTest::newRow("upper case and digits belong to the message")
            << Chunks { "uA1B0\r" } << "A1B0\r"
            << "???" << QStringList { "in A1B0\r", "rx uA1B0\r" };
        // Six bytes: the state stops at the zero byte and becomes "10", while the received signal
        // carries all six. The literal is split because "\001" in one piece would be a single
        // octal escape.
        QTest::newRow("data ends at a zero byte")
            << Chunks { QByteArray("u10\0"
                                   "01",
                                   6) }
            << "10"
            << "???" << QStringList { "in 10", QString("rx u10") + QChar(0) + "01" };
        // A letter with nothing after it empties the state, which counts as a change from question
        // marks.
        QTest::newRow("empty states") << Chunks { "ui" } << ""
                                      << "" << QStringList { "in ", "out ", "rx ui" };
        // Both messages are applied in turn, so the inputs pass through "1" and each step has its
        // own signal.
        QTest::newRow("last message wins") << Chunks { "u1u0" } << "0"
                                           << "???" << QStringList { "in 1", "in 0", "rx u1u0" };
        QTest::newRow("bytes above 0x7F one character each")
            << Chunks { "i\xe9\x01" } << "????" << QString::fromLatin1("\xe9\x01")
            << QStringList { QString::fromLatin1("out \xe9\x01"), QString::fromLatin1("rx i\xe9\x01") };
    }

    void messages()
    {
        QFETCH(QList<QByteArray>, chunks);
        QFETCH(QString, digitalInput);
        QFETCH(QString, digitalOutput);
        QFETCH(QStringList, events);

        GenericPLC plc;
        plc.setModel(QStringLiteral("4:3"));
        ChangeLog log(&plc);
        for (const QByteArray &chunk : chunks)
            plc.read(chunk);
        QCOMPARE(plc.digitalInput(), digitalInput);
        QCOMPARE(plc.digitalOutput(), digitalOutput);
        QCOMPARE(log.events, events);
    }

    void processDataDirectly()
    {
        GenericPLC plc;
        QSignalSpy in(&plc, &GenericPLC::digitalInputChanged);
        // Neither empty data nor a message with another letter may touch the inputs.
        plc.processData(QByteArray());
        plc.processData("x1");
        QCOMPARE(in.count(), 0);
        plc.processData("u1");
        QCOMPARE(plc.digitalInput(), QStringLiteral("1"));
    }

    void writePassesThrough()
    {
        GenericPLC plc;
        QSignalSpy sent(&plc, &GenericPLC::sent);
        QSignalSpy received(&plc, &GenericPLC::received);
        // The length is given because the constructor would otherwise stop at the zero byte and
        // lose the "x".
        plc.write(QByteArray("o1\0x", 4));
        QCOMPARE(sent.count(), 1);
        QCOMPARE(sent.at(0).at(0).toByteArray(), QByteArray("o1\0x", 4));
        // Written bytes go out only; they are not looped back as received data.
        QCOMPARE(received.count(), 0);
    }

    void configuredByName()
    {
        // Registered first, so that newObject() can find the class by its name.
        ObjectModel::instance()->registerMetaObject(&GenericPLC::staticMetaObject);
        QScopedPointer<QObject> object(ObjectModel::newObject(QStringLiteral("GenericPLC")));
        auto *plc = qobject_cast<GenericPLC *>(object.data());
        QVERIFY(plc);
        // "%3A" is an encoded colon, so the property becomes "2:1": two inputs and one output.
        ObjectModel::instance()->init(plc, QStringLiteral("model=2%3A1"));
        QCOMPARE(plc->digitalInput(), QStringLiteral("??"));
        QCOMPARE(plc->digitalOutput(), QStringLiteral("?"));
    }
};

QTEST_GUILESS_MAIN(TestGenericPLC)
#include "tst_genericplc.moc"
