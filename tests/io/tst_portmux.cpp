/*
 * Checks a multiplexer that carries several channels over one line: a tilde and a channel
 * character select the channel, and a tilde inside the data is doubled. The writing tests compare
 * the frames sent down, the reading tests feed raw bytes and collect what comes up per channel,
 * and one test joins two multiplexers through a fake device. The reader keeps its selection, and a
 * tilde still waiting for the next character, from one read() to the next, so the order of calls
 * is part of the input.
 */
#include "fakedevice.h"
#include "io/protocols/portmux.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// Every channel signal of a multiplexer, as "channel:bytes" in emission order.
struct Listener
{
    // The lambdas hold this, while the connections end with mux and not with the listener. A
    // listener must therefore not be moved or copied, and has to exist as long as mux emits.
    explicit Listener(PortMUX *mux)
    {
        // The first list takes the signal with the channel character, the second the ten numbered
        // signals for 0 to 9, so data for channel A shows up in the first alone.
        QObject::connect(mux, qOverload<QByteArray, char>(&PortMUX::received), mux,
                         [this](QByteArray data, char channel) { any << QByteArray(1, channel) + ':' + data; });
        const QList<void (PortMUX::*)(QByteArray)> numbered {
            &PortMUX::received0, &PortMUX::received1, &PortMUX::received2, &PortMUX::received3, &PortMUX::received4,
            &PortMUX::received5, &PortMUX::received6, &PortMUX::received7, &PortMUX::received8, &PortMUX::received9
        };
        for (int i = 0; i < numbered.size(); ++i) {
            QObject::connect(mux, numbered.at(i), mux,
                             [this, i](QByteArray data) { digits << QByteArray::number(i) + ':' + data; });
        }
    }
    QList<QByteArray> any;
    QList<QByteArray> digits;
};

} // namespace

class TestPortMUX : public QObject
{
    Q_OBJECT

private slots:
    void writeOnChannels_data()
    {
        QTest::addColumn<int>("channel");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QByteArray>("frame");

        // Bytes 61 7e 62 on channel 2 become 7e 32 for the selection, then 61, the doubled 7e 7e,
        // and 62.
        QTest::newRow("tilde doubled") << 2 << QByteArray::fromHex("617e62") << QByteArray::fromHex("7e32617e7e62");
        QTest::newRow("single tilde") << 0 << QByteArray("~") << QByteArray::fromHex("7e307e7e");
        QTest::newRow("empty") << 9 << QByteArray() << QByteArray::fromHex("7e39");
        QTest::newRow("binary") << 5 << QByteArray("\x00\xff\r", 3) << QByteArray("~5\x00\xff\r", 5);
    }

    void writeOnChannels()
    {
        QFETCH(int, channel);
        QFETCH(QByteArray, data);
        QFETCH(QByteArray, frame);

        PortMUX mux;
        QSignalSpy down(&mux, qOverload<QByteArray>(&PortMUX::sent));
        QList<QByteArray> before;
        connect(&mux, qOverload<QByteArray, char>(&PortMUX::sent), this, [&](QByteArray bytes, char c) {
            // The signal with the channel has to come before the framed bytes go down, so none may
            // have been counted yet.
            QCOMPARE(down.count(), 0);
            before << QByteArray(1, c) + bytes;
        });
        const QByteArray slot = "write" + QByteArray::number(channel);
        QVERIFY(QMetaObject::invokeMethod(&mux, slot.constData(), Q_ARG(QByteArray, data)));
        QCOMPARE(before, QList<QByteArray> { QByteArray::number(channel) + data });
        QCOMPARE(down.count(), 1);
        QCOMPARE(down.at(0).at(0).toByteArray(), frame);
    }

    void writeWithoutChannelPassesThrough()
    {
        PortMUX mux;
        QSignalSpy down(&mux, qOverload<QByteArray>(&PortMUX::sent));
        QSignalSpy channelled(&mux, qOverload<QByteArray, char>(&PortMUX::sent));
        mux.write(QByteArray("a~b"));
        QCOMPARE(down.at(0).at(0).toByteArray(), QByteArray("a~b"));
        QCOMPARE(channelled.count(), 0);
    }

