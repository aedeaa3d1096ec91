// F10 on the real sales screen (offscreen) with a paid sale of 50 and of 500 lines, up to the first byte of the
// receipt at the fake Datecs printer on a pseudo-terminal; against a floor of the same rows written in one
// transaction with statements prepared once, then one request frame built and written to a pseudo-terminal.
// The runs of both sides are interleaved; medians are printed beside the machine's load. SQLite always, MariaDB
// when KASA_TEST_MYSQL points at a test server.
#include "../tests/screens/retailshop.h"
#include "benchload.h"
#include "datecsframes.h"
#include "documents/documentpayment.h"
#include "documents/documentpaymentmodel.h"
#include "documents/paymenttypemodel.h"
#include "fakedatecs.h"
#include "fiscal/drivers/datecs.h"
#include "fiscal/fpreceipt.h"
#include "io/ports/serial/serialport.h"
#include "pseudoterminal.h"
#include "registry/objectmodel.h"
#include "screens/retail.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QToolButton>

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

// One round more than this is run, since round 0 is not counted: by default 11 rounds for 10
// figures. The count is at least 1, so median() is not handed an empty vector.
const int runs = benchRuns(10);

// The printer's side of a pseudo-terminal: notes when the first byte after arm() arrives and, when it holds a
// fake printer, answers every frame at once.
class Listener : public QThread
{
public:
    Listener(int fd, bool answers)
        : m_fd(fd)
        , m_answers(answers)
    {
    }
    ~Listener() override
    {
        // The flag has to be set before the wait, and the wait has to end before the members go,
        // because run() still uses them. The 10 ms poll timeout lets an idle thread see the flag
        // soon.
        m_stop = true;
        wait();
    }
    // Zero means that nothing was heard yet, so arm() has to come before the act being timed and
    // after the bytes of the round before have been read.
    void arm() { m_first = 0; }
    qint64 first() const { return m_first; }

    FakeDatecs printer;

protected:
    void run() override
    {
        while (!m_stop) {
            pollfd p = { m_fd, POLLIN, 0 };
            if (::poll(&p, 1, 10) <= 0)
                continue;
            char buffer[512];
            const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
            if (n <= 0)
                continue;
            // Only the first read after arm() finds zero and stores its time; later reads leave
            // the stamp alone. A failed exchange puts the stored value into expected, so it starts
            // from zero again for each read.
            qint64 expected = 0;
            m_first.compare_exchange_strong(expected, nowNs());
            if (!m_answers)
                continue;
            for (const auto &out : printer.feed(QByteArray(buffer, int(n)))) {
                int done = 0;
                // A write may take only a part of the answer, so the next one goes on from the
                // byte reached, after a short sleep when nothing was taken. Testing m_stop here
                // ends the retries when the object is being destroyed.
                while (done < out.bytes.size() && !m_stop) {
                    const ssize_t w = ::write(m_fd, out.bytes.constData() + done, size_t(out.bytes.size() - done));
                    if (w > 0)
                        done += int(w);
                    else
                        QThread::usleep(200);
                }
            }
        }
    }

private:
    int m_fd;
    bool m_answers;
    std::atomic<bool> m_stop { false };
    // Set by the listener's thread, cleared and polled by the thread that runs the rounds, hence
    // atomic.
    std::atomic<qint64> m_first { 0 };
};

// Items 100 on for the sales, each with a stock row in store 2.
bool fixture(int lines)
{
    if (!retailshop::storeShop())
        return false;
    // One transaction holds all the inserts, two for each line, so that 500 lines do not cost 1000
    // commits.
    bool ok = Baza::instance()->beginTransaction();
    for (int i = 0; ok && i < lines; ++i)
        ok = TestDatabase::exec(QStringLiteral("INSERT INTO item (id, code, name, price, tax_id) VALUES (%1, 'B%1', "
                                               "'Artikal %1', 1.5, 1)")
                                    .arg(100 + i))
            && TestDatabase::exec(QStringLiteral("INSERT INTO item_stock (id, item_id, subject_id, quantity) VALUES "
                                                 "(%1, %1, 2, 1000000)")
                                      .arg(100 + i));
    // The commit stands first in the condition, so it is called even after a failed insert; ok
    // then still makes the result false.
    return Baza::instance()->commitTransaction() && ok;
}

