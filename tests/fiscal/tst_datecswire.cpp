/*
 * Prints one receipt through the FP700 driver against a fake printer in memory and compares
 * everything exchanged with a stored text. In each round tick() lets the driver send, the fake is
 * fed the frames, and its answers go back through reply(), whole or in pieces. When nothing is
 * sent, the test clock moves on instead, so no real time passes and the transcript can repeat
 * exactly.
 */
#include "datecsframes.h"
#include "driverharness.h"
#include "fakedatecs.h"
#include "fiscal/drivers/datecs.h"
#include "logcapture.h"

#include <QFile>
#include <QLoggingCategory>
#include <QSignalSpy>
#include <QTest>

namespace {

// The bytes of a whole receipt both ways and the printer log, one line each, against a stored transcript.
// The fake answers with a NAK, SYN bytes, silence and a lost reply on the way; replies come in pieces, with
// garbage and an over-long frame before them.
class TestDatecsWire : public QObject
{
    Q_OBJECT

private:
    static QString transcriptPath()
    {
        // An unset or empty variable falls back to the current directory, so the test then has to
        // start from the source root.
        const QByteArray root = qgetenv("KASA_SOURCE_DIR");
        return QString::fromLocal8Bit(root.isEmpty() ? QByteArray(".") : root)
            + QStringLiteral("/tests/fiscal/data/datecs_receipt_wire.txt");
    }

private slots:
    // Log messages are part of the transcript, so the categories switched on here affect its
    // content.
    void initTestCase() { QLoggingCategory::setFilterRules(QStringLiteral("kasa.printer.debug=true")); }

    void receiptTranscriptIsUnchanged()
    {
        DriverHarness<FP700> h;
        FakeDatecs fake;
        for (int i = 0; i < 3; ++i)
            fake.script.append(FakeDatecs::Step());
        fake.script.append(FakeDatecs::Step { FakeDatecs::Nak, 0, 0 });
        fake.script.append(FakeDatecs::Step { FakeDatecs::Syn, 0, 2 });
        fake.script.append(FakeDatecs::Step());
        fake.script.append(FakeDatecs::Step { FakeDatecs::Silence, 0, 0 });
        fake.script.append(FakeDatecs::Step());
        fake.script.append(FakeDatecs::Step { FakeDatecs::Lost, 0, 0 });
        // The fake knows operator 1 under another name than the receipt's user 1.
        fake.operators[1] = "Marko";

        FPReceipt receipt;
        receipt.id = 77;
        receipt.user.id = 1;
        receipt.user.name = QStringLiteral("Đorđe Šćepanović");
        // The lines vary in quantity, discount and letters: for i = 4 it is item 204, 2 pieces at
        // 4.75 with 10 percent off, named Čaj 4.
        for (int i = 0; i < 12; ++i) {
            FPSale line;
            line.item = 200 + i;
            line.quantity = 1 + i % 3;
            line.price = 0.75 + i;
            line.discountPercent = i % 4 == 0 ? 10 : 0;
            line.name = i % 2 ? QStringLiteral("Šećer %1").arg(i) : QStringLiteral("Čaj %1").arg(i);
            receipt.sales.append(line);
        }
        FPPayment card;
        card.type = 3;
        card.received = 20;
        FPPayment cash;
        receipt.payments = { card, cash };
        QSignalSpy completed(&receipt, &FPReceipt::completed);

        QStringList transcript;
        LogCapture log;
        h.driver.printReceipt(&receipt);
        int answers = 0;
        // The cap ends a conversation that does not complete; the count of completed signals then
        // fails the test.
        for (int round = 0; round < 600 && completed.isEmpty(); ++round) {
            h.tick();
            const QList<QByteArray> frames = h.takeSent();
            if (frames.isEmpty()) {
                if (h.driver.commands.isEmpty())
                    break;
                // Nothing was sent though commands remain, so the driver is waiting for an answer.
                // Moving the clock by exactly the reply timeout lets it carry on after silence or
                // a lost reply.
                h.clock.step(Datecs::replyTimeout);
                transcript.append(QStringLiteral("step %1").arg(Datecs::replyTimeout));
                continue;
            }
            for (const QByteArray &frame : frames) {
                transcript.append(QStringLiteral("> ") + QString::fromLatin1(frame.toHex(' ')));
                for (const auto &out : fake.feed(frame)) {
                    QByteArray bytes = out.bytes;
                    ++answers;
                    if (answers == 2)
                        bytes.prepend("\x02\x03zz");
                    // A start byte and 300 more: longer than a frame can be, since its length byte
                    // stops at 0xFF.
                    if (answers == 5)
                        bytes.prepend(QByteArray(1, 0x01) + QByteArray(300, 'x'));
                    transcript.append(QStringLiteral("< ") + QString::fromLatin1(bytes.toHex(' ')));
                    // The count modulo 3 picks the delivery: answer 3 arrives byte by byte, answer
                    // 4 in two pieces cut after 7 bytes, answer 5 whole. Answers of up to 8 bytes
                    // are not cut in two.
                    if (answers % 3 == 0) {
                        // A byte at a time, as a slow line delivers it.
                        for (const char b : qAsConst(bytes))
                            h.reply(QByteArray(1, b));
                    } else if (answers % 3 == 1 && bytes.size() > 8) {
                        h.reply(bytes.left(7));
                        h.reply(bytes.mid(7));
                    } else {
                        h.reply(bytes);
                    }
                }
            }
        }
        QCOMPARE(completed.count(), 1);
        QCOMPARE(receipt.fiscalId(), 345);
        // Log lines follow all the wire lines instead of being mixed in with them.
        for (const auto &message : log.messages())
            transcript.append(QStringLiteral("log %1 %2").arg(int(message.first)).arg(message.second));
        const QByteArray actual = transcript.join(QLatin1Char('\n')).toUtf8() + '\n';

        QFile stored(transcriptPath());
        QByteArray expected;
        // A transcript that cannot be opened leaves expected empty, which counts as a difference.
        if (stored.open(QIODevice::ReadOnly))
            expected = stored.readAll();
        if (actual != expected) {
            QFile out(QStringLiteral("datecs_receipt_wire.actual.txt"));
            if (out.open(QIODevice::WriteOnly))
                out.write(actual);
            const QList<QByteArray> want = expected.split('\n');
            const QList<QByteArray> got = actual.split('\n');
            int line = 0;
            // Stops at the first difference or at the end of the shorter text; value() then gives
            // an empty line for the missing side.
            while (line < want.size() && line < got.size() && want.at(line) == got.at(line))
                ++line;
            QFAIL(qPrintable(
                QStringLiteral("transcript differs at line %1 (written to %2):\nwant: %3\ngot:  %4")
                    .arg(line + 1)
                    .arg(out.fileName(), QString::fromUtf8(want.value(line)), QString::fromUtf8(got.value(line)))));
        }
    }
};

} // namespace

QTEST_MAIN(TestDatecsWire)
#include "tst_datecswire.moc"