    void readSortsIntoChannels_data()
    {
        QTest::addColumn<QList<QByteArray>>("calls");
        QTest::addColumn<QList<QByteArray>>("any");
        QTest::addColumn<QList<QByteArray>>("digits");
        QTest::addColumn<QStringList>("warnings");

        using L = QList<QByteArray>;
        QTest::newRow("two channels, then the last one holds")
            << L { "~1xy~3z", "w" } << L { "1:xy", "3:z", "3:w" } << L { "1:xy", "3:z", "3:w" } << QStringList {};
        // Data is gathered per channel during one call and goes up in channel order: c and d join
        // to 3:cd, and 1:a precedes them although c arrived first.
        QTest::newRow("lower channel first")
            << L { "~3c~1a~3d" } << L { "1:a", "3:cd" } << L { "1:a", "3:cd" } << QStringList {};
        QTest::newRow("selection split over calls") << L { "~", "5q" } << L { "5:q" } << L { "5:q" } << QStringList {};
        QTest::newRow("doubled tilde is data") << L { "~0~~" } << L { "0:~" } << L { "0:~" } << QStringList {};
        // The tilde that ends the first call is held back; the next call opens with another, and
        // the pair becomes one data byte in front of b.
        QTest::newRow("doubled tilde split over calls")
            << L { "~0a~", "~b" } << L { "0:a", "0:~b" } << L { "0:a", "0:~b" } << QStringList {};
        QTest::newRow("channel outside the digits") << L { "~Ahi" } << L { "A:hi" } << L {} << QStringList {};
        QTest::newRow("repeated selections carry no data")
            << L { "~4a~4~4~4~4~4b" } << L { "4:ab" } << L { "4:ab" } << QStringList {};
        QTest::newRow("tilde before any selection")
            << L { "~~" } << L {} << L {} << QStringList { "\"mux\"  nije podesen prijemni kanal za znak  ~" };
        // The warning prints the byte as a signed hex number: 0xF0 is -16 as a signed char, hence
        // -10, while A is 41.
        QTest::newRow("data before any selection")
            << L { "A\xF0~1b" } << L { "1:b" } << L { "1:b" }
            << QStringList { "\"mux\"  nije odabran kanal za znak  41", "\"mux\"  nije odabran kanal za znak  -10" };
        // The length is given because the text holds a NUL. After tilde and NUL no channel is
        // selected, so z, 7a in hex, is dropped with a warning.
        QTest::newRow("NUL deselects") << L { QByteArray("~1a~\x00z", 6) } << L { "1:a" } << L { "1:a" }
                                       << QStringList { "\"mux\"  nije odabran kanal za znak  7a" };
    }

    void readSortsIntoChannels()
    {
        QFETCH(QList<QByteArray>, calls);
        QFETCH(QList<QByteArray>, any);
        QFETCH(QList<QByteArray>, digits);
        QFETCH(QStringList, warnings);

        PortMUX mux;
        mux.setObjectName(QStringLiteral("mux"));
        Listener listener(&mux);
        QSignalSpy raw(&mux, qOverload<QByteArray>(&PortMUX::received));
        for (const QString &warning : warnings)
            QTest::ignoreMessage(QtWarningMsg, warning.toUtf8().constData());
        for (const QByteArray &call : calls)
            mux.read(call);
        QCOMPARE(listener.any, any);
        QCOMPARE(listener.digits, digits);
        // The raw signal repeats the bytes of each call unchanged, even when no channel takes
        // them.
        QCOMPARE(raw.count(), calls.size());
        for (int i = 0; i < calls.size(); ++i)
            QCOMPARE(raw.at(i).at(0).toByteArray(), calls.at(i));
    }

    void readWithChannelPassesUp()
    {
        PortMUX mux;
        Listener listener(&mux);
        // With the channel passed in, the bytes are not parsed: the tilde stays in the data, and
        // the numbered signal for 7 keeps quiet.
        mux.read(QByteArray("x~"), '7');
        QCOMPARE(listener.any, QList<QByteArray> { "7:x~" });
        QVERIFY(listener.digits.isEmpty());
    }

    // Two multiplexers back to back: each channel's stream arrives whole at the far side.
    void channelsCrossUnchanged()
    {
        FakeDevice wire;
        PortMUX near;
        PortMUX far;
        connect(&near, SIGNAL(sent(QByteArray)), &wire, SLOT(write(QByteArray)));
        connect(&wire, SIGNAL(sent(QByteArray)), &far, SLOT(read(QByteArray)));
        Listener listener(&far);

        near.write5(QByteArray("~"));
        near.write5(QByteArray("a~~b"));
        near.write0(QByteArray("zero"));
        // This puts a selection without data on the wire, so the far side has nothing to report:
        // five writes give four entries below.
        near.write9(QByteArray());
        near.write5(QByteArray("~c"));
        QCOMPARE(listener.digits, (QList<QByteArray> { "5:~", "5:a~~b", "0:zero", "5:~c" }));

        // The same stream fed one byte at a time gives the same data per channel.
        PortMUX slow;
        Listener slowListener(&slow);
        // The pieces now come up in other sizes, so the bytes of channel 5 are joined before
        // comparing: ~, a~~b and ~c give ~a~~b~c.
        for (const char byte : wire.written())
            slow.read(QByteArray(1, byte));
        QByteArray five;
        for (const QByteArray &piece : slowListener.digits) {
            if (piece.startsWith("5:"))
                five += piece.mid(2);
        }
        QCOMPARE(five, QByteArray("~a~~b~c"));
    }

    void creatableWithoutParent()
    {
        // newInstance() returns null unless a constructor can be called through the meta-object
        // without arguments. The object has no parent, so the test deletes it.
        QObject *made = PortMUX::staticMetaObject.newInstance();
        QVERIFY(made);
        QVERIFY(made->qt_metacast(IODevice_iid));
        delete made;
    }
};

QTEST_GUILESS_MAIN(TestPortMUX)
#include "tst_portmux.moc"
