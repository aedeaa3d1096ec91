/*
 * Plays the side of a restaurant POS in a byte protocol: builds request frames, feeds them to the
 * importer and compares the answers byte by byte. A check comes as init, header, details, summary
 * and trailer, with opcodes 1, 3, 4, 5 and 6. The trailer hands the receipt to the fake printer,
 * and later polls ask for the outcome, which stays until the next header. The importer answers
 * within the call and the printer is moved by hand, so a test decides what happens between the
 * trailer and a poll.
 */
#include "../documents/paymentlists.h"
#include "fakefiscalprinter.h"
#include "fiscal/fpreceipt.h"
#include "logcapture.h"
#include "paymenttypetable.h"
#include "registry/objectmodel.h"
#include "sale/microsimport.h"
#include "sale/receipt.h"
#include "sale/receiptitemsmodel.h"
#include "sale/receiptpaymentsmodel.h"
#include "testdatabase.h"

#include <QLoggingCategory>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

// Builds one item: tag, length in a single byte, value. item(0x04, "88") gives 04 02 38 38. A
// value must not exceed 255 bytes, or its length byte would be wrong.
QByteArray item(quint8 tag, const QByteArray &value)
{
    return QByteArray(1, char(tag)) + QByteArray(1, char(value.size())) + value;
}

// A request: lead byte, opcode item, the other items.
QByteArray request(quint8 opcode, const QByteArray &items = QByteArray(), char lead = 'R')
{
    // The opcode is itself the first item, with tag 0x01 and length 1, so request(1) is the four
    // bytes R 01 01 01.
    return QByteArray(1, lead) + item(0x01, QByteArray(1, char(opcode))) + items;
}

// Takes int values so that 0xFF can be listed beside characters; in a list of char it would be a
// narrowing error.
QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (const int value : values)
        out.append(char(value));
    return out;
}

// Starts a check. The text under tag 0x04 becomes the receipt's id and the text under 0x07 its
// operator, so the defaults give check 88 closed by user 12.
QByteArray header(const QByteArray &check = "88", const QByteArray &closedBy = "12")
{
    return request(3,
                   item(0x04, check) + item(0x05, "2") + item(0x06, "9") + item(0x07, closedBy) + item(0x31, "Dobro")
                       + item(0x3D, "7") + item(0x41, bytes({ 1 })));
}

// Builds a detail of type 1, a sale. The type is a binary byte, while object number, quantity and
// price are text. The price is for one piece: quantity 3 at 2.00 is paid with 6.00 below. The tag
// of the tax item matters as well, and 0x72 gives tax group 1.
QByteArray saleDetail(const QByteArray &object, const QByteArray &name, const QByteArray &quantity,
                      const QByteArray &price, quint8 taxTag = 0x72)
{
    return request(4,
                   item(0x50, bytes({ 1 })) + item(0x51, object) + item(0x52, name) + item(0x54, quantity)
                       + item(0x55, price) + item(taxTag, "0.75") + item(0x79, "6.75"));
}

// Builds a detail of type 4, a payment. The type item stands before the object number, and the
// importer depends on that order, as tenders() shows.
QByteArray tender(const QByteArray &object, const QByteArray &amount)
{
    return request(4, item(0x50, bytes({ 4 })) + item(0x51, object) + item(0x56, amount));
}

// A poll starts with G in place of R and names opcode 6, the trailer whose outcome it asks for.
const QByteArray poll = bytes({ 'G', 0x01, 0x01, 0x06 });
// The first character tells whether the outcome is final: 0 for not yet, 1 for final. In both
// frames the item with tag 0x02 holds 1, so that item alone does not tell them apart.
const QByteArray notFinished = bytes({ '0', 0x01, 0x01, 0x06, 0x02, 0x01, 0x01 });
const QByteArray printed = bytes({ '1', 0x01, 0x01, 0x06, 0x02, 0x01, 0x01 });