void fillSale(Document *sale, int lines)
{
    sale->setTypeId(1);
    for (int i = 0; i < lines; ++i) {
        // Item and stock row share an id, as fixture() made them: 50 lines use 100 to 149. A
        // larger count than the fixture was given would name items that do not exist.
        DocumentItem *line = retailshop::line(100 + i, 1, 1.5);
        line->setItemStockId(100 + i);
        sale->items->add(line);
    }
    auto *payment = new DocumentPayment();
    payment->setPaymentType(PaymentTypeModel::instance()->at(0));
    // The total is read only now that the lines are in: 50 lines at 1.5 give 75. Paying exactly
    // that leaves nothing due, and no change.
    payment->setAmount(sale->total());
    payment->setReceived(sale->total());
    sale->payments->add(payment);
}

// floorRun() goes on after a failure, so the message on standard error is what tells that a
// round's figure lacks some of its rows.
bool exec(QSqlQuery &query)
{
    if (query.exec())
        return true;
    fprintf(stderr, "%s: %s\n", qPrintable(query.lastQuery()), qPrintable(query.lastError().text()));
    return false;
}

// The floor: the rows of one close in one transaction, then one frame to the printer's line.
double floorRun(int lines, int round, int fd, Listener &listener)
{
    QSqlDatabase db = Baza::instance()->threadConnection();
    listener.arm();
    // The clock starts before the transaction and the prepares, so each statement's preparation is
    // counted once a round, however many lines follow.
    const qint64 start = nowNs();
    db.transaction();
    QSqlQuery document(db);
    document.prepare(QStringLiteral("INSERT INTO document (type_id, type, issue_date, status, number, code) VALUES "
                                    "(?, ?, ?, ?, ?, ?)"));
    document.addBindValue(1);
    document.addBindValue(QStringLiteral("invoice"));
    document.addBindValue(QDateTime::currentDateTime());
    document.addBindValue(QStringLiteral("ok"));
    document.addBindValue(round);
    document.addBindValue(QStringLiteral("floor-%1").arg(round));
    exec(document);
    const QVariant id = document.lastInsertId();
    QSqlQuery item(db);
    item.prepare(QStringLiteral("INSERT INTO document_item (document_id, item_id, item_stock_id, description, "
                                "quantity, price) VALUES (?, ?, ?, ?, ?, ?)"));
    QSqlQuery stock(db);
    stock.prepare(QStringLiteral("UPDATE item_stock SET quantity = quantity - ? WHERE id = ?"));
    // Both statements are prepared outside the loop and only bound and executed in it; after an
    // execution addBindValue() starts again at the first placeholder.
    for (int i = 0; i < lines; ++i) {
        item.addBindValue(id);
        item.addBindValue(100 + i);
        item.addBindValue(100 + i);
        item.addBindValue(QStringLiteral("Stavka %1").arg(100 + i));
        item.addBindValue(1);
        item.addBindValue(1.5);
        exec(item);
        stock.addBindValue(1);
        stock.addBindValue(100 + i);
        exec(stock);
    }
    QSqlQuery payment(db);
    payment.prepare(QStringLiteral("INSERT INTO payment (document_id, payment_type_id, type, price) VALUES (?, ?, ?, "
                                   "?)"));
    payment.addBindValue(id);
    payment.addBindValue(1);
    payment.addBindValue(0);
    payment.addBindValue(lines * 1.5);
    exec(payment);
    db.commit();
    // The first argument stays between 0x20 and 0x7F: round 10 gives 0x2A and round 96 is back at
    // 0x20.
    const QByteArray frame = DatecsFrames::request(0x20 + round % 0x60, 0x30, QByteArray("1,0000,1"));
    if (::write(fd, frame.constData(), size_t(frame.size())) != frame.size())
        fprintf(stderr, "the floor's frame was not written\n");
    QElapsedTimer bound;
    bound.start();
    // The listener's thread takes the stamp, so the 50 µs sleep does not blur the result; it only
    // delays noticing it.
    while (listener.first() == 0 && bound.elapsed() < 10000)
        QThread::usleep(50);
    return (listener.first() - start) / 1e6;
}

