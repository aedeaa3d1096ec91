/*
 * Feeds hotel requests to a FidelioImport and checks the receipt it queues on a fake fiscal
 * printer and the XML answer it gives back. The helpers at the top build requests from sale and
 * payment records and take answers apart. Most tests call read() on a Hotel, look at the queue,
 * let print() drive the printer and then read the answer from the sent signal; a few go through a
 * real TcpServer to check which client is answered. init() fixes the clock, since the fiscal
 * number in a successful answer is made from the time.
 */
#include "../documents/paymentlists.h"
#include "core/clock.h"
#include "fakefiscalprinter.h"
#include "fiscal/fpreceipt.h"
#include "io/ports/tcp/tcpserver.h"
#include "logcapture.h"
#include "paymenttypetable.h"
#include "registry/objectmodel.h"
#include "sale/fidelioimport.h"
#include "sale/receipt.h"
#include "sale/receiptitemsmodel.h"
#include "testdatabase.h"

#include <QDeadlineTimer>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>

#include <memory>

namespace {

// The value goes in unescaped, so a caller passes text that is already valid XML, such as
// "a&amp;b". An empty value gives the short form, for example <PAY/>.
QString element(const char *name, const QString &value)
{
    if (value.isEmpty())
        return QStringLiteral("<%1/>").arg(QLatin1String(name));
    return QStringLiteral("<%1>%2</%1>").arg(QLatin1String(name), value);
}

// A record of kind 1. UNIT is the price of one piece and QTY the quantity, so unit "5" with qty
// "2" adds 10 to the bill. Without a tax the TAX_ID element is still there, but empty.
QString sale(const QString &id, const QString &name, const QString &unit, const QString &qty,
             const QString &tax = QString())
{
    return QStringLiteral("<record>") + element("WINDOW", "1") + element("CDT", "1") + element("QTY", qty)
        + element("UNIT", unit) + element("PAY", QString()) + element("ZDCO_ID", id) + element("DDESC", name)
        + element("TAX_ID", tax) + QStringLiteral("</record>");
}

// A record of kind 5. Here ZDCO_ID holds the payment code instead of an article, and an empty PAY
// stands for the rest of the bill.
QString payment(const QString &code, const QString &pay)
{
    return QStringLiteral("<record>") + element("CDT", "5") + element("PAY", pay) + element("ZDCO_ID", code)
        + element("DDESC", "Placanje") + QStringLiteral("</record>");
}

// For kinds the import does not know; the kind ends up in the refusal message.
QString other(const QString &cdt)
{
    return QStringLiteral("<record>") + element("CDT", cdt) + element("ZDCO_ID", "1") + QStringLiteral("</record>");
}

// An HTTP request of the hotel system around a FidelioFiscal document with the records.
QByteArray request(const QString &records)
{
    // Converted to UTF-8 before its size is taken, because Content-Length counts bytes and not
    // characters.
    const QByteArray body = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><FidelioFiscal><request>"
                                           "<INVOICE>77</INVOICE><ZWIN_ID>1</ZWIN_ID><records>%1</records>"
                                           "</request></FidelioFiscal>")
                                .arg(records)
                                .toUtf8();
    return "POST /fiscal HTTP/1.1\r\nHost: kasa\r\nContent-Type: text/xml\r\nContent-Length: "
        + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

// Needs an answer with the blank line that ends the headers; the 4 skips that line's "\r\n\r\n".
QByteArray bodyOf(const QByteArray &answer)
{
    return answer.mid(answer.indexOf("\r\n\r\n") + 4);
}

// The 14 is the length of "<errorMessage>". XML escapes stay as they are in the result, and a
// successful answer gives an empty string.
QString messageOf(const QByteArray &answer)
{
    const QByteArray body = bodyOf(answer);
    const int from = body.indexOf("<errorMessage>");
    if (from < 0)
        return QString();
    return QString::fromUtf8(body.mid(from + 14, body.indexOf("</errorMessage>") - from - 14));
}

// The 16 is the length of "Content-Length: "; the number runs from there to the end of the line.
int contentLengthOf(const QByteArray &answer)
{
    const int at = answer.indexOf("Content-Length: ") + 16;
    return answer.mid(at, answer.indexOf("\r\n", at) - at).toInt();
}

// The fiscal number is the time set in init() written as yyMMddhhmmss: 2021-06-15 14:03:09 gives
// 210615140309.
const QByteArray successAt140309 = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?><FidelioFiscal><response>"
                                   "<status>OK</status><fiscalNumber>210615140309</fiscalNumber></response>"
                                   "</FidelioFiscal>";

// A hotel import on a fake printer that is driven by hand (no worker thread).
struct Hotel
{
    explicit Hotel(bool withPrinter = true)
    {
        // Gives each Hotel a path of its own, so a new printer is not registered under the path of
        // one already destroyed.
        static int serial = 0;
        printer.setReceiptTimeout(0);
        path = QStringLiteral("/fidelio-fp-%1").arg(++serial);
        // Has to come before setPrinter(), which gets only the path and not the printer itself.
        ObjectModel::instance()->registerObject(path, &printer);
        import.setObjectName(QStringLiteral("fidelio"));
        if (withPrinter)
            import.setPrinter(path);
    }
    // The printer takes up the queued receipt; the fake ends it on the next pass of the event loop; the tick
    // after that finds the printer idle.
    void print()
    {
        // Needs a receipt queued by an earlier read(). When print() returns the answer has been
        // emitted, so callers look at sent without waiting.
        printer.onTimer();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        printer.onTimer();
    }

