/*
 * Tests how a keypad object turns raw bytes into lines. Chunks are passed to read, which collects
 * them until a CR or LF and then announces the line twice, first as a number and then as text. A
 * small recorder puts both signals into one list, so the tests compare contents and order
 * together. The remaining tests cover the length limit and creation by class name.
 */
#include "io/peripherals/keypad.h"
#include "registry/objectmodel.h"

#include <QSignalSpy>
#include <QTest>

// Lines as the keypad announced them, in signal order.
class LineLog : public QObject
{
public:
    // Both connections use the recorder as context, so they end with it. It declares no signals or
    // slots and so needs no Q_OBJECT.
    explicit LineLog(KeyPad *keypad)
    {
        connect(keypad, &KeyPad::inputInt, this, [this](int value) { events << QStringLiteral("int %1").arg(value); });
        connect(keypad, &KeyPad::inputString, this,
                [this](const QString &text) { events << QStringLiteral("str ") + text; });
    }
    // The prefix tells which signal an entry came from; the rest is its value.
    QStringList events;
};

class TestKeyPad : public QObject
{
    Q_OBJECT

private slots:
    // An empty line is not announced, so CR LF in either order ends just one line. Text that is
    // not a number still gives both events, with 0 as the number.
    void lines_data()
    {
        QTest::addColumn<QList<QByteArray>>("chunks");
        QTest::addColumn<QStringList>("events");

        using Chunks = QList<QByteArray>;
        QTest::newRow("number with CR LF") << Chunks { "12\r\n" } << QStringList { "int 12", "str 12" };
        QTest::newRow("letters") << Chunks { "ABC\r" } << QStringList { "int 0", "str ABC" };
        QTest::newRow("line over two reads") << Chunks { "1", "2\n" } << QStringList { "int 12", "str 12" };
        QTest::newRow("terminators alone") << Chunks { "\r\n\r\n" } << QStringList {};
        QTest::newRow("LF CR ends one line") << Chunks { "4\n\r" } << QStringList { "int 4", "str 4" };
        QTest::newRow("negative") << Chunks { "-5\n" } << QStringList { "int -5", "str -5" };
        QTest::newRow("plus sign") << Chunks { "+8\n" } << QStringList { "int 8", "str +8" };
        QTest::newRow("leading blank") << Chunks { " 7\n" } << QStringList { "int 7", "str  7" };
        // A blank before the digits is accepted by the number conversion, one after them makes it
        // 0. The text keeps both.
        QTest::newRow("trailing blank") << Chunks { "7 \n" } << QStringList { "int 0", "str 7 " };
        QTest::newRow("sign only") << Chunks { "-\n" } << QStringList { "int 0", "str -" };
        // The number is read with 64 bits and then cut to its low 32: 3870000123456 becomes
        // 234589760. Only the text carries the full code.
        QTest::newRow("13-digit bar code")
            << Chunks { "3870000123456\r" }
            << QStringList { QStringLiteral("int %1").arg(int(quint32(3870000123456LL))), "str 3870000123456" };
        // The low 32 bits of the largest value are all ones, which is -1; those of the smallest
        // are all zero. One past the largest cannot be converted and gives 0 as well.
        QTest::newRow("largest 64-bit") << Chunks { "9223372036854775807\n" }
                                        << QStringList { "int -1", "str 9223372036854775807" };
        QTest::newRow("smallest 64-bit") << Chunks { "-9223372036854775808\n" }
                                         << QStringList { "int 0", "str -9223372036854775808" };
        QTest::newRow("past 64 bits") << Chunks { "9223372036854775808\n" }
                                      << QStringList { "int 0", "str 9223372036854775808" };
        // The line ends for both signals at a zero byte, but the bytes up to the terminator are
        // used up with it.
        QTest::newRow("zero byte in the middle")
            << Chunks { QByteArray("12\0ab\n", 6) } << QStringList { "int 12", "str 12" };
        // The line is not empty in bytes, so it is announced, though its text is. The literal is
        // split because a 5 right after the zero would become part of the octal escape.
        QTest::newRow("zero byte first") << Chunks { QByteArray("\0"
                                                                "5\n",
                                                                3) }
                                         << QStringList { "int 0", "str " };
        QTest::newRow("UTF-8 text") << Chunks { "\xc5\xa1"
                                                "ifra\n" }
                                    << QStringList { "int 0", QString::fromUtf8("str šifra") };
        // What follows the last terminator is kept, so the 3 is announced only when the next chunk
        // ends it.
        QTest::newRow("two lines, rest kept")
            << Chunks { "1\n2\r3", "\n" } << QStringList { "int 1", "str 1", "int 2", "str 2", "int 3", "str 3" };
        QTest::newRow("no terminator") << Chunks { "123" } << QStringList {};
    }

    void lines()
    {
        QFETCH(QList<QByteArray>, chunks);
        QFETCH(QStringList, events);

        KeyPad keypad;
        LineLog log(&keypad);
        QSignalSpy sent(&keypad, &KeyPad::sent);
        for (const QByteArray &chunk : chunks)
            keypad.read(chunk);
        QCOMPARE(log.events, events);
        // Reading must not send anything back to the device.
        QCOMPARE(sent.count(), 0);
    }

    void overlongLineIsDroppedOnce()
    {
        KeyPad keypad;
        keypad.setObjectName(QStringLiteral("kp"));
        LineLog log(&keypad);
        // Ten bytes over the bound and split at 3000, so the limit is passed only in the second
        // read; with the 4096 of the warning that is 3000 and then 1106 nines.
        const QByteArray longLine(KeyPad::maxLine + 10, '9');
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^\"kp\" linija duza od 4096"));
        keypad.read(longLine.left(3000));
        keypad.read(longLine.mid(3000) + "\r\n");
        // The rest of the dropped line must not leak into the next one, so 42 arrives whole and is
        // the first thing announced.
        keypad.read("42\n");
        QCOMPARE(log.events, (QStringList { "int 42", "str 42" }));

        // A line of exactly the bound is still whole.
        keypad.read(QByteArray(KeyPad::maxLine, 'a') + "\n");
        // Two events from 42 and two from this line. The last one is the text, four characters of
        // prefix plus the full bound.
        QCOMPARE(log.events.size(), 4);
        QCOMPARE(log.events.last().size(), 4 + KeyPad::maxLine);
    }

    void createdByName()
    {
        ObjectModel::instance()->registerMetaObject(&KeyPad::staticMetaObject);
        // The object comes without a parent, so the caller has to delete it.
        QScopedPointer<QObject> object(ObjectModel::newObject(QStringLiteral("KeyPad")));
        QVERIFY(qobject_cast<KeyPad *>(object.data()));
        QVERIFY(!object->parent());
    }
};

// No widgets are used, so a core application without a display is enough.
QTEST_GUILESS_MAIN(TestKeyPad)
#include "tst_keypad.moc"