QByteArray refused(const QByteArray &message)
{
    // Value 2 under tag 0x02 marks the refusal, and tag 0x03 carries the reason. Its length byte
    // is at index 8 and the text starts at 9, which the tests below use.
    return bytes({ '1', 0x01, 0x01, 0x06, 0x02, 0x01, 0x02, 0x03, message.size() }) + message;
}

QByteArray success(int opcode)
{
    // The answer repeats the opcode of its request, so success(6) would have the same bytes as
    // printed.
    return bytes({ '1', 0x01, 0x01, opcode, 0x02, 0x01, 0x01 });
}

// A restaurant import on a fake printer driven by hand (no worker thread).
struct Restaurant
{
    explicit Restaurant(bool withPrinter = true)
    {
        // Gives each printer a registry path of its own, so an import cannot find one left from an
        // earlier test.
        static int serial = 0;
        printer.setReceiptTimeout(0);
        path = QStringLiteral("/micros-fp-%1").arg(++serial);
        ObjectModel::instance()->registerObject(path, &printer);
        import.setObjectName(QStringLiteral("micros"));
        // The object name set above appears at the front of a logged warning, which tenderKinds()
        // checks.
        if (withPrinter)
            import.setPrinter(path);
    }
    // The printer takes up the queued receipt and ends it on the next pass of the event loop.
    void print()
    {
        // The event loop runs between the two timer steps, so the fake printer's answer arrives
        // before the second one.
        printer.onTimer();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        printer.onTimer();
    }
    QByteArray answer(const QByteArray &frame)
    {
        // The importer must send its answer during read(). If it sends none or several, the text
        // returned here matches no expected frame and the comparison fails.
        const int before = sent.count();
        import.read(frame);
        return sent.count() == before + 1 ? sent.last().at(0).toByteArray() : QByteArray("no single answer");
    }
    // Header, two pizzas, a card tender, summary, trailer.
    void pizzaCheck()
    {
        // Two pieces at 7.50 against a card payment of 15.00. The trailer is left to the caller,
        // who sends it as a separate step and checks its answer. The answers to these frames are
        // not checked here.
        answer(request(1));
        answer(header());
        answer(saleDetail("101", "Pizza", "1", "7.50"));
        answer(saleDetail("101", "Pizza", "1", "7.50"));
        answer(tender("3", "15.00"));
        answer(request(5, item(0x71, "1.5")));
    }

    // The printer is declared before the import and so outlives it.
    FakeFiscalPrinter printer;
    MicrosImport import;
    QString path;
    // Comes after the import, because it connects to the import's signal as it is built.
    QSignalSpy sent { &import, &FiscalImport::sent };
};

} // namespace