    // Declared before the import and therefore destroyed after it, so the import does not outlive
    // its printer.
    FakeFiscalPrinter printer;
    FidelioImport import;
    QString path;
    // Initialised from the import, so it must stay below it in the declaration order. Argument 0
    // of each entry is the whole HTTP answer.
    QSignalSpy sent { &import, &FiscalImport::sent };
};

std::unique_ptr<QTcpSocket> connectTo(quint16 port)
{
    auto client = std::make_unique<QTcpSocket>();
    client->connectToHost(QHostAddress::LocalHost, port);
    // A failed connection is only reported here. The caller still gets the socket, and its own
    // checks fail later.
    if (!client->waitForConnected(10000))
        qWarning() << "loopback connection failed" << client->errorString();
    return client;
}

// Runs the event loop while it waits, because server, import and printer work on this same thread
// and a blocking read would hold them up. After ten seconds it returns whatever has arrived,
// possibly nothing.
QByteArray readAnswer(QTcpSocket *client)
{
    QByteArray answer;
    QDeadlineTimer deadline(10000);
    while (!answer.contains("</FidelioFiscal>") && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        answer += client->readAll();
    }
    return answer;
}

} // namespace

// The answers are compared byte for byte in many places, so the fixed clock and the payment lists
// from init() are part of what the tests expect.
class TestFidelioImport : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // Installed anew for each test, since some tests replace the lists with their own.
        installPaymentLists();
        Clock::setNow(QDateTime(QDate(2021, 6, 15), QTime(14, 3, 9)));
    }

    void cleanup()
    {
        Clock::reset();
        // For typesFromTheDatabase(), which opens a database and can leave in the middle.
        TestDatabase::closeAll();
    }

    void printsAndAnswersTheSender()
    {
        Hotel hotel;
        TcpServer server;
        server.setObjectName(QStringLiteral("fidelio-port"));
        server.setAcceptList(QStringLiteral("127.0.0.1"));
        // Port 0 lets the system choose a free one; getPort() tells which.
        server.setPort(0);
        QVERIFY(server.isListening());
        // As configured: numbered chunks in, answers to the numbered client out.
        QVERIFY(QObject::connect(&server, SIGNAL(receivedFrom(QByteArray, qulonglong)), &hotel.import,
                                 SLOT(readFrom(QByteArray, qulonglong))));
        QVERIFY(QObject::connect(&hotel.import, SIGNAL(sentTo(QByteArray, qulonglong)), &server,
                                 SLOT(writeTo(QByteArray, qulonglong))));
        auto hotelSystem = connectTo(quint16(server.getPort()));
        auto bystander = connectTo(quint16(server.getPort()));
        // Both clients must be known to the server before the request. Otherwise the bystander's
        // silence at the end would prove nothing.
        QTRY_COMPARE_WITH_TIMEOUT(server.socketCount(), 2, 60000);

        // 40 for one room and 2 times 5 for breakfast make 50, exactly what the card payment
        // covers.
        hotelSystem->write(
            request(sale("5", "Soba", "40", "1", "1") + sale("6", "Dorucak", "5", "2") + payment("3", "50")));
        QTRY_VERIFY_WITH_TIMEOUT(hotel.import.waiting(), 60000);
        QCOMPARE(hotel.printer.receiptQueue.size(), 1);
        const FPReceipt *fp = hotel.printer.receiptQueue.first();
        // The same object, not a copy: the printer's queue points to the receipt inside the
        // import. It must therefore stay unchanged until it is printed.
        QCOMPARE(fp, hotel.import.receipt()->fpReceipt());
        QCOMPARE(fp->sales.size(), 2);
        QCOMPARE(fp->sales.at(0).item, 5);
        QCOMPARE(fp->sales.at(0).quantity, 1.0);
        QCOMPARE(fp->sales.at(0).price, 40.0);
        QCOMPARE(fp->sales.at(1).item, 6);
        QCOMPARE(fp->sales.at(1).quantity, 2.0);
        QCOMPARE(fp->sales.at(1).price, 5.0);
        // The articles come from the lines' own fields.
        QCOMPARE(fp->items.value(5).name, QStringLiteral("Soba"));
        QCOMPARE(int(fp->items.value(5).taxGroup), 1);
        QCOMPARE(fp->items.value(6).name, QStringLiteral("Dorucak"));
        // The second sale was sent without a tax, which gives group 0.
        QCOMPARE(int(fp->items.value(6).taxGroup), 0);
        QCOMPARE(fp->payments.size(), 1);
        QCOMPARE(fp->payments.at(0).type, int(PaymentType::CARD));
        QCOMPARE(fp->payments.at(0).received, 50.0);
        QCOMPARE(fp->user.id, 1);
        QCOMPARE(fp->user.username, QStringLiteral("fidelio"));
        QCOMPARE(fp->user.name, QStringLiteral("Fidelio"));
        // The answer must wait for the printer; a queued receipt is not yet a success.
        QCOMPARE(hotelSystem->bytesAvailable(), qint64(0));

        hotel.print();
        QVERIFY(hotel.printer.calls.contains(QStringLiteral("loadReceipt(0)")));
        const QByteArray answer = readAnswer(hotelSystem.get());
        QVERIFY(answer.startsWith("HTTP/1.1 200 OK\r\n"));
        QCOMPARE(bodyOf(answer), successAt140309);
        QCOMPARE(contentLengthOf(answer), successAt140309.size());
        QCOMPARE(answer, FidelioImport::httpAnswer(successAt140309));
        QVERIFY(!hotel.import.waiting());
        // Leaves time for a stray answer to arrive before the bystander is checked.
        QTest::qWait(300);
        QCOMPARE(bystander->bytesAvailable(), qint64(0));
    }

    void otherPeersAreRefused()
    {
        Hotel hotel;
        TcpServer server;
        server.setObjectName(QStringLiteral("fidelio-port"));
        server.setAcceptList(QStringLiteral("127.0.0.1"));
        server.setPort(0);
        QObject::connect(&server, SIGNAL(receivedFrom(QByteArray, qulonglong)), &hotel.import,
                         SLOT(readFrom(QByteArray, qulonglong)));
        LogCapture log;
        QTcpSocket stranger;
        if (!stranger.bind(QHostAddress(QStringLiteral("127.0.0.2"))))
            QSKIP("127.0.0.2 cannot be bound here");
        QSignalSpy closed(&stranger, &QTcpSocket::disconnected);
        stranger.connectToHost(QHostAddress::LocalHost, quint16(server.getPort()));
        QVERIFY(stranger.waitForConnected(10000));
        stranger.write(request(sale("5", "Soba", "40", "1") + payment("0", "40")));
        QVERIFY(closed.wait(60000));
        QVERIFY(log.contains(QStringLiteral("not in accept list"), QtCriticalMsg));
        QCOMPARE(server.socketCount(), 0);
        // The peer is turned away before its bytes get to the import: no receipt and not even a
        // refusal in XML.
        QVERIFY(hotel.printer.receiptQueue.isEmpty());
        QCOMPARE(hotel.sent.count(), 0);
    }

    void secondRequestWhileTheFirstPrints()
    {
        Hotel hotel;
        TcpServer server;
        server.setPort(0);
        QObject::connect(&server, SIGNAL(receivedFrom(QByteArray, qulonglong)), &hotel.import,
                         SLOT(readFrom(QByteArray, qulonglong)));
        QObject::connect(&hotel.import, SIGNAL(sentTo(QByteArray, qulonglong)), &server,
                         SLOT(writeTo(QByteArray, qulonglong)));
        auto first = connectTo(quint16(server.getPort()));
        auto second = connectTo(quint16(server.getPort()));
        QTRY_COMPARE_WITH_TIMEOUT(server.socketCount(), 2, 60000);

        first->write(request(sale("5", "Soba", "40", "1") + payment("0", "40")));
        // The second request must come only after the first is queued, or the two could change
        // places.
        QTRY_VERIFY_WITH_TIMEOUT(hotel.import.waiting(), 60000);
        // The printer has not taken it up yet, so it is not busy: the import is.
        QVERIFY(!hotel.printer.busy());
        second->write(request(sale("9", "Pice", "3", "1") + payment("0", "3")));
        const QByteArray refused = readAnswer(second.get());
        QCOMPARE(messageOf(refused), QStringLiteral("Interfejs je zauzet..."));
        // The refusal must not touch the receipt that waits to be printed: still article 5 at 40,
        // with nothing of the 3 for article 9.
        const FPReceipt *fp = hotel.import.receipt()->fpReceipt();
        QCOMPARE(fp->sales.size(), 1);
        QCOMPARE(fp->sales.at(0).item, 5);
        QCOMPARE(fp->sales.at(0).price, 40.0);
        QCOMPARE(hotel.import.receipt()->totalSum(), 40.0);

        hotel.print();
        QCOMPARE(bodyOf(readAnswer(first.get())), successAt140309);
        QTest::qWait(300);
        // The second client has had its refusal and must not also get the answer meant for the
        // first.
        QCOMPARE(second->bytesAvailable(), qint64(0));
    }

    void silentPrinter()
    {
        // The printer's own timers on this thread: it never answers, its receipt timer gives the receipt up.
        FakeFiscalPrinter printer;
        printer.selfInit();
        printer.setReceiptTimeout(300);
        printer.answerReceipts = false;
        ObjectModel::instance()->registerObject(QStringLiteral("/fidelio-silent"), &printer);
        FidelioImport import;
        import.setObjectName(QStringLiteral("fidelio"));
        import.setPrinter(QStringLiteral("/fidelio-silent"));
        QSignalSpy sent(&import, &FiscalImport::sent);
        // Sets the error as soon as the printer starts on the receipt, so it is in place when the
        // receipt is given up and the import takes its message from there.
        connect(&printer, &FiscalPrinter::busyChanged, this, [&](bool busy) {
            if (busy)
                printer.setLastError(QStringLiteral("Stampac ne odgovara"));
        });
        import.read(request(sale("5", "Soba", "40", "1") + payment("0", "40")));
        QTRY_VERIFY_WITH_TIMEOUT(import.busy(), 60000);
        QTRY_COMPARE_WITH_TIMEOUT(sent.count(), 1, 60000);
        QCOMPARE(messageOf(sent.at(0).at(0).toByteArray()), QStringLiteral("Stampac ne odgovara"));
        QVERIFY(!import.waiting());

        // Back again: the next request prints.
        printer.answerReceipts = true;
        // A request sent while the import is still busy would be refused, so the test waits for it
        // to become idle.
        QTRY_VERIFY_WITH_TIMEOUT(!import.busy(), 60000);
        import.read(request(sale("6", "Dorucak", "5", "2") + payment("0", "10")));
        QTRY_COMPARE_WITH_TIMEOUT(sent.count(), 2, 60000);
        QCOMPARE(bodyOf(sent.at(1).at(0).toByteArray()), successAt140309);
        QCOMPARE(import.receipt()->fpReceipt()->sales.at(0).item, 6);
    }

    void typesFromTheDatabase_data() { paymentTypeTableRows(); }

    void typesFromTheDatabase()
    {
        QFETCH(bool, tableReadable);
        // Without a database there is nothing to check in this row.
        const auto database = openCatalogueDatabase();
        if (!database)
            return;
        // Drops the lists from init(). If they stayed, the row with the unreadable table would
        // still find its types.
        resetDocumentLists();
        // The payment types of the point-of-sale scenario.
        QVERIFY(storePaymentTypes(
            QStringLiteral("(1, 'Gotovina', 0, 0, 0, 0, 0, 0, 1), "
                           "(2, 'Virman', 4, 0, 0, 1, 0, 0, 2), (3, 'Kartica', 3, 1, 1, 0, 0, 0, 3), "
                           "(4, 'Virman/Rate', 4, 0, 0, 1, 1, 1, 2), (5, 'Kartica/Rate', 3, 1, 1, 0, 0, 1, 3)"),
            tableReadable));
        Hotel hotel;
        // Kind 1 has no type of its own: it is paid as cash.
        hotel.import.read(request(sale("5", "Soba", "40", "1") + payment("3", "30") + payment("1", "10")));
        if (!tableReadable) {
            // No list of types: refused, never printed with a payment of no type.
            QCOMPARE(messageOf(hotel.sent.at(0).at(0).toByteArray()), QStringLiteral("Nepoznata vrsta placanja 3"));
            QVERIFY(hotel.printer.receiptQueue.isEmpty());
            // In this row the table sits under another name; it gets its own name back so that the
            // database is left usable.
            QVERIFY(TestDatabase::exec(QStringLiteral("ALTER TABLE payment_type_away RENAME TO payment_type")));
            return;
        }
        QCOMPARE(hotel.printer.receiptQueue.size(), 1);
        const QList<FPPayment> &paid = hotel.import.receipt()->fpReceipt()->payments;
        QCOMPARE(paid.size(), 2);
        // "Kartica" and "Kartica/Rate" both have 3 after the name. Code 3 must give the plain one,
        // and likewise "Gotovina" is used for code 1.
        QCOMPARE(paid.at(0).name, QStringLiteral("Kartica"));
        QCOMPARE(paid.at(0).type, int(PaymentType::CARD));
        QCOMPARE(paid.at(1).name, QStringLiteral("Gotovina"));
        QCOMPARE(paid.at(1).type, int(PaymentType::CASH));
        hotel.print();
        QCOMPARE(bodyOf(hotel.sent.at(0).at(0).toByteArray()), successAt140309);
    }

    void refusals_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message");

        // The import reads the kind as "a&b" and has to escape it again in the answer. messageOf()
        // does not undo that, so the expected text is escaped too.
        QTest::newRow("unknown kind, escaped") << request(other("a&amp;b")) << "Nepoznata vrsta zapisa CDT = a&amp;b";
        // One bad record refuses the whole request, even after good sales.
        QTest::newRow("kind 2 after three sales")
            << request(sale("1", "A", "1", "1") + sale("2", "B", "1", "1") + sale("3", "C", "1", "1") + other("2"))
            << "Nepoznata vrsta zapisa CDT = 2";
        QTest::newRow("no payment") << request(sale("5", "Soba", "50", "1"))
                                    << "Nedovoljan iznos placanja 0 za racun od 50";
        // 5.59 against 5.6: a difference of 0.01 is already too little and is not taken for
        // rounding.
        QTest::newRow("short by a cent") << request(sale("5", "Soba", "5.6", "1") + payment("0", "5.59"))
                                         << "Nedovoljan iznos placanja 5.59 za racun od 5.6";
        QTest::newRow("negative code") << request(sale("5", "Soba", "40", "1") + payment("-1", "40"))
                                       << "Nepoznata vrsta placanja -1";
        // 10 times -1 gives a total of -10, and the sign is reported rather than the missing
        // payment.
        QTest::newRow("negative total") << request(sale("5", "Storno", "10", "-1"))
                                        << "Iznos racuna je negativan, stampa odbijena";
        // The position counts from the start of the XML, not of the HTTP request. The tags are 15,
        // 9 and 16 characters long, so the wrong closing tag ends in column 40.
        QTest::newRow("broken XML")
            << QByteArray("POST / HTTP/1.1\r\n\r\n<FidelioFiscal><request></FidelioFiscal>")
            << "Neispravan XML dokument, Red: 1, Kolona: 40, Greska: Opening and ending tag mismatch.";
    }

    void refusals()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        Hotel hotel;
        LogCapture log;
        hotel.import.read(bytes);
        // A refusal is answered within read() itself, with no turn of the printer.
        QCOMPARE(hotel.sent.count(), 1);
        const QByteArray answer = hotel.sent.at(0).at(0).toByteArray();
        QVERIFY(bodyOf(answer).contains("<status>Greska</status>"));
        QVERIFY(bodyOf(answer).endsWith("</errorMessage><fiscalNumber></fiscalNumber></response></FidelioFiscal>"));
        QCOMPARE(messageOf(answer), message);
        QCOMPARE(contentLengthOf(answer), bodyOf(answer).size());
        QVERIFY(log.contains(QStringLiteral("Racun odbijen"), QtCriticalMsg));
        QVERIFY(hotel.printer.receiptQueue.isEmpty());
        // The refusal goes to the log and the sender only; it does not remain as the import's last
        // error.
        QVERIFY(hotel.import.lastError().isEmpty());
        QVERIFY(!hotel.import.waiting());

        // The next request starts from an empty receipt.
        hotel.import.read(request(sale("7", "Kafa", "2", "1") + payment("0", "2")));
        // A total of 2 shows that no sale or payment of the refused request was carried over.
        QCOMPARE(hotel.printer.receiptQueue.size(), 1);
        QCOMPARE(hotel.import.receipt()->fpReceipt()->sales.size(), 1);
        QCOMPARE(hotel.import.receipt()->totalSum(), 2.0);
    }

    void withoutAnAnswer()
    {
        Hotel hotel;
        LogCapture log;
        // Headers and body in two chunks: the first is not a request, the second is a whole one.
        const QByteArray whole = request(sale("5", "Soba", "40", "1") + payment("0", "40"));
        // Cuts right after the blank line, so the first chunk has all the headers and no XML.
        const int split = whole.indexOf("\r\n\r\n") + 4;
        hotel.import.read(whole.left(split));
        QCOMPARE(hotel.sent.count(), 0);
        QVERIFY(log.contains(QStringLiteral("Request empty"), QtWarningMsg));
        // XML without HTTP headers is accepted as a full request.
        hotel.import.read(whole.mid(split));
        QCOMPARE(hotel.printer.receiptQueue.size(), 1);
    }

    void busyPrinterRefusesEvenBrokenXml()
    {
        Hotel hotel;
        hotel.printer.setBusy(true);
        hotel.import.read("<FidelioFiscal><oops");
        QCOMPARE(hotel.sent.count(), 1);
        // The busy message instead of an XML error shows that the printer's state is checked
        // before the text is parsed.
        QCOMPARE(messageOf(hotel.sent.at(0).at(0).toByteArray()), QStringLiteral("Interfejs je zauzet..."));
    }

    void nothingToPrint()
    {
        Hotel hotel;
        LogCapture log;
        // No records make a total of 0. The sender gets a normal success answer although nothing
        // is printed, and only the log tells of it.
        hotel.import.read(request(QString()));
        QCOMPARE(hotel.sent.count(), 1);
        QCOMPARE(bodyOf(hotel.sent.at(0).at(0).toByteArray()), successAt140309);
        QVERIFY(hotel.printer.receiptQueue.isEmpty());
        QVERIFY(log.contains(QStringLiteral("Iznos na racunu je 0, nepotrebna stampa racuna"), QtCriticalMsg));
    }

    void mappedPaymentCode()
    {
        Hotel hotel;
        // The same bytes are sent twice, so only the mapping added in between can change the
        // outcome.
        const QByteArray bytes = request(sale("5", "Soba", "40", "1") + payment("-1", "40"));
        hotel.import.read(bytes);
        QCOMPARE(messageOf(hotel.sent.at(0).at(0).toByteArray()), QStringLiteral("Nepoznata vrsta placanja -1"));
        hotel.import.addPayment(-1, 3);
        // The second entry for -1 replaces the first: one entry is left, and the payment comes out
        // as cash (0) and not as card (3).
        hotel.import.addPayment(-1, 0);
        QCOMPARE(hotel.import.paymentMap().size(), 1);
        hotel.import.read(bytes);
        // Still only the earlier refusal: the second request is queued and gets its answer after
        // printing.
        QCOMPARE(hotel.sent.count(), 1);
        QCOMPARE(hotel.printer.receiptQueue.size(), 1);
        QCOMPARE(hotel.import.receipt()->fpReceipt()->payments.at(0).type, int(PaymentType::CASH));
    }

    void paymentsStaySeparate()
    {
        Hotel hotel;
        LogCapture log;
        // An empty PAY pays the rest; an overpayment is only a warning.
        hotel.import.read(request(sale("5", "Soba", "40", "1") + payment("3", "30") + payment("3", "")));
        // The bill of 40 is split into 30 and the remaining 10. Both are card payments, yet they
        // are not added together.
        QCOMPARE(hotel.import.receipt()->fpReceipt()->payments.size(), 2);
        // The first receipt has to be finished, or the next request would be refused as busy.
        hotel.print();
        QCOMPARE(bodyOf(hotel.sent.last().at(0).toByteArray()), successAt140309);
        hotel.import.read(request(sale("5", "Soba", "40", "1") + payment("0", "50")));
        QVERIFY(log.contains(QStringLiteral("Racun od 40 preplacen za 10"), QtWarningMsg));
        QCOMPARE(hotel.printer.receiptQueue.size(), 1);
    }

    void noTypeForThePayment()
    {
        // Only a card type: a transfer falls back to cash, and there is none.
        installRows(PaymentTypeModel::one, seededTypes({ 3 }));
        Hotel hotel;
        hotel.import.read(request(sale("5", "Soba", "40", "1") + payment("4", "40")));
        // The message names the code that was sent, 4, and not the cash type it fell back to.
        QCOMPARE(messageOf(hotel.sent.at(0).at(0).toByteArray()), QStringLiteral("Nepoznata vrsta placanja 4"));
        QVERIFY(hotel.printer.receiptQueue.isEmpty());
    }

    void withoutPrinter()
    {
        Hotel hotel(false);
        hotel.import.read(request(sale("5", "Soba", "40", "1") + payment("0", "40")));
        // Refused within read(), as there is no printer whose result could be awaited.
        QCOMPARE(messageOf(hotel.sent.at(0).at(0).toByteArray()), QStringLiteral("Nije dodijeljen fiskalni stampac"));
    }

    void printerFailsTheReceipt()
    {
        Hotel hotel;
        hotel.printer.failReceipts = true;
        hotel.import.read(request(sale("5", "Soba", "40", "1") + payment("0", "40")));
        // Set before the receipt is taken up, because the import copies the printer's last error
        // into its answer.
        hotel.printer.setLastError(QStringLiteral("Nema papira"));
        hotel.print();
        QCOMPARE(hotel.sent.count(), 1);
        QCOMPARE(messageOf(hotel.sent.at(0).at(0).toByteArray()), hotel.printer.lastError());
        QVERIFY(!hotel.import.waiting());
    }

    void nonAsciiLengthInBytes()
    {
        Hotel hotel;
        hotel.import.read(request(other(QString::fromUtf8("Čaj"))));
        const QByteArray answer = hotel.sent.at(0).at(0).toByteArray();
        QCOMPARE(messageOf(answer), QString::fromUtf8("Nepoznata vrsta zapisa CDT = Čaj"));
        QCOMPARE(contentLengthOf(answer), bodyOf(answer).size());
        // Makes sure the answer really holds a character of more than one byte. With plain ASCII
        // the length check above could not tell bytes from characters.
        QVERIFY(bodyOf(answer).size() > QString::fromUtf8(bodyOf(answer)).size());
    }

    void names_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("name");
        QTest::newRow("ascii") << "Soba 12"
                               << "Soba 12";
        // The two bytes of "Č" arrive as two Latin-1 characters and are joined again. The literal
        // is split because "a" is a hex digit and would be read as part of \x8c.
        QTest::newRow("UTF-8 twice") << QString::fromLatin1("\xc4\x8c"
                                                            "aj")
                                     << QString::fromUtf8("Čaj");
        // A character outside Latin-1 has no single byte to go back to and turns into "?".
        QTest::newRow("beyond Latin-1") << QString::fromUtf8("Čaj") << "?aj";
        // The length 5 is given because fromLatin1() would otherwise stop at the zero byte itself.
        // The decoded name does end there.
        QTest::newRow("zero byte") << QString::fromLatin1("ab\0cd", 5) << "ab";
    }

    void names()
    {
        QFETCH(QString, text);
        QFETCH(QString, name);
        QCOMPARE(FidelioImport::decodeName(text), name);
    }

    void sampleRequest()
    {
        Hotel hotel;
        LogCapture log;
        hotel.import.testRead();
        // One article of the sample has no positive price; it is reported, and the receipt is
        // still printed.
        QCOMPARE(log.count(QStringLiteral("Pronadjen artikal sa cijenom <= 0"), QtCriticalMsg), 1);
        const QList<ReceiptItem> &lines = hotel.import.receipt()->items()->lines;
        QCOMPARE(lines.size(), 6);
        QCOMPARE(lines.at(1).name(), QStringLiteral("Restaurant \"Fidelio\" Manual"));
        // The second weekend is merged into the first, which moves to the end of the lines so far.
        QList<quint32> items;
        for (const ReceiptItem &line : lines)
            items.append(line.itemId);
        // Article 105 stands after 1036, the place of its second sale, with a quantity of 2.
        QCOMPARE(items, (QList<quint32> { 138, 132, 1037, 1036, 105, 137 }));
        QCOMPARE(lines.at(3).price(), 30.0);
        QCOMPARE(lines.at(4).name(), QStringLiteral("Wellness Weekend"));
        QCOMPARE(lines.at(4).quantity(), 2.0);
        QCOMPARE(lines.at(4).price(), 60.0);
        QCOMPARE(int(lines.at(4).taxGroup), 2);
        // Compared in whole cents, as a sum of decimal prices in floating point may miss 232.6 by
        // a tiny amount.
        QCOMPARE(qRound(hotel.import.receipt()->totalSum() * 100), 23260);
        const FPReceipt *fp = hotel.import.receipt()->fpReceipt();
        QCOMPARE(fp->payments.size(), 1);
        QCOMPARE(fp->payments.at(0).type, int(PaymentType::CASH));
        QCOMPARE(fp->payments.at(0).received, 232.6);
        QCOMPARE(hotel.printer.receiptQueue.size(), 1);
        QCOMPARE(hotel.sent.count(), 0);
        hotel.print();
        QCOMPARE(bodyOf(hotel.sent.at(0).at(0).toByteArray()), successAt140309);
    }

    void creatableByName()
    {
        // newInstance() works only with a constructor marked Q_INVOKABLE and gives null without
        // it.
        QScopedPointer<QObject> made(FidelioImport::staticMetaObject.newInstance());
        QVERIFY(qobject_cast<FidelioImport *>(made.data()));
    }
};

// Sockets, timers and signals need an event loop but no window system, so a core application is
// enough.
QTEST_GUILESS_MAIN(TestFidelioImport)
#include "tst_fidelioimport.moc"
