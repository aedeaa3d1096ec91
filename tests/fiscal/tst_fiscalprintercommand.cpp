/*
 * Pins the defaults of a queued printer command and its form in the debug log: the code in decimal
 * and hexadecimal, then the data with unreadable bytes percent-encoded.
 */
#include "fiscal/fiscalprintercommand.h"

#include <QTest>

// A driver's queued printer command and the text it logs.
class TestFiscalPrinterCommand : public QObject
{
    Q_OBJECT

private slots:
    void defaults()
    {
        const FiscalPrinterCommand command;
        QCOMPARE(command.timeout, quint16(1000));
        QCOMPARE(command.retries, quint16(5));
        QCOMPARE(command.code, 0u);
        QVERIFY(command.data.isEmpty());
    }

    void debugText_data()
    {
        QTest::addColumn<quint32>("code");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("text");
        QTest::newRow("no data") << 74u << QByteArray() << "Cmd: 74 (0x4a)  Podaci: ";
        QTest::newRow("marks kept") << 48u << QByteArray("1;Kafa,2*1.20+a/b?c:d#e f-g_h~i")
                                    << "Cmd: 48 (0x30)  Podaci: 1;Kafa,2*1.20+a/b?c:d#e f-g_h~i";
        // The plain "A" stays, while "%" and the quote are encoded like the control bytes, so an
        // encoded byte cannot be mistaken for data.
        QTest::newRow("control bytes and others encoded")
            << 255u << QByteArray("\x01\tA%\"\xC4\x8D", 7) << "Cmd: 255 (0xff)  Podaci: %01%09A%25%22%C4%8D";
        QTest::newRow("wide code") << 0x1234u << QByteArray("0") << "Cmd: 4660 (0x1234)  Podaci: 0";
    }
    void debugText()
    {
        QFETCH(quint32, code);
        QFETCH(QByteArray, data);
        QFETCH(QString, text);
        FiscalPrinterCommand command;
        command.code = code;
        command.data = data;
        QString logged;
        // nospace keeps QDebug from adding separators, and the temporary is destroyed with this
        // statement, so the text is complete before it is compared.
        QDebug(&logged).nospace() << command;
        QCOMPARE(logged, text);
    }
};

QTEST_GUILESS_MAIN(TestFiscalPrinterCommand)
#include "tst_fiscalprintercommand.moc"