// F10 on the screen up to the first receipt byte; then waits for the receipt to be done.
double screenRun(Retail &screen, retailshop::CountingPos &engine, int lines, Listener &listener)
{
    fillSale(engine.document(), lines);
    // Filling, saving and repainting are done before the clock starts, so the figure holds only
    // what the key press sets off.
    engine.saveCurrent();
    screen.repaintDocument();
    QApplication::processEvents();
    auto *button = screen.findChild<QToolButton *>(QStringLiteral("printDocument"));
    if (!button->isEnabled())
        fprintf(stderr, "the sale is not ready to close\n");
    listener.arm();
    const qint64 start = nowNs();
    QTest::keyClick(&screen, Qt::Key_F10);
    QElapsedTimer bound;
    bound.start();
    // Unlike floorRun(), this wait has to run events: objects of this thread get their timers and
    // queued signals only from its event loop.
    while (listener.first() == 0 && bound.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    const double ms = (listener.first() - start) / 1e6;
    // The figure is already taken; this wait keeps the rest of the receipt from being heard as the
    // first byte of the next round. The 60 seconds count from the key press, not from here.
    while (engine.receipt()->isQueued() && bound.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    if (listener.first() == 0 || engine.receipt()->isQueued())
        fprintf(stderr, "the receipt did not reach the printer\n");
    return ms;
}

bool benchDriver(const QString &driver, int lines)
{
    retailshop::resetTables();
    TestDatabase database(driver);
    if (!database.open() || !fixture(lines)) {
        fprintf(stderr, "%s: the database did not open\n", qPrintable(driver));
        return false;
    }
    PseudoTerminal printerLine;
    PseudoTerminal floorLine;
    const int floorEnd = PseudoTerminal::openEnd(floorLine.otherEnd());
    if (!printerLine.isValid() || !floorLine.isValid() || floorEnd < 0)
        return false;
    // The listeners are declared after the terminals and so are destroyed before them: their
    // threads have ended by the time the descriptors go.
    Listener printerSide(printerLine.master(), true);
    Listener floorSide(floorLine.master(), false);
    printerSide.start();
    floorSide.start();
    SerialPort port;
    port.setAddress(printerLine.otherEnd());
    // A pseudo-terminal does not pace bytes by the baud rate, so the figure holds no transmission
    // time of a real line.
    port.setBaudRate(115200);
    port.start();
    FP700 fp;
    QObject::connect(&port, &SerialPort::received, &fp, &Datecs::read);
    QObject::connect(&fp, &Datecs::sent, &port, &SerialPort::write);
    fp.start();
    // A path of its own for each round: the registry keeps what it was given.
    const QString path = QStringLiteral("/bench/fp/%1/%2").arg(driver).arg(lines);
    ObjectModel::instance()->registerObject(path, &fp);

    std::vector<double> screenTimes;
    std::vector<double> floorTimes;
    {
        // The block destroys the screen first and then the engine, while the driver and the port
        // they print through still exist.
        retailshop::CountingPos engine;
        engine.setStoreId(QStringLiteral("2"));
        engine.load();
        Shift::instance();
        engine.setFiscalPrinterId(path);
        Retail screen;
        screen.resize(1024, 768);
        screen.show();
        QApplication::setActiveWindow(&screen);
        // Qt matches shortcuts only in the active window, so F10 may do nothing if this fails.
        if (!QTest::qWaitForWindowActive(&screen))
            fprintf(stderr, "the screen did not become active\n");
        // Each round closes one sale on the screen and then writes one floor, so a change in load
        // meets both sides. The round's number also becomes the floor document's number and part
        // of its code.
        for (int run = 0; run <= runs; ++run) {
            const double shown = screenRun(screen, engine, lines, printerSide);
            const double floor = floorRun(lines, run, floorEnd, floorSide);
            if (run > 0) { // the first round warms up
                screenTimes.push_back(shown);
                floorTimes.push_back(floor);
            }
        }
    }
    ::close(floorEnd);
    const double screenMs = median(screenTimes);
    const double floorMs = median(floorTimes);
    printf("%s: F10 to the first receipt byte, %d lines: %.2f ms, floor (one commit, one frame) %.2f ms, ratio %.2f "
           "(%s)\n",
           qPrintable(driver), lines, screenMs, floorMs, screenMs / floorMs, qPrintable(benchLoad()));
    retailshop::resetTables();
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    // The platform is chosen while QApplication is constructed, so the variable has to be set
    // before it. A value already given is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    qInstallMessageHandler(benchErrorsOnly);
    bool ok = true;
    for (const int lines : { 50, 500 }) {
        // The call stands before ok, so an earlier failure does not skip the later sizes and
        // drivers but still reaches the exit code.
        ok = benchDriver(QStringLiteral("QSQLITE"), lines) && ok;
        if (TestDatabase::available(QStringLiteral("QMYSQL")))
            ok = benchDriver(QStringLiteral("QMYSQL"), lines) && ok;
    }
    return ok ? 0 : 1;
}