class TestMicrosImport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Debug messages of kasa.sale stay on, since detailTypes() looks for one of them.
        QLoggingCategory::setFilterRules(QStringLiteral("kasa.*.debug=false\nkasa.sale.debug=true"));
    }

    // Installed anew before each test, so typesFromTheDatabase may drop the lists without harm to
    // the next.
    void init() { installPaymentLists(); }

    // Closes the database after each test, so a later one does not go on with the connection.
    void cleanup() { TestDatabase::closeAll(); }

    // Follows one check from init to the final poll. The two equal pizza lines are joined into one
    // sale with quantity 2, paid by one card payment of 15.
    void printsACheck()
    {
        Restaurant restaurant;
        QCOMPARE(restaurant.answer(request(1)), QByteArray("1"));
        QCOMPARE(restaurant.answer(header()), success(3));
        QCOMPARE(restaurant.answer(saleDetail("101", "Pizza", "1", "7.50")), success(4));
        QCOMPARE(restaurant.answer(saleDetail("101", "Pizza", "1", "7.50")), success(4));
        QCOMPARE(restaurant.answer(tender("3", "15.00")), success(4));
        QCOMPARE(restaurant.answer(request(5, item(0x71, "1.5") + item(0x89, "0"))), success(5));
        QCOMPARE(restaurant.answer(request(6, item(0x04, "88") + item(0x91, "Hvala"))), notFinished);

        QCOMPARE(restaurant.printer.receiptQueue.size(), 1);
        const FPReceipt *fp = restaurant.printer.receiptQueue.first();
        // Compares pointers: the queue holds the import's own receipt and not a copy. It must
        // therefore not change while the printer has yet to finish it; trailerWhileTheFirstWaits
        // checks that.
        QCOMPARE(fp, restaurant.import.receipt()->fpReceipt());
        QCOMPARE(fp->id, 88);
        QCOMPARE(fp->user.id, 12);
        QCOMPARE(fp->user.username, QStringLiteral("12"));
        QCOMPARE(fp->sales.size(), 1);
        QCOMPARE(fp->sales.at(0).item, 101);
        QCOMPARE(fp->sales.at(0).quantity, 2.0);
        QCOMPARE(fp->sales.at(0).price, 7.5);
        QCOMPARE(fp->items.value(101).name, QStringLiteral("Pizza"));
        QCOMPARE(int(fp->items.value(101).taxGroup), 1);
        QCOMPARE(fp->payments.size(), 1);
        QCOMPARE(fp->payments.at(0).type, int(PaymentType::CARD));
        QCOMPARE(fp->payments.at(0).received, 15.0);

        QCOMPARE(restaurant.answer(poll), notFinished);
        restaurant.print();
        QVERIFY(restaurant.printer.calls.contains(QStringLiteral("loadReceipt(88)")));
        QCOMPARE(restaurant.import.receiptState(), 1);
        QCOMPARE(restaurant.answer(poll), printed);
        // Asking does not use up the outcome, so a POS that repeats its poll gets the same answer.
        QCOMPARE(restaurant.answer(poll), printed);
    }

    void printerFails()
    {
        Restaurant restaurant;
        restaurant.printer.failReceipts = true;
        restaurant.pizzaCheck();
        QCOMPARE(restaurant.answer(request(6)), notFinished);
        const QString message = QString::fromUtf8("Nema papira č");
        // The text is set before print(), so it is there when the failure is reported. It is 13
        // characters long but takes 14 bytes in UTF-8, because the last letter needs two; hence
        // the length 0x0E below.
        restaurant.printer.setLastError(message);
        restaurant.print();
        QCOMPARE(restaurant.import.receiptState(), -1);
        const QByteArray expected = bytes({ '1', 0x01, 0x01, 0x06, 0x02, 0x01, 0x02, 0x03, 0x0E }) + message.toUtf8();
        QCOMPARE(expected.size(), 9 + 14);
        QCOMPARE(restaurant.answer(poll), expected);
        // The outcome stays until the next header.
        QCOMPARE(restaurant.answer(poll), expected);
        QCOMPARE(restaurant.answer(header("89")), success(3));
        // The new header has wiped the failure, so the poll no longer repeats it, although nothing
        // of check 89 has been sent to the printer yet.
        QCOMPARE(restaurant.answer(poll), notFinished);
        QVERIFY(restaurant.import.receipt()->items()->lines.isEmpty());
        QVERIFY(restaurant.import.receipt()->payments()->payments().isEmpty());

        // The next check prints.
        restaurant.printer.failReceipts = false;
        // The same import and printer go on after a failure: check 89 has to print and report its
        // own success.
        restaurant.answer(saleDetail("7", "Kafa", "1", "1.20"));
        restaurant.answer(tender("0", "1.20"));
        QCOMPARE(restaurant.answer(request(6)), notFinished);
        restaurant.print();
        QCOMPARE(restaurant.answer(poll), printed);
        QCOMPARE(restaurant.import.receipt()->fpReceipt()->id, 89);
    }

    void withoutPrinter()
    {
        Restaurant restaurant(false);
        LogCapture log;
        restaurant.pizzaCheck();
        const QByteArray expected = refused("Nije dodijeljen fiskalni stampac");
        // The message has 32 characters, all of one byte, so its length byte is 0x20.
        QCOMPARE(expected.at(8), char(0x20));
        QCOMPARE(restaurant.answer(request(6)), expected);
        QCOMPARE(restaurant.import.lastError(), QStringLiteral("Nije dodijeljen fiskalni stampac"));
        QVERIFY(log.contains(QStringLiteral("Nije dodijeljen fiskalni stampac"), QtCriticalMsg));
        // The POS learns the same from its polls.
        QCOMPARE(restaurant.answer(poll), expected);
    }

    void busyPrinter()
    {
        Restaurant restaurant;
        // The busy printer does not stop header and details; the check is refused at the trailer,
        // where it would be handed over.
        restaurant.printer.setBusy(true);
        restaurant.pizzaCheck();
        QCOMPARE(restaurant.answer(request(6)), refused("Interfejs je zauzet"));
        QCOMPARE(refused("Interfejs je zauzet").at(8), char(0x13));
        QVERIFY(restaurant.printer.receiptQueue.isEmpty());
        // The state stays 0. It becomes 1 after a printed receipt and -1 after a failed one, and
        // here no receipt was started.
        QCOMPARE(restaurant.import.receiptState(), 0);
    }

    // A second check is sent while the first is still queued. Its header and details are taken in,
    // but the trailer is refused, and the queued receipt must still hold check 88 with its pizza.
    // The poll after print() then reports the first check.
    void trailerWhileTheFirstWaits()
    {
        Restaurant restaurant;
        restaurant.pizzaCheck();
        QCOMPARE(restaurant.answer(request(6)), notFinished);
        // Not taken up by the printer yet, so it is not busy: the import is.
        QVERIFY(!restaurant.printer.busy());
        restaurant.answer(header("90", "5"));
        restaurant.answer(saleDetail("9", "Pivo", "3", "2.00"));
        restaurant.answer(tender("0", "6.00"));
        QCOMPARE(restaurant.answer(request(6)), refused("Interfejs je zauzet"));
        const FPReceipt *fp = restaurant.import.receipt()->fpReceipt();
        QCOMPARE(fp->id, 88);
        QCOMPARE(fp->sales.size(), 1);
        QCOMPARE(fp->sales.at(0).item, 101);
        QCOMPARE(restaurant.printer.receiptQueue.size(), 1);
        restaurant.print();
        QCOMPARE(restaurant.answer(poll), printed);
        QVERIFY(!restaurant.import.waiting());
    }

    // Frames under four bytes have no room for the lead byte and a whole opcode item. They get no
    // answer, just a warning in the log.
    void shortFrames_data()
    {
        QTest::addColumn<QByteArray>("frame");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("poll of one byte") << QByteArray("G");
        QTest::newRow("poll of three") << bytes({ 'G', 0x01, 0x01 });
        QTest::newRow("request of three") << bytes({ 'R', 0x01, 0x01 });
    }

    void shortFrames()
    {
        QFETCH(QByteArray, frame);
        Restaurant restaurant;
        LogCapture log;
        restaurant.import.read(frame);
        QCOMPARE(restaurant.sent.count(), 0);
        QVERIFY(log.contains(QStringLiteral("Prekratak upit"), QtWarningMsg));
    }

    void items_data()
    {
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<QByteArray>("tags");
        QTest::addColumn<QList<QByteArray>>("values");
        QTest::newRow("two items") << request(3, item(0x04, "88")) << bytes({ 0x01, 0x04 })
                                   << QList<QByteArray> { bytes({ 3 }), "88" };
        // The length says 16 but two bytes follow, so the value is what is left of the frame.
        QTest::newRow("value cut at the end") << request(3, bytes({ 0x52, 0x10, 'a', 'b' })) << bytes({ 0x01, 0x52 })
                                              << QList<QByteArray> { bytes({ 3 }), "ab" };
        // An item with tag 0 is still returned with its value, but nothing after it is read, so
        // check number 88 is missing.
        QTest::newRow("stops after tag 0") << request(3, item(0x00, "x") + item(0x04, "88")) << bytes({ 0x01, 0x00 })
                                           << QList<QByteArray> { bytes({ 3 }), "x" };
        // A tag without a length byte behind it is dropped.
        QTest::newRow("lone tag byte at the end")
            << request(3, bytes({ 0x04 })) << bytes({ 0x01 }) << QList<QByteArray> { bytes({ 3 }) };
        // The length byte has to be read as 255 and not as -1. Nothing follows it, so the opcode
        // item comes out with an empty value.
        QTest::newRow("length 255 past the end")
            << bytes({ 'R', 0x01, 0xFF }) << bytes({ 0x01 }) << QList<QByteArray> { QByteArray() };
    }

    void items()
    {
        QFETCH(QByteArray, frame);
        QFETCH(QByteArray, tags);
        QFETCH(QList<QByteArray>, values);
        // The whole frame is passed, but the lead byte is not part of the result: the first tag
        // found is that of the opcode.
        const QList<MicrosItem> found = MicrosImport::items(frame);
        QByteArray foundTags;
        QList<QByteArray> foundValues;
        for (const MicrosItem &each : found) {
            foundTags.append(char(each.tag));
            foundValues.append(each.value);
        }
        QCOMPARE(foundTags, tags);
        QCOMPARE(foundValues, values);
    }

    // The length of a message is one byte, so at most 255 bytes of text fit, and the cut must fall
    // between characters. 150 letters of two bytes make 300; 127 of them fill 254, and one more
    // would need 256. After 254 or 253 ASCII letters a character of three or four bytes no longer
    // fits and is left out whole.
    void longMessages_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("length");
        QTest::newRow("255 ASCII") << QString(255, QLatin1Char('a')) << 255;
        QTest::newRow("300 ASCII") << QString(300, QLatin1Char('a')) << 255;
        QTest::newRow("two-byte characters") << QString(150, QChar(0x010D)) << 254;
        QTest::newRow("three-byte after 254") << QString(254, QLatin1Char('a')) + QString(10, QChar(0x20AC)) << 254;
        QTest::newRow("four-byte after 253") << QString(253, QLatin1Char('a')) + QString::fromUtf8("😀😀") << 253;
    }

    void longMessages()
    {
        QFETCH(QString, message);
        QFETCH(int, length);
        const QByteArray frame = MicrosImport::response(6, false, '1', message);
        QCOMPARE(quint8(frame.at(8)), quint8(length));
        QCOMPARE(frame.size(), 9 + length);
        const QByteArray cut = frame.mid(9);
        QVERIFY(message.startsWith(QString::fromUtf8(cut)));
        // A character cut in half would be decoded to a replacement character and not come back as
        // the same bytes.
        QCOMPARE(QString::fromUtf8(cut).toUtf8(), cut);
    }

    void longPrinterMessage()
    {
        Restaurant restaurant;
        restaurant.printer.failReceipts = true;
        restaurant.pizzaCheck();
        restaurant.answer(request(6));
        // The text takes 100 + 200 = 300 bytes. The 100 letters x and 77 of the two-byte letters
        // give 100 + 154 = 254, and the next letter would pass 255.
        restaurant.printer.setLastError(QString(100, QLatin1Char('x')) + QString(100, QChar(0x010D)));
        restaurant.print();
        const QByteArray answer = restaurant.answer(poll);
        QCOMPARE(quint8(answer.at(8)), quint8(254));
        QCOMPARE(answer.size(), 9 + 254);
        QVERIFY(answer.endsWith(QString(77, QChar(0x010D)).toUtf8()));
    }

    void detailTypes_data()
    {
        QTest::addColumn<QByteArray>("type");
        QTest::addColumn<bool>("logged");
        // The type is a binary byte, so the character 1 means type 49, which is unknown, and not
        // type 1, a sale.
        QTest::newRow("character 1") << QByteArray("1") << true;
        // Types 2, 3 and 5 are known: they add nothing to the receipt and are not logged as
        // unknown.
        QTest::newRow("2") << bytes({ 2 }) << false;
        QTest::newRow("3") << bytes({ 3 }) << false;
        QTest::newRow("5") << bytes({ 5 }) << false;
        QTest::newRow("negative") << bytes({ 0xFF }) << true;
        QTest::newRow("empty value") << QByteArray() << true;
    }

    void detailTypes()
    {
        QFETCH(QByteArray, type);
        QFETCH(bool, logged);
        Restaurant restaurant;
        restaurant.answer(header());
        LogCapture log;
        // Holds the fields of a sale and of a payment together, so a detail taken wrongly for
        // either would leave a trace in the receipt.
        const QByteArray frame = request(
            4, item(0x50, type) + item(0x51, "101") + item(0x54, "1") + item(0x55, "7.50") + item(0x56, "7.50"));
        QCOMPARE(restaurant.answer(frame), success(4));
        QVERIFY(restaurant.import.receipt()->items()->lines.isEmpty());
        QVERIFY(restaurant.import.receipt()->payments()->payments().isEmpty());
        // The byte is read as signed, so 0xFF is logged as -1, and a missing value as 0.
        const int number = type.isEmpty() ? 0 : int(qint8(type.at(0)));
        QCOMPARE(log.contains(QStringLiteral("Nepoznata vrsta detalja %1").arg(number), QtDebugMsg), logged);
    }

    void serviceCharge_data()
    {
        QTest::addColumn<QByteArray>("amount");
        QTest::addColumn<bool>("added");
        QTest::newRow("2.00") << QByteArray("2.00") << true;
        QTest::newRow("1.50") << QByteArray("1.50") << true;
        QTest::newRow("0") << QByteArray("0") << false;
        QTest::newRow("negative") << QByteArray("-1") << false;
    }

    // A charge above zero in the summary adds a line with item id 0 that carries the amount as its
    // discount amount. Zero and negative charges add nothing.
    void serviceCharge()
    {
        QFETCH(QByteArray, amount);
        QFETCH(bool, added);
        Restaurant restaurant;
        restaurant.answer(header());
        restaurant.answer(saleDetail("101", "Pizza", "1", "7.50"));
        QCOMPARE(restaurant.answer(request(5, item(0x8B, amount))), success(5));
        const QList<ReceiptItem> &lines = restaurant.import.receipt()->items()->lines;
        QCOMPARE(lines.size(), added ? 2 : 1);
        if (added) {
            QCOMPARE(lines.last().name(), QStringLiteral("Auto Servise Charge"));
            QCOMPARE(lines.last().itemId, quint32(0));
            QCOMPARE(lines.last().discountAmount, amount.toDouble());
        }
        // The sum is the same in all rows: the added line does not change totalSum().
        QCOMPARE(restaurant.import.receipt()->totalSum(), 7.5);
    }

    void tenders()
    {
        Restaurant restaurant;
        restaurant.answer(header());
        restaurant.answer(tender("3", "5"));
        restaurant.answer(tender("3", "6"));
        // The object number before the type: a tender without a payment type.
        restaurant.answer(request(4, item(0x51, "3") + item(0x50, bytes({ 4 })) + item(0x56, "2")));
        // Two payments of the same kind stay separate, in the order they came. Items are handled
        // one after another, so an object number read before the type gives the third payment no
        // kind, while the amount, read after the type, still counts.
        const QList<Payment> &payments = restaurant.import.receipt()->payments()->payments();
        QCOMPARE(payments.size(), 3);
        QCOMPARE(payments.at(0).paymentType->fiscalId(), int(PaymentType::CARD));
        QCOMPARE(payments.at(0).amount(), 5.0);
        QCOMPARE(payments.at(1).amount(), 6.0);
        QVERIFY(!payments.at(2).paymentType);
        QCOMPARE(payments.at(2).amount(), 2.0);
    }

    // The payment covers the check, but without a type the whole check is refused at the trailer.
    // Nothing is queued, and polls repeat the reason.
    void tenderWithoutTypeIsNotPrinted()
    {
        Restaurant restaurant;
        restaurant.answer(header());
        restaurant.answer(saleDetail("101", "Pizza", "1", "7.50"));
        restaurant.answer(request(4, item(0x51, "3") + item(0x50, bytes({ 4 })) + item(0x56, "7.50")));
        const QByteArray expected = refused("Nepoznata vrsta placanja");
        QCOMPARE(restaurant.answer(request(6)), expected);
        QVERIFY(restaurant.printer.receiptQueue.isEmpty());
        QCOMPARE(restaurant.answer(poll), expected);
    }

    // The tender's object number is the fiscal payment kind: only the five kinds are paid, any other number
    // refuses the check instead of printing it as cash.
    void tenderKinds_data()
    {
        QTest::addColumn<QByteArray>("object");
        QTest::addColumn<int>("kind"); // -1: refused
        QTest::newRow("cash") << QByteArray("0") << int(PaymentType::CASH);
        // Spaces around the number are ignored, so a padded 3 is still the card.
        QTest::newRow("card, padded") << QByteArray(" 3 ") << int(PaymentType::CARD);
        QTest::newRow("transfer") << QByteArray("4") << int(PaymentType::TRANSFER);
        QTest::newRow("one past the kinds") << QByteArray("5") << -1;
        QTest::newRow("large") << QByteArray("4711") << -1;
        QTest::newRow("negative") << QByteArray("-1") << -1;
        QTest::newRow("not a number") << QByteArray("kes") << -1;
        QTest::newRow("empty") << QByteArray() << -1;
    }
    void tenderKinds()
    {
        QFETCH(QByteArray, object);
        QFETCH(int, kind);
        Restaurant restaurant;
        LogCapture log;
        restaurant.answer(header());
        restaurant.answer(saleDetail("101", "Pizza", "1", "7.50"));
        // An unknown kind does not fail the detail itself, which is answered as a success. The
        // refusal comes with the trailer.
        QCOMPARE(restaurant.answer(tender(object, "7.50")), success(4));
        const QByteArray answer = restaurant.answer(request(6));
        if (kind < 0) {
            QVERIFY(log.contains(QStringLiteral("micros Nepoznata vrsta placanja"), QtWarningMsg));
            QCOMPARE(answer, refused("Nepoznata vrsta placanja"));
            QVERIFY(restaurant.printer.receiptQueue.isEmpty());
            QCOMPARE(restaurant.answer(poll), refused("Nepoznata vrsta placanja"));
            return;
        }
        QVERIFY(!log.contains(QStringLiteral("Nepoznata vrsta placanja")));
        QCOMPARE(answer, notFinished);
        QCOMPARE(restaurant.printer.receiptQueue.size(), 1);
        const QList<FPPayment> &paid = restaurant.printer.receiptQueue.first()->payments;
        QCOMPARE(paid.size(), 1);
        QCOMPARE(paid.at(0).type, kind);
    }

    void typesFromTheDatabase_data() { paymentTypeTableRows(); }

    // Reads the payment types from the database table in place of the installed list. The table
    // knows the kinds 0 and 3, and the payments of 10 and 5 cover two pizzas at 7.50. In the row
    // with an unreadable table the check must be refused.
    void typesFromTheDatabase()
    {
        QFETCH(bool, tableReadable);
        const auto database = openCatalogueDatabase();
        if (!database)
            return;
        // Drops the lists that init() installed; otherwise the table would not be needed and the
        // test would show nothing.
        resetDocumentLists();
        QVERIFY(storePaymentTypes(QStringLiteral("(1, 'Gotovina', 0, 0, 0, 0, 0, 0, 1), "
                                                 "(3, 'Kartica', 3, 1, 1, 0, 0, 0, 3)"),
                                  tableReadable));
        Restaurant restaurant;
        restaurant.answer(header());
        restaurant.answer(saleDetail("101", "Pizza", "2", "7.50"));
        // Kind 1 has no type of its own: it is paid as cash.
        restaurant.answer(tender("3", "10"));
        restaurant.answer(tender("1", "5"));
        const QByteArray answer = restaurant.answer(request(6));
        if (!tableReadable) {
            // No list of types: refused, never printed with payments of no type.
            QCOMPARE(answer, refused("Nepoznata vrsta placanja"));
            QVERIFY(restaurant.printer.receiptQueue.isEmpty());
            // Gives the table its name back, so that later users of the same database find it.
            QVERIFY(TestDatabase::exec(QStringLiteral("ALTER TABLE payment_type_away RENAME TO payment_type")));
            return;
        }
        QCOMPARE(answer, notFinished);
        const QList<FPPayment> &paid = restaurant.import.receipt()->fpReceipt()->payments;
        QCOMPARE(paid.size(), 2);
        // The payments keep the order in which the POS sent them, card before cash. Compare the
        // loader, which puts the later payment first.
        QCOMPARE(paid.at(0).name, QStringLiteral("Kartica"));
        QCOMPARE(paid.at(0).type, int(PaymentType::CARD));
        QCOMPARE(paid.at(1).name, QStringLiteral("Gotovina"));
        QCOMPARE(paid.at(1).type, int(PaymentType::CASH));
        restaurant.print();
        QCOMPARE(restaurant.answer(poll), printed);
    }

    // Opcodes the importer does not know are logged and left without an answer. An unknown item
    // inside a known request is logged too, but the rest of the request still counts.
    void unknownRequests()
    {
        Restaurant restaurant;
        LogCapture log;
        restaurant.import.read(request(2));
        restaurant.import.read(request(7));
        restaurant.import.read(request(0));
        QCOMPARE(restaurant.sent.count(), 0);
        QVERIFY(log.contains(QStringLiteral("Nepoznat upit  2"), QtWarningMsg));
        QVERIFY(log.contains(QStringLiteral("Nepoznat upit  7"), QtWarningMsg));
        // An unknown item is skipped, the request still answered.
        QCOMPARE(restaurant.answer(header() + item(0x99, "zz")), success(3));
        // The logged numbers are the tag 0x99 in decimal and the value's length, followed by the
        // two letters z as hex bytes.
        QVERIFY(log.contains(QStringLiteral("NEPOZNATA KOMANDA 153 2 \"7a 7a\""), QtWarningMsg));
        QCOMPARE(restaurant.import.receipt()->documentId, quint32(88));
        // Init answers its one byte whatever it holds.
        QCOMPARE(restaurant.answer(request(1, item(0x04, "1"))), QByteArray("1"));
    }

    void writeResponseForms()
    {
        Restaurant restaurant;
        // Without a third argument the answer starts with 1, like an ordinary success.
        restaurant.import.writeResponse(5, true);
        QCOMPARE(restaurant.sent.last().at(0).toByteArray(), success(5));
        restaurant.import.writeResponse(5, false, '0');
        // A failure with no error text ends after the item with tag 0x02: no empty message item is
        // added.
        QCOMPARE(restaurant.sent.last().at(0).toByteArray(), bytes({ '0', 0x01, 0x01, 0x05, 0x02, 0x01, 0x02 }));
        // Both forms are slots, so a connection may name either.
        QVERIFY(restaurant.import.metaObject()->indexOfSlot("writeResponse(char,bool)") >= 0);
        QVERIFY(restaurant.import.metaObject()->indexOfSlot("writeResponse(char,bool,char)") >= 0);
    }

    void creatableByName()
    {
        // newInstance() needs a constructor marked as invokable that takes no arguments. Without
        // one it returns null, the cast below gives null as well, and the check fails.
        std::unique_ptr<QObject> made(MicrosImport::staticMetaObject.newInstance());
        QVERIFY(qobject_cast<MicrosImport *>(made.get()));
    }
};

// The application object supplies the event loop that print() runs; no display is needed.
QTEST_GUILESS_MAIN(TestMicrosImport)
#include "tst_microsimport.moc"
