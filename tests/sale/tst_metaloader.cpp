/*
 * Runs the loader that turns receipt files into fiscal receipts against a fake printer, inside a
 * temporary working directory. A test writes files into za_fp, starts the loader, waits until one
 * receipt is queued, inspects it, then lets the printer end it and expects the file in od_fp. The
 * working directory and the object registry belong to the whole process, so a test that needs them
 * builds a Folder, which sets both up. The loader works beside the test's thread, hence the waits
 * with long limits. Log lines count as results, because a refused file and a printed one both end
 * in od_fp.
 */
#include "../documents/paymentlists.h"
#include "fakefiscalprinter.h"
#include "fiscal/fpreceipt.h"
#include "logcapture.h"
#include "registry/objectmodel.h"
#include "sale/metaloader.h"
#include "sale/receipt.h"
#include "sale/receiptitemsmodel.h"
#include "sale/receiptpaymentsmodel.h"
#include "scriptedprompt.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// A working directory with the two folders, a fake printer driven by hand and a loader on it.
struct Folder
{
    // The directory is changed before the loader is made, so the relative names za_fp and od_fp
    // lead into the temporary directory whether the loader resolves them at once or later.
    explicit Folder(bool withOutput = true)
    {
        // Counts over the whole run, so a new Folder gets a registry path of its own and cannot be
        // handed the printer of an earlier one, which is gone by then.
        static int serial = 0;
        previous = QDir::currentPath();
        QDir::setCurrent(dir.path());
        QDir().mkdir(QStringLiteral("za_fp"));
        // Without od_fp the loader has nowhere to move a finished file; two tests below rely on
        // that failure.
        if (withOutput)
            QDir().mkdir(QStringLiteral("od_fp"));
        // silentPrinter sets 300 instead, where the timeout itself is under test.
        printer.setReceiptTimeout(0);
        path = QStringLiteral("/metaloader-fp-%1").arg(++serial);
        ObjectModel::instance()->registerObject(path, &printer);
        loader = std::make_unique<MetaLoader>();
    }
    ~Folder()
    {
        // The loader goes first, while its printer and its directory are still there. Left to the
        // member destructors, it would still be running when the next line changes the directory
        // under it.
        loader.reset();
        QDir::setCurrent(previous);
    }

    // Pass false when the test has named a printer itself or wants the loader to run without one.
    void start(bool withPrinter = true)
    {
        if (withPrinter)
            loader->setPrinter(path);
        loader->start();
    }
    // A receipt file, its modification time secondsAgo before now.
    void write(const QString &name, const QByteArray &text, int secondsAgo = 0)
    {
        QFile file(QStringLiteral("za_fp/") + name);
        // A failing QVERIFY leaves this helper alone: the test is marked as failed, but its caller
        // goes on.
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text);
        file.close();
        // The close has flushed the text. Were the time set before that, the late write would move
        // it back to now. Setting a file time needs an open file, hence the second open.
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(-secondsAgo), QFileDevice::FileModificationTime));
    }
    int queued()
    {
        // The queue can change from the loader's side while the test polls it, so its size is read
        // under the printer's own lock.
        QMutexLocker lock(&printer.printerLock);
        return printer.receiptQueue.size();
    }
    bool waitQueued()
    {
        // Waits for exactly one receipt: two in the queue would run into the limit and fail. The
        // event loop runs meanwhile, so calls meant for this thread are still served.
        return QTest::qWaitFor([this]() { return queued() == 1; }, 60000);
    }
    // The printer takes up the queued receipt and ends it on the next pass of the event loop.
    void print()
    {
        // The timer steps are called by hand with the event loop run between them, so what the
        // first step posts is delivered before the second looks at the printer again.
        printer.onTimer();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        printer.onTimer();
    }
    static bool in(const char *folder, const QString &name)
    {
        // The path is relative, so the answer is about the Folder alive at the moment.
        return QFile::exists(folder + (QLatin1Char('/') + name));
    }

    // Members are destroyed in reverse order: the printer outlives the loader that uses it, and
    // the directory is removed last.
    QTemporaryDir dir;
    QString previous;
    FakeFiscalPrinter printer;
    QString path;
    std::unique_ptr<MetaLoader> loader;
};

