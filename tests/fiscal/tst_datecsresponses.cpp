/*
 * Gives DatecsResponses ready replies, made of a command code, data and six status bytes, while a
 * driver has the matching command waiting, then looks at the command queue and at the errors the
 * driver announced. The driver's method queues the command and tick() lets it go out, which comes
 * before read(). No frame is parsed here.
 */
#include "driverharness.h"
#include "fiscal/drivers/datecs.h"
#include "fiscal/drivers/datecsresponses.h"

#include <QSignalSpy>
#include <QTest>

// The meaning of a Datecs reply on its own: which status rows win, what the head command becomes, and how a
// receipt left open by the printer is repaired or refused.
class TestDatecsResponses : public QObject
{
    Q_OBJECT

private slots:
    void status_data()
    {
        QTest::addColumn<QByteArray>("status");
        // The last error the reply reported: a cancel or the common ending may clear it again at once.
        QTest::addColumn<QString>("reported");
        QTest::addColumn<int>("commandsLeft");
        QTest::newRow("clean: the drawer command is done") << QByteArray("000000000000") << QString() << 0;
        QTest::newRow("general error only") << QByteArray("200000000000") << QString::fromUtf8("Opšta greška") << 0;
        // Byte 2, bit 0 is row 16. The error is reported but the command stays in the queue,
        // unlike after a general error.
        QTest::newRow("no paper: kept for a resend") << QByteArray("000001000000") << "Nema papira" << 1;
        QTest::newRow("not permitted: all cancelled")
            << QByteArray("000200000000") << "Poslata komanda nije dozvoljena" << 0;
        QTest::newRow("cover open: kept for a resend") << QByteArray("002000000000") << "Otvoren poklopac" << 1;
        // Rows 9 and 16 are both set and 16 decides, so the lower row does not simply win.
        QTest::newRow("no paper wins over not permitted") << QByteArray("000201000000") << "Nema papira" << 1;
    }
    void status()
    {
        QFETCH(QByteArray, status);
        QFETCH(QString, reported);
        QFETCH(int, commandsLeft);
        DriverHarness<Datecs> h;
        h.driver.openDrawer();
        h.tick();
        QCOMPARE(h.takeSent().size(), 1);
        DatecsResponses responses(h.driver);
        // Attached after the command went out, so it sees just the errors that read() causes.
        QSignalSpy errors(&h.driver, &FiscalPrinter::lastErrorChanged);
        responses.read(qMakePair(uchar(Datecs::CmdDrawer), QByteArray()), QByteArray::fromHex(status));
        // An empty text is the error being cleared, so the last one with words is the one
        // reported.
        QString last;
        for (const QList<QVariant> &change : qAsConst(errors))
            if (!change.first().toString().isEmpty())
                last = change.first().toString();
        QCOMPARE(last, reported);
        QCOMPARE(h.driver.commands.size(), commandsLeft);
    }

    void receiptInfo_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QList<int>>("codes");
        QTest::addColumn<QString>("lastError");
        const int info = Datecs::CmdReceiptInfo;
        // The cancel stands before the repeated question, so the amounts are read again after the
        // open receipt is dealt with.
        QTest::newRow("open with an amount: cancelled, asked again")
            << QByteArray("1,0,150,0") << QList<int> { Datecs::CmdCancelReceipt, info } << QString();
        QTest::newRow("nothing open: done") << QByteArray("0,0,0,0") << QList<int>() << QString();
        // The message shows the sum of the amounts, given in hundredths: 1250 becomes 12.50.
        QTest::newRow("closed with an amount left: refused")
            << QByteArray("0,0,1250,0") << QList<int>() << "NE MOZE SE PONISTITI IZNOS 12.50, OBRATITE SE SERVISERU";
    }
    void receiptInfo()
    {
        QFETCH(QByteArray, data);
        QFETCH(QList<int>, codes);
        QFETCH(QString, lastError);
        DriverHarness<Datecs> h;
        h.driver.readReceiptInfo();
        h.tick();
        DatecsResponses responses(h.driver);
        QSignalSpy errors(&h.driver, &FiscalPrinter::lastErrorChanged);
        // Six zero bytes set no status row, so the data alone decides the outcome.
        responses.read(qMakePair(uchar(Datecs::CmdReceiptInfo), data), QByteArray(6, '\0'));
        QList<int> left;
        for (const FiscalPrinterCommand &command : qAsConst(h.driver.commands))
            left.append(int(command.code));
        QCOMPARE(left, codes);
        QStringList reported;
        for (const QList<QVariant> &change : qAsConst(errors))
            if (!change.first().toString().isEmpty())
                reported.append(change.first().toString());
        // Whole lists are compared, so the refusal must be announced exactly once.
        QCOMPARE(reported, lastError.isEmpty() ? QStringList() : QStringList { lastError });
        // A refusal cancels everything, which clears the error once it has been reported.
        QCOMPARE(h.driver.lastError(), QString());
    }
};

QTEST_MAIN(TestDatecsResponses)
#include "tst_datecsresponses.moc"