QStringList linesOf(Receipt *receipt)
{
    QStringList lines;
    for (const ReceiptItem &line : receipt->items()->lines)
        lines << QStringLiteral("%1:%2:%3x%4:%5:%6")
                     .arg(line.itemId)
                     .arg(line.name())
                     .arg(line.quantity())
                     .arg(line.price())
                     .arg(line.discountAmount)
                     .arg(int(line.taxGroup));
    return lines;
}

// Writes a payment as fiscal kind:amount. A payment may have no type, so the pointer is tested
// first and -1 stands in, a value apart from the kinds 0, 1 and 3 expected below.
QStringList paymentsOf(Receipt *receipt)
{
    QStringList payments;
    for (const Payment &payment : receipt->payments()->payments())
        payments << QStringLiteral("%1:%2")
                        .arg(payment.paymentType ? payment.paymentType->fiscalId() : -1)
                        .arg(payment.amount());
    return payments;
}

} // namespace

class TestMetaLoader : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The later rule wins for kasa.sale. Its debug messages must stay on, because some tests
        // wait for a line logged at debug level.
        QLoggingCategory::setFilterRules(QStringLiteral("kasa.*.debug=false\nkasa.sale.debug=true"));
    }

    // Runs before each test and each data row, so the payment types that paymentWithoutType
    // replaces do not reach the next one.
    void init() { installPaymentLists(); }

    void printsAFile()
    {
        Folder folder;
        LogCapture log;
        // Three pieces at 2.20 make 6.60, so the card payment covers the receipt exactly.
        folder.write(QStringLiteral("racun.txt"),
                     "USER_ID,x,4\nUSER_NAME,x,Ana\n205,1,Sok,2.20,3\nPAY_DEBIT,x,x,6.60\n");
        folder.start();
        QVERIFY(folder.waitQueued());
        QVERIFY(folder.loader->printing());
        Receipt *receipt = folder.loader->receipt();
        QCOMPARE(receipt->operatorId, 4);
        QCOMPARE(receipt->operatorText1, QStringLiteral("Ana"));
        QCOMPARE(linesOf(receipt), QStringList { "205:Sok:3x2.2:0:1" });
        QCOMPARE(paymentsOf(receipt), QStringList { "3:6.6" });
        const FPReceipt *fp = receipt->fpReceipt();
        QCOMPARE(fp->user.id, 4);
        QCOMPARE(fp->sales.size(), 1);
        QCOMPARE(fp->items.value(205).name, QStringLiteral("Sok"));
        QCOMPARE(fp->payments.at(0).type, int(PaymentType::CARD));
        // The file stays in the input folder while its receipt waits; it is moved once the outcome
        // is known.
        QVERIFY(Folder::in("za_fp", QStringLiteral("racun.txt")));

        folder.print();
        QTRY_VERIFY_WITH_TIMEOUT(Folder::in("od_fp", QStringLiteral("racun.txt")), 60000);
        QVERIFY(!Folder::in("za_fp", QStringLiteral("racun.txt")));
        // The file gives no document number, so the printer is called with 0.
        QVERIFY(folder.printer.calls.contains(QStringLiteral("loadReceipt(0)")));
        // Waited for and not merely checked: the move can be seen in the folder before the loader
        // has logged it.
        QTRY_VERIFY_WITH_TIMEOUT(log.contains(QStringLiteral("Racun odstampan, fajl premjesten"), QtDebugMsg), 60000);
        QVERIFY(!folder.loader->printing());
    }

    // Gives file texts with the lines, payments and operator they must produce. An item line holds
    // id, tax group, name, price and quantity, and its seventh field is a discount amount. A
    // payment line has its amount in the fourth field. An operator of 0 means that the file named
    // none.
    void grammar_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QStringList>("payments");
        QTest::addColumn<int>("operatorId");

        QTest::newRow("lower-case keyword") << QByteArray("1,0,A,5,1\npay_debit,x,x,5\n")
                                            << QStringList { "1:A:1x5:0:0" } << QStringList { "3:5" } << 0;
        QTest::newRow("quoted comma") << QByteArray("7,0,\"a,b\",1,1\nPAY_CASH,x,x,1\n")
                                      << QStringList { "7:a,b:1x1:0:0" } << QStringList { "0:1" } << 0;
        QTest::newRow("quotes inside a field stay")
            << QByteArray("7,0,x\"y\"z,1,1\nPAY_CASH,x,x,1\n") << QStringList { "7:x\"y\"z:1x1:0:0" }
            << QStringList { "0:1" } << 0;
        // Item 8 and the payment of 9 stand after the empty line and are not read. The payment of
        // 0 for an item of 1 is accepted, unlike the short payment in shortPaymentIsRefusedAtOnce.
        QTest::newRow("empty line ends the file")
            << QByteArray("7,0,A,1,1\nPAY_CASH,x,x,0\n\n8,0,B,1,1\nPAY_CASH,x,x,9\n") << QStringList { "7:A:1x1:0:0" }
            << QStringList { "0:0" } << 0;
        // Both lines name item 101, so they become one line with quantity 2 - 1 = 1, and 1.5 pays
        // it.
        QTest::newRow("cancelled quantity") << QByteArray("101,2,X,1.50,2\n101,2,X,1.50,-1\nPAY_CASH,x,x,1.5\n")
                                            << QStringList { "101:X:1x1.5:0:2" } << QStringList { "0:1.5" } << 0;
        // A payment is put before those already read, so the list comes out backwards: credit 2,
        // debit 5, cash 0. The amounts 2 + 5 cover the price of 7.
        QTest::newRow("payment order") << QByteArray("9,0,A,7,1\nPAY_CASH,x,x,0\nPAY_DEBIT,x,x,5\nPAY_CREDIT,x,x,2\n")
                                       << QStringList { "9:A:1x7:0:0" } << QStringList { "1:2", "3:5", "0:0" } << 0;
        // Payments of the same kind are not added up: 3 and 4 stay apart, the later one first.
        QTest::newRow("two of a kind stay two") << QByteArray("9,0,A,7,1\nPAY_CREDIT,x,x,3\nPAY_CREDIT,x,x,4\n")
                                                << QStringList { "9:A:1x7:0:0" } << QStringList { "1:4", "1:3" } << 0;
        QTest::newRow("no final line feed")
            << QByteArray("7,0,A,1,1\nPAY_CASH,x,x,1") << QStringList { "7:A:1x1:0:0" } << QStringList { "0:1" } << 0;
        QTest::newRow("CRLF") << QByteArray("7,0,A,1,1\r\nPAY_CASH,x,x,1\r\n") << QStringList { "7:A:1x1:0:0" }
                              << QStringList { "0:1" } << 0;
        // The amount of -1 is kept as given: 10 less 1 leaves the 9 that is paid.
        QTest::newRow("discount amount stays") << QByteArray("10,0,D,10,1,0,-1\nPAY_CASH,x,x,9\n")
                                               << QStringList { "10:D:1x10:-1:0" } << QStringList { "0:9" } << 0;
        // Item numbers 0 and -3 and the word abc are skipped, and the END_ lines do not end the
        // reading: item 7 comes after them and is still taken.
        QTest::newRow("footer, zero and unknown lines")
            << QByteArray("FOOTER_1,Hvala\n0,1,A,1,1\nabc,1\n-3,0,N,1,1\nEND_OF_SALE\nEND_OF_PAY\n7,0,A,1,1\n"
                          "PAY_CASH,x,x,1\n")
            << QStringList { "7:A:1x1:0:0" } << QStringList { "0:1" } << 0;
        // The item leaves no line behind, yet the operator is read and the receipt is still
        // queued, as grammar() waits for it.
        QTest::newRow("quantity 0") << QByteArray("7,0,A,1,0\nUSER_ID,x,3\n") << QStringList() << QStringList() << 3;
        // A keyword line that lacks its value field is ignored: the operator stays 0 and no free
        // text line appears.
        QTest::newRow("short lines") << QByteArray("USER_ID,x\nUSER_NAME\nPAY_CASH,x,x\nXQX-FREETXT,x\n7,0,A,1,1\n"
                                                   "PAY_CASH,x,x,0\n")
                                     << QStringList { "7:A:1x1:0:0" } << QStringList { "0:0" } << 0;
        // Free text takes its place among the lines as item 0 with quantity 1 and price 0.
        QTest::newRow("free text") << QByteArray("XQX-FREETXT,x,Hvala\n7,0,A,1,1\nPAY_CASH,x,x,0\n")
                                   << QStringList { "0:Hvala:1x0:0:0", "7:A:1x1:0:0" } << QStringList { "0:0" } << 0;
        // A line with nothing but an id gets the name ?, price 0 and quantity 1. Fields after the
        // seventh are ignored.
        QTest::newRow("missing and extra fields")
            << QByteArray("7\n8,0,B,2,1,0,0,p8,p9,p10\nPAY_CASH,x,x,0\n")
            << QStringList { "7:?:1x0:0:0", "8:B:1x2:0:0" } << QStringList { "0:0" } << 0;
        // Each payment goes before the others in one step, so a long list costs no more than its checks.
        QByteArray many("9,0,A,7,1\n");
        QStringList manyPayments;
        // The amounts 1 to 2000 are written in rising order and expected in falling order, as a
        // later payment goes in front.
        for (int i = 1; i <= 2000; ++i) {
            many += "PAY_CREDIT,x,x," + QByteArray::number(i) + '\n';
            manyPayments.prepend(QStringLiteral("1:%1").arg(i));
        }
        QTest::newRow("many payments") << many << QStringList { "9:A:1x7:0:0" } << manyPayments << 0;
        // The rest of the line after the zero byte is lost, and price and quantity with it, so
        // they fall back to 0 and 1. The payment on the next line is read as usual. The byte is
        // added separately because a QByteArray made from a literal ends at its first zero.
        QTest::newRow("zero byte ends a line")
            << QByteArray("7,0,AB") + QByteArray(1, '\0') + QByteArray("junk,1,1\nPAY_CASH,x,x,0\n")
            << QStringList { "7:AB:1x0:0:0" } << QStringList { "0:0" } << 0;
    }

    // The loader waits for the cashier's answer on this thread as its owner deletes it: the bounded stop says
    // so, and the answer is still served, so the delete ends instead of waiting for ever.
    void deletedWhileAskingOnTheOwnersThread()
    {
        Folder folder;
        ScriptedPrompt prompt;
        prompt.cancel();
        folder.printer.setConfirm(true);
        // Keeps the question open far longer than the 1000 ms the loader's stop waits, so the
        // prompt's refusal ends it and not this limit.
        folder.printer.setConfirmTimeout(15000);
        LogCapture log;
        folder.write(QStringLiteral("racun.txt"), "USER_ID,x,4\n205,1,Sok,2.20,3\nPAY_CASH,x,x,6.60\n");
        folder.start();
        // Not through the event loop: that would answer the question at once.
        QElapsedTimer waited;
        waited.start();
        // Sleeping blocks this thread's event loop, so the question stays unanswered while the
        // loader already counts as printing. The 20 s limit keeps a failure from hanging the run.
        while (!folder.loader->printing() && waited.elapsed() < 20000)
            QThread::msleep(5);
        QVERIFY(folder.loader->printing());
        folder.loader.reset();
        QCOMPARE(prompt.asked(), 1);
        QVERIFY(log.contains(QStringLiteral("MetaLoader nit se nije zaustavila za 1000 ms")));
        // The prompt refused, so nothing may have reached the printer.
        QCOMPARE(folder.queued(), 0);
    }

    // Sends a row's text through the whole path: read from a file, queued, compared, printed and
    // moved. Even the odd texts must give a receipt the printer accepts. The file ends in .csv, so
    // that extension is covered here too.
    void grammar()
    {
        QFETCH(QByteArray, text);
        QFETCH(QStringList, lines);
        QFETCH(QStringList, payments);
        QFETCH(int, operatorId);
        Folder folder;
        folder.write(QStringLiteral("r.csv"), text);
        folder.start();
        QVERIFY(folder.waitQueued());
        Receipt *receipt = folder.loader->receipt();
        QCOMPARE(linesOf(receipt), lines);
        QCOMPARE(paymentsOf(receipt), payments);
        QCOMPARE(receipt->operatorId, operatorId);
        folder.print();
        QTRY_VERIFY_WITH_TIMEOUT(Folder::in("od_fp", QStringLiteral("r.csv")), 60000);
    }

    void fields_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QStringList>("fields");
        QTest::newRow("plain") << "a,b,c" << QStringList { "a", "b", "c" };
        // Three commas make four fields: the empty ones at both ends count, so later fields keep
        // their positions.
        QTest::newRow("empty fields kept") << ",a,," << QStringList { "", "a", "", "" };
        QTest::newRow("quoted comma") << "1,\"a,b\",2" << QStringList { "1", "a,b", "2" };
        // The place of a single quote matters. At the start of the line it disappears and the
        // comma after it still splits; in the next row it follows a comma, and there both
        // characters stay in the field.
        QTest::newRow("lone quote") << "\",a" << QStringList { "", "a" };
        QTest::newRow("one quote as a field") << "a,\"" << QStringList { "a,\"" };
        QTest::newRow("empty quotes") << "\"\",x" << QStringList { "", "x" };
        // Gives one empty field, not an empty list.
        QTest::newRow("empty line") << "" << QStringList { "" };
    }

    void fields()
    {
        QFETCH(QString, line);
        QFETCH(QStringList, fields);
        QCOMPARE(MetaLoader::fields(line), fields);
    }

    void newestFirst()
    {
        Folder folder;
        // A full hour between the two files leaves no doubt about their order, however coarse the
        // file times are.
        folder.write(QStringLiteral("old.txt"), "1,0,Old,1,1\nPAY_CASH,x,x,0\n", 3600);
        folder.write(QStringLiteral("new.txt"), "2,0,New,1,1\nPAY_CASH,x,x,0\n");
        folder.write(QStringLiteral("skip.dat"), "3,0,Other,1,1\nPAY_CASH,x,x,0\n");
        folder.start();
        QVERIFY(folder.waitQueued());
        QCOMPARE(folder.loader->receipt()->fpReceipt()->sales.at(0).item, 2);
        // The older one waits for the outcome of the newer.
        QTest::qWait(400);
        // Both files were there from the start, so a loader that went on without waiting for the
        // printer would have queued the second by now.
        QCOMPARE(folder.queued(), 1);
        QVERIFY(Folder::in("za_fp", QStringLiteral("new.txt")));
        folder.print();
        QTRY_VERIFY_WITH_TIMEOUT(Folder::in("od_fp", QStringLiteral("new.txt")), 60000);
        QVERIFY(folder.waitQueued());
        QCOMPARE(folder.loader->receipt()->fpReceipt()->sales.at(0).item, 1);
        // One line shows that the receipt was emptied between the files and did not keep the line
        // of the newer one.
        QCOMPARE(folder.loader->receipt()->fpReceipt()->sales.size(), 1);
        folder.print();
        QTRY_VERIFY_WITH_TIMEOUT(Folder::in("od_fp", QStringLiteral("old.txt")), 60000);
        // The .dat extension is not taken up, so the file is still in its place after both others
        // are done.
        QVERIFY(Folder::in("za_fp", QStringLiteral("skip.dat")));
    }

    void fileWithoutReceipt_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("readable");
        QTest::newRow("nothing to print") << QByteArray("END_OF_SALE\nFOOTER_1,x\n") << true;
        QTest::newRow("empty file") << QByteArray() << true;
        QTest::newRow("cannot be opened") << QByteArray("7,0,A,1,1\n") << false;
    }

    // The bad file is the newer one and is tried first. It must be moved away with an error in the
    // log, and the older file must print after it.
    void fileWithoutReceipt()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, readable);
        Folder folder;
        LogCapture log;
        folder.write(QStringLiteral("older.txt"), "1,0,Old,1,1\nPAY_CASH,x,x,0\n", 3600);
        folder.write(QStringLiteral("bad.txt"), text);
        if (!readable) {
            // Reading stays allowed, so the row depends on an open for both reading and writing
            // being refused. An administrator may get past the permission; the probe finds that
            // out and skips the row.
            QFile::setPermissions(QStringLiteral("za_fp/bad.txt"), QFileDevice::ReadOwner);
            QFile probe(QStringLiteral("za_fp/bad.txt"));
            if (probe.open(QIODevice::ReadWrite))
                QSKIP("this user opens any file");
        }
        folder.start();
        QVERIFY(folder.waitQueued());
        QCOMPARE(folder.loader->receipt()->fpReceipt()->sales.at(0).item, 1);
        // No wait is needed: the older receipt is already queued, and the loader came to it after
        // dealing with this file.
        QVERIFY(Folder::in("od_fp", QStringLiteral("bad.txt")));
        QVERIFY(log.contains(QStringLiteral("Fajl nije odstampan, premjesten"), QtCriticalMsg));
        folder.print();
        QTRY_VERIFY_WITH_TIMEOUT(Folder::in("od_fp", QStringLiteral("older.txt")), 60000);
    }

    // With no output folder the bad file stays in za_fp. The loader must remember it: the count of
    // 1 shows that it is not tried and logged again at later polls, and the older file gets its
    // turn.
    void unmovableBadFileIsSetAside()
    {
        Folder folder(false);
        LogCapture log;
        folder.write(QStringLiteral("older.txt"), "1,0,Old,1,1\nPAY_CASH,x,x,0\n", 3600);
        folder.write(QStringLiteral("bad.txt"), "END_OF_SALE\n");
        folder.start();
        QVERIFY(folder.waitQueued());
        QCOMPARE(log.count(QStringLiteral("Fajl nije odstampan, NIJE premjesten"), QtCriticalMsg), 1);
        QVERIFY(Folder::in("za_fp", QStringLiteral("bad.txt")));
    }

    void paymentWithoutType_data()
    {
        QTest::addColumn<QList<int>>("types");
        QTest::newRow("no types") << QList<int>();
        QTest::newRow("only a card type, cash paid") << QList<int> { 3 };
    }

    void paymentWithoutType()
    {
        QFETCH(QList<int>, types);
        // Replaces the list that init() installed for this row, before the loader starts to read.
        installRows(PaymentTypeModel::one, seededTypes(types));
        Folder folder;
        LogCapture log;
        folder.write(QStringLiteral("older.txt"), "1,0,Old,1,1\nPAY_DEBIT,x,x,0\n", 3600);
        folder.write(QStringLiteral("r.txt"), "7,0,A,1,1\nPAY_CASH,x,x,1\n");
        folder.start();
        QTRY_VERIFY_WITH_TIMEOUT(Folder::in("od_fp", QStringLiteral("r.txt")), 60000);
        QVERIFY(log.contains(QStringLiteral("Nepoznata vrsta placanja"), QtCriticalMsg));
        // With no types at all the card payment of the older file is refused too, so both files
        // are moved and nothing is queued.
        if (types.isEmpty()) {
            QTRY_VERIFY_WITH_TIMEOUT(Folder::in("od_fp", QStringLiteral("older.txt")), 60000);
            QCOMPARE(folder.queued(), 0);
            return;
        }
        // The older file pays by card: printed.
        QVERIFY(folder.waitQueued());
        QCOMPARE(folder.loader->receipt()->fpReceipt()->sales.at(0).item, 1);
    }

    // The printer takes the receipt and then fails it. The file is moved as after a success, and
    // the error in the log tells the two apart.
    void printerRefuses()
    {
        Folder folder;
        LogCapture log;
        folder.printer.failReceipts = true;
        folder.write(QStringLiteral("r.txt"), "7,0,A,1,1\nPAY_CASH,x,x,1\n");
        folder.start();
        QVERIFY(folder.waitQueued());
        folder.print();
        QTRY_VERIFY_WITH_TIMEOUT(Folder::in("od_fp", QStringLiteral("r.txt")), 60000);
        QTRY_VERIFY_WITH_TIMEOUT(log.contains(QStringLiteral("Racun NIJE odstampan, fajl premjesten"), QtCriticalMsg),
                                 60000);
    }

    // The item costs 5 and 1 is paid. The receipt is turned down before it reaches the queue, so
    // the test never calls print().
    void shortPaymentIsRefusedAtOnce()
    {
        Folder folder;
        LogCapture log;
        folder.write(QStringLiteral("r.txt"), "7,0,A,5,1\nPAY_CASH,x,x,1\n");
        folder.start();
        QTRY_VERIFY_WITH_TIMEOUT(Folder::in("od_fp", QStringLiteral("r.txt")), 60000);
        QTRY_VERIFY_WITH_TIMEOUT(log.contains(QStringLiteral("Racun NIJE odstampan, fajl premjesten"), QtCriticalMsg),
                                 60000);
        QCOMPARE(folder.queued(), 0);
    }

    void printedButNotMoved()
    {
        // No output folder: the printed file stays, but is never printed a second time.
        Folder folder(false);
        LogCapture log;
        folder.write(QStringLiteral("r.txt"), "7,0,A,1,1\nPAY_CASH,x,x,1\n");
        folder.start();
        QVERIFY(folder.waitQueued());
        folder.print();
        // No move can be waited for here, so the log line marks the moment when the outcome has
        // been handled.
        QTRY_VERIFY_WITH_TIMEOUT(log.contains(QStringLiteral("Racun odstampan, fajl NIJE premjesten"), QtDebugMsg),
                                 60000);
        QVERIFY(log.contains(QStringLiteral("ne stampa se ponovo"), QtCriticalMsg));
        QVERIFY(Folder::in("za_fp", QStringLiteral("r.txt")));
        QCOMPARE(folder.queued(), 0);
        // Several polls later it still has not come back, and an older file still prints.
        folder.write(QStringLiteral("older.txt"), "8,0,B,1,1\nPAY_CASH,x,x,1\n", 3600);
        // The file is dated an hour back, so r.txt is still the newest. If the loader had not set
        // r.txt aside, it would come first and item 7 would be queued in place of 8.
        QVERIFY(folder.waitQueued());
        QCOMPARE(folder.loader->receipt()->fpReceipt()->sales.at(0).item, 8);
    }

    void withoutPrinter()
    {
        Folder folder;
        LogCapture log;
        folder.write(QStringLiteral("r.txt"), "7,0,A,1,1\nPAY_CASH,x,x,1\n");
        // An unknown path is reported by the call itself, before the loader runs.
        folder.loader->setPrinter(QStringLiteral("/metaloader-nowhere"));
        QVERIFY(log.contains(QStringLiteral("Nije pronadjen stampac  \"/metaloader-nowhere\""), QtCriticalMsg));
        folder.start(false);
        QTRY_VERIFY_WITH_TIMEOUT(log.contains(QStringLiteral("Nije dodijeljen fiskalni stampac"), QtCriticalMsg),
                                 60000);
        QTest::qWait(400);
        // The file is still waiting after several polls, but the missing printer is reported once
        // and not at each of them.
        QCOMPARE(log.count(QStringLiteral("Nije dodijeljen fiskalni stampac"), QtCriticalMsg), 1);
        QVERIFY(!folder.loader->printing());
        QVERIFY(Folder::in("za_fp", QStringLiteral("r.txt")));
        // The printer is given to a running loader, which then takes up the file that stayed
        // behind.
        folder.loader->setPrinter(folder.path);
        QVERIFY(folder.waitQueued());
        folder.print();
        QTRY_VERIFY_WITH_TIMEOUT(Folder::in("od_fp", QStringLiteral("r.txt")), 60000);
    }

    void silentPrinter()
    {
        // The printer's own timers: it never answers, its receipt timer gives the receipt up.
        Folder folder;
        LogCapture log;
        folder.printer.selfInit();
        folder.printer.setReceiptTimeout(300);
        folder.printer.answerReceipts = false;
        folder.write(QStringLiteral("r.txt"), "7,0,A,1,1\nPAY_CASH,x,x,1\n");
        folder.start();
        QTRY_VERIFY_WITH_TIMEOUT(folder.printer.recorded().contains(QStringLiteral("loadReceipt(0)")), 60000);
        // Until the printer gives up the file stays where it is.
        QVERIFY(Folder::in("za_fp", QStringLiteral("r.txt")));
        // A receipt given up by the printer counts as not printed, and its file leaves the input
        // folder like that of any other failure.
        QTRY_VERIFY_WITH_TIMEOUT(Folder::in("od_fp", QStringLiteral("r.txt")), 60000);
        QTRY_VERIFY_WITH_TIMEOUT(log.contains(QStringLiteral("Racun NIJE odstampan, fajl premjesten"), QtCriticalMsg),
                                 60000);
    }

    void folders()
    {
        Folder folder;
        QCOMPARE(folder.loader->objectName(), QStringLiteral("MetaLoader"));
        // Both sides are cleaned, so a difference in the way the same path is written does not
        // fail the test.
        QCOMPARE(QDir::cleanPath(folder.loader->inputFolder().absolutePath()),
                 QDir::cleanPath(folder.dir.path() + QStringLiteral("/za_fp")));
        QCOMPARE(QDir::cleanPath(folder.loader->outputFolder().absolutePath()),
                 QDir::cleanPath(folder.dir.path() + QStringLiteral("/od_fp")));
    }
};

// No window is needed, but the application object is: the waits and posted calls run on its event
// loop.
QTEST_GUILESS_MAIN(TestMetaLoader)
#include "tst_metaloader.moc"
