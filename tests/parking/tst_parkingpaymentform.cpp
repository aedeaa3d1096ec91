/*
 * Runs the parking pay desk against a real database, with a fake fiscal printer and a clock that
 * stands still until a test moves it. A ticket row is written, its number entered and charged by
 * the chosen tariff; F3 saves the payment and hands the receipt to the engine, and F4 lets the car
 * out through the exit. The outcome is read from the form's widgets, the rows and the signals.
 * Objects refer to each other by registry path, so they are registered before the form is
 * configured.
 */
#include "commitdropproxy.h"
#include "core/clock.h"
#include "documents/document.h"
#include "documents/documentitemmodel.h"
#include "fakefiscalprinter.h"
#include "keptdatabase.h"
#include "lineproxy.h"
#include "logcapture.h"
#include "parking/parking.h"
#include "parking/parkingaccesscontrol.h"
#include "parking/parkingpaymentform.h"
#include "parking/tariff.h"
#include "parkingdatabase.h"
#include "registry/objectmodel.h"
#include "rfid/cardreader.h"
#include "sale/poscore.h"
#include "sale/selectpaymenttypeform.h"
#include "scriptedprompt.h"
#include "testdatabase.h"
#include "testprogram.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

using namespace parkingdatabase;

namespace {

// The one date of all scenarios. Expected texts such as "2026-12-17 10:55:00" are written out with
// it, so changing it means changing them too.
const QDate day(2026, 12, 17);

// A text of five characters such as "09:30" is read as hours and minutes, a longer one as having
// seconds too.
QDateTime at(const QString &time)
{
    return QDateTime(day,
                     QTime::fromString(time, time.size() > 5 ? QStringLiteral("HH:mm:ss") : QStringLiteral("HH:mm")));
}

// A confirmed parking ticket of area 1, or one never confirmed printed.
bool ticket(int id, const QDateTime &entry, bool confirmed = true)
{
    // The entry time is stored as issue_date and, for a confirmed ticket, also as receipt_date. A
    // NULL receipt_date is what marks a ticket as not confirmed, so the quotes are added here and
    // not in the statement, where NULL would become text.
    const QString when = entry.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return TestDatabase::exec(QStringLiteral("INSERT INTO document (id, type, issue_date, receipt_date, supplier_id, "
                                             "status, description) VALUES (%1, 'parking', '%2', %3, 1, 'open', "
                                             "'Ulazni parking kontroler')")
                                  .arg(id)
                                  .arg(when, confirmed ? QLatin1Char('\'') + when + QLatin1Char('\'') : "NULL"));
}

// A NULL or missing value also comes back as 0.
int count(const QString &statement)
{
    return TestDatabase::value(statement).toInt();
}

// The pay desk of the scenario: four tariffs, the exit's access control, the engine with its printer.
struct Desk
{
    // Builds the desk in the order the paths require: tariffs, exit, printer and reader are
    // registered first, and the form is configured last, because its settings name them by path.
    // Without withExit the form gets no access control, and the text in more is added to its
    // settings.
    explicit Desk(bool withExit = true, const QString &more = QString())
    {
        ObjectModel *model = ObjectModel::instance();
        // The hourly tariff has two items, and item 1 applies from 07:00 to 20:00. The daily
        // tariff charges one period of 86400 seconds, which is 24 hours.
        const struct
        {
            Tariff *tariff;
            const char *path;
            const char *name;
            const char *config;
        } tariffs[] = {
            { &car, "/tarifa-auto", "Automobil", "itemId=2;itemId=1-07:00:00-20:00:00" },
            { &penalty, "/tarifa-auto-kazna", "Kazna za automobil", "itemId=5;penalty=true" },
            { &free, "/tarifa-besplatno-sa", "Besplatno (sa ulaznicom)", "itemId=7" },
            { &daily, "/tarifa-dan", "Dnevna", "itemId=8;interval=86400" },
        };
        for (const auto &t : tariffs) {
            // The name matters beyond the screen: a paid document gets its tariff's name as
            // description.
            t.tariff->setObjectName(QLatin1String(t.name));
            model->registerObject(QLatin1String(t.path), t.tariff);
            model->init(t.tariff, QLatin1String(t.config));
        }
        exit.setObjectName(QStringLiteral("Izlazni parking kontroler"));
        // Area 1 is the supplier_id that ticket() writes, so this exit handles those tickets.
        exit.setLeaveArea(1);
        model->registerObject(QStringLiteral("/pk-izlaz"), &exit);
        model->registerObject(QStringLiteral("/fp"), &printer);
        // The first receipt printed gets the number 314 and a second one 315, which the tests look
        // for in fiscal_id.
        printer.nextReceiptId = 314;
        engine.setFiscalPrinterId(QStringLiteral("/fp"));
        reader.setObjectName(QStringLiteral("Citac naplata"));
        model->registerObject(QStringLiteral("/rfid-naplata"), &reader);
        form = std::make_unique<ParkingPaymentForm>();
        // The order of the tariffId entries gives the index used by chooseTariff(): 0 hourly, 1
        // penalty, 2 free, 3 daily. The exitTime is in milliseconds, so 900000 is 15 minutes to
        // leave after paying.
        QString config
            = QStringLiteral("fiscalPrinterId=/fp;homeId=1;tariffId=/tarifa-auto;tariffId=/tarifa-auto-kazna;"
                             "tariffId=/tarifa-besplatno-sa;tariffId=/tarifa-dan;cardReaderId=/rfid-naplata;"
                             "exitTime=900000");
        if (withExit)
            config += QStringLiteral(";parkingAccessControlId=/pk-izlaz");
        if (!more.isEmpty())
            config += QLatin1Char(';') + more;
        model->init(form.get(), config);
    }

    // Waits up to a minute until the printer has its work timer. A test that needs a finished
    // receipt has to call this first; without it a receipt stays pending in the engine.
    bool start()
    {
        printer.start();
        return QTest::qWaitFor([this]() { return printer.workTimer != nullptr; }, 60000);
    }

    // Returns null for a name the form does not have, and the helpers below use the result
    // directly. The names are the widgets' object names exactly as the form spells them,
    // "remainig" included.
    template<typename T> T *child(const char *name) const { return form->findChild<T *>(QLatin1String(name)); }
    QString text(const char *name) const { return child<QLineEdit>(name)->text(); }
    QToolButton *receipt() const { return child<QToolButton>("printReceipt"); }
    QPushButton *pass() const { return child<QPushButton>("pass"); }
    QString message() const { return child<QLabel>("message")->text(); }
    // Triggers the action by name, with no need for a visible window or keyboard focus. The tests
    // of the keys themselves send real key events instead.
    void key(const char *name) const { form->findChild<QAction *>(QLatin1String(name))->trigger(); }
    // Setting the text does not emit returnPressed(), so the signal that loads the ticket is sent
    // by hand.
    void enter(int id) const
    {
        child<QLineEdit>("id")->setText(QString::number(id));
        emit child<QLineEdit>("id")->returnPressed();
    }
    void chooseTariff(int index) const { child<QComboBox>("tariff")->setCurrentIndex(index); }

    PosCore engine;
    // Declared after the engine: it stops before the engine's receipt goes away.
    FakeFiscalPrinter printer;
    Tariff car;
    Tariff penalty;
    Tariff free;
    Tariff daily;
    ParkingAccessControl exit;
    CardReader reader;
    // Declared last, so the form is destroyed first, while the tariffs, exit and reader it was
    // configured with still exist.
    std::unique_ptr<ParkingPaymentForm> form;
};

} // namespace

// The pay desk: a ticket loaded and charged by tariff, paid once on a fiscal receipt, let out through the exit,
// lost tickets, linked customers, and a payment through a cut connection and a killed process.
class TestParkingPaymentForm : public QObject
{
    Q_OBJECT

private:
    // Keeps databases for the whole run: a test takes one in open(), cleanup() releases it, and
    // cleanupTestCase() clears them all.
    KeptDatabases m_databases;

    // Returns null after a skip or a failure. Both calls only record the outcome and do not leave
    // the test function, so a caller has to return as soon as it gets null.
    TestDatabase *open(const QString &driver)
    {
        if (!TestDatabase::available(driver)) {
            QTest::qSkip(TestDatabase::skipReason(), __FILE__, __LINE__);
            return nullptr;
        }
        resetTables();
        TestDatabase *database = m_databases.take(driver, &parkingdatabase::storePayDesk, QStringLiteral("desk"));
        if (!database)
            QTest::qFail("the test database did not open", __FILE__, __LINE__);
        return database;
    }

private slots:
    void initTestCase() { qRegisterMetaType<Document *>(); }
    void init()
    {
        ObjectModel::instance()->pathMap.clear();
        // Time stands still at 10:00 unless a test moves it, so durations and charges can be
        // compared exactly however long the test takes.
        Clock::setNow(at("10:00"));
    }
    void cleanup()
    {
        ObjectModel::instance()->pathMap.clear();
        Clock::reset();
        resetTables();
        m_databases.release();
    }
    void cleanupTestCase() { m_databases.clear(); }

    void showsTheStay_data()
    {
        QTest::addColumn<QDateTime>("entry");
        QTest::addColumn<int>("tariff");
        QTest::addColumn<QString>("duration");
        QTest::addColumn<QString>("remaining");
        QTest::addColumn<QString>("due");
        // From 07:55 to 10:00 is 2:05, which counts as three started hours: 3 to pay, covered
        // until 07:55 + 3 h = 10:55.
        QTest::newRow("two hours five minutes, hourly") << at("07:55") << 0 << "2:05:00  (3x)"
                                                        << "3"
                                                        << "2026-12-17 10:55:00";
        // The entry is 08:59:53 two days earlier, so 49 hours and 7 seconds make 50 started hours.
        // 28 of them begin between 07:00 and 20:00 and 22 outside it; 28 at 1 and 22 at 0.5 add up
        // to 39. Fifty hours from the entry end at 10:59:53.
        QTest::newRow("past a day") << at("10:00").addSecs(-(49 * 3600 + 7)) << 0 << "49:00:07  (50x)"
                                    << "39"
                                    << "2026-12-17 10:59:53";
        // One period of the daily tariff covers the stay, so it is counted once and ends at 08:00
        // the next day.
        QTest::newRow("a day's item") << at("08:00") << 3 << "2:00:00  (1x)"
                                      << "12.3"
                                      << "2026-12-18 08:00:00";
    }
    void showsTheStay()
    {
        QFETCH(QDateTime, entry);
        QFETCH(int, tariff);
        QFETCH(QString, duration);
        QFETCH(QString, remaining);
        QFETCH(QString, due);
        if (!open(QStringLiteral("QSQLITE")))
            return;
        QVERIFY(ticket(5, entry));
        Desk desk;
        // The tariff is chosen while no ticket is loaded, so entering the number charges by it
        // from the start.
        desk.chooseTariff(tariff);
        desk.enter(5);
        // An empty message line means that the ticket was not refused.
        QCOMPARE(desk.message(), QString());
        QCOMPARE(desk.text("duration"), duration);
        QCOMPARE(desk.text("remainig"), remaining);
        QCOMPARE(desk.text("due_date"), due);
        QCOMPARE(desk.text("issue_date"), entry.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        QCOMPARE(desk.text("date"), QStringLiteral("2026-12-17 10:00:00"));
        QCOMPARE(desk.text("payed"), QStringLiteral("0"));
        QVERIFY(desk.text("payment_date").isEmpty());
        QVERIFY(desk.receipt()->isEnabled());
        QCOMPARE(desk.receipt()->text(), QStringLiteral("[F3]\nRačun"));
        QVERIFY(desk.pass()->isEnabled());
    }

    void refusedTickets_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("message");
        // Each case runs once for each database driver: the first part of the pair starts the
        // row's name, the second is the driver itself.
        for (const auto &driver : TestDatabase::drivers()) {
            QTest::newRow(driver.first + "not on file") << driver.second << "99"
                                                        << " Nije pronadjena ulaznica 99";
            // The message repeats what was typed and not a converted number, so "abc" is shown as
            // "abc".
            QTest::newRow(driver.first + "no number") << driver.second << "abc"
                                                      << " Nije pronadjena ulaznica abc";
            QTest::newRow(driver.first + "never confirmed printed") << driver.second << "6"
                                                                    << " Ulaznica nije validna 6";
        }
    }
    void refusedTickets()
    {
        QFETCH(QString, driver);
        QFETCH(QString, number);
        QFETCH(QString, message);
        if (!open(driver))
            return;
        // Ticket 6 is on file in all the rows, but without a receipt_date, so it is found and
        // still refused.
        QVERIFY(ticket(6, at("09:00"), false));
        Desk desk;
        LogCapture log;
        // Typed by hand because enter() takes a number and could not pass "abc".
        desk.child<QLineEdit>("id")->setText(number);
        emit desk.child<QLineEdit>("id")->returnPressed();
        QCOMPARE(desk.message(), message);
        QVERIFY2(log.contains(message, QtWarningMsg), qPrintable(log.text()));
        // A refusal must leave nothing behind that could be paid or let out: no document, no
        // lines, both keys off.
        QVERIFY(desk.form->document()->isEmpty());
        QCOMPARE(desk.form->document()->items->rowCount(), 0);
        QVERIFY(!desk.receipt()->isEnabled());
        QVERIFY(!desk.pass()->isEnabled());
        QVERIFY(desk.text("duration").isEmpty());
        QVERIFY(desk.text("remainig").isEmpty());
    }

    void paysTheTicket_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<int>("tariff");
        QTest::addColumn<bool>("printEmpty");
        QTest::addColumn<QString>("due");
        QTest::addColumn<double>("total");
        QTest::addColumn<int>("receipts");
        QTest::addColumn<bool>("ticketPrinted");
        for (const auto &driver : TestDatabase::drivers()) {
            // One hour from 09:20 ends at 10:20, later than 10:00 plus the 15 minutes of exit
            // time, so the tariff's end is kept.
            QTest::newRow(driver.first + "the tariff's end stays")
                << driver.second << "09:20" << 0 << false << "10:20" << 1.0 << 1 << false;
            // Two hours from 08:10 end at 10:10, which leaves less than the 15 minutes of exit
            // time, so the ticket is extended to 10:15.
            QTest::newRow(driver.first + "at least the exit time")
                << driver.second << "08:10" << 0 << false << "10:15" << 2.0 << 1 << false;
            // A free ticket is saved as paid with a total of 0 and sends nothing to the printer,
            // unless printEmpty asks for a ticket as in the next row.
            QTest::newRow(driver.first + "free, nothing printed")
                << driver.second << "09:30" << 2 << false << "10:30" << 0.0 << 0 << false;
            QTest::newRow(driver.first + "free, a ticket printed")
                << driver.second << "09:30" << 2 << true << "10:30" << 0.0 << 0 << true;
        }
    }
    void paysTheTicket()
    {
        QFETCH(QString, driver);
        QFETCH(QString, entry);
        QFETCH(int, tariff);
        QFETCH(bool, printEmpty);
        QFETCH(QString, due);
        QFETCH(double, total);
        QFETCH(int, receipts);
        QFETCH(bool, ticketPrinted);
        if (!open(driver))
            return;
        QVERIFY(ticket(5, at(entry)));
        Desk desk(true, printEmpty ? QStringLiteral("printEmpty=true") : QString());
        QVERIFY(desk.start());
        QSignalSpy completed(&desk.engine, &PosCore::fiscalReceiptCompleted);
        desk.chooseTariff(tariff);
        desk.enter(5);
        QVERIFY(desk.receipt()->isEnabled());
        LogCapture log;
        desk.key("F3");
        QVERIFY2(!log.contains(QString(), QtCriticalMsg), qPrintable(log.text()));
        // Checked right after the key: the engine is busy just when something was handed to the
        // printer.
        QCOMPARE(desk.engine.busy(), receipts > 0 || ticketPrinted);

        const QSqlRecord paid = row(5);
        // Paying turns the ticket's own row from parking into an invoice; no second document is
        // made for a first payment.
        QCOMPARE(paid.value("type").toString(), QStringLiteral("invoice"));
        QCOMPARE(paid.value("type_id").toInt(), 1);
        QCOMPARE(paid.value("status").toString(), QStringLiteral("ok"));
        QCOMPARE(paid.value("supplier_id").toInt(), 1);
        QCOMPARE(paid.value("description").toString(), desk.form->currentTariff()->objectName());
        QCOMPARE(paid.value("issue_date").toDateTime(), at(entry));
        QCOMPARE(paid.value("receipt_date").toDateTime(), at("10:00"));
        QCOMPARE(paid.value("payment_date").toDateTime(), at("10:00"));
        QCOMPARE(paid.value("due_date").toDateTime(), at(due));
        QCOMPARE(paid.value("shift_id").toInt(), 3);
        QCOMPARE(paid.value("user_id").toInt(), 1);
        // A free ticket gets its payment row as well, with an amount of 0.
        QCOMPARE(count("SELECT COUNT(*) FROM payment WHERE document_id = 5"), 1);
        QCOMPARE(TestDatabase::value("SELECT SUM(received) FROM payment WHERE document_id = 5").toDouble(), total);
        QCOMPARE(TestDatabase::value("SELECT SUM(price) FROM payment WHERE document_id = 5").toDouble(), total);
        QCOMPARE(
            TestDatabase::value("SELECT SUM(quantity * price) FROM document_item WHERE document_id = 5").toDouble(),
            total);

        // Paid: the receipt key is off, the barrier on until the ticket expires; nothing is reset.
        QVERIFY(!desk.receipt()->isEnabled());
        QVERIFY(desk.pass()->isEnabled());
        QCOMPARE(desk.text("id"), QStringLiteral("5"));
        if (receipts)
            QTRY_COMPARE_WITH_TIMEOUT(completed.count(), 1, 60000);
        // A ticket is handed over and not waited for: the fake printer does not end non-fiscal receipts.
        if (!ticketPrinted)
            QTRY_VERIFY_WITH_TIMEOUT(!desk.engine.busy(), 60000);
        // Counted again once the engine is idle, so a second receipt would be noticed. A printed
        // ticket does not count as a fiscal receipt.
        QCOMPARE(completed.count(), receipts);
        // Without a fiscal receipt the column is empty and reads as 0.
        QCOMPARE(TestDatabase::value("SELECT fiscal_id FROM document WHERE id = 5").toInt(), receipts ? 314 : 0);
    }

    // A lost ticket: the penalty clears the number, is paid as a new document and lets the car out.
    void penaltyWithoutTicket_data() { TestDatabase::driverRows(); }
    void penaltyWithoutTicket()
    {
        QFETCH(QString, driver);
        if (!open(driver))
            return;
        QVERIFY(ticket(5, at("09:00")));
        Desk desk;
        QVERIFY(desk.start());
        QSignalSpy completed(&desk.engine, &PosCore::fiscalReceiptCompleted);
        QSignalSpy left(&desk.exit, &ParkingAccessControl::accessGranted);
        desk.enter(5);
        // Choosing the penalty while ticket 5 is shown takes the ticket off the form, and the
        // message ends with an empty number.
        desk.chooseTariff(1);
        QVERIFY(desk.text("id").isEmpty());
        QCOMPARE(desk.message(), QStringLiteral(" Nije pronadjena ulaznica "));
        QCOMPARE(desk.receipt()->text(), QStringLiteral("[F3]\nKazna"));
        QVERIFY(desk.receipt()->isEnabled());
        // The barrier stays locked until the penalty is paid, although the receipt key is already
        // on.
        QVERIFY(!desk.pass()->isEnabled());
        QCOMPARE(desk.text("remainig"), QStringLiteral("20"));

        // The clock moves between choosing and paying. The dates must be those of the payment,
        // 10:30, and the time to leave ends 15 minutes later, at 10:45.
        Clock::setNow(at("10:30"));
        desk.key("F3");
        // The penalty is a new invoice, so its id must be above the ticket's 5.
        const int id = TestDatabase::value("SELECT MAX(id) FROM document WHERE type = 'invoice'").toInt();
        QVERIFY(id > 5);
        const QSqlRecord paid = row(id);
        for (const char *column : { "issue_date", "receipt_date", "payment_date" })
            QCOMPARE(paid.value(column).toDateTime(), at("10:30"));
        QCOMPARE(paid.value("due_date").toDateTime(), at("10:45"));
        QCOMPARE(paid.value("supplier_id").toInt(), 1);
        QCOMPARE(paid.value("description").toString(), QStringLiteral("Kazna za automobil"));
        QCOMPARE(
            TestDatabase::column(QStringLiteral("SELECT item_id FROM document_item WHERE document_id = %1").arg(id)),
            QStringList { "5" });
        QCOMPARE(count("SELECT COUNT(*) FROM payment WHERE document_id = " + QString::number(id)), 1);
        QTRY_COMPARE_WITH_TIMEOUT(completed.count(), 1, 60000);
        // The ticket on screen is left alone.
        QCOMPARE(row(5).value("status").toString(), QStringLiteral("open"));

        QVERIFY(desk.pass()->isEnabled());
        desk.key("F4");
        QCOMPARE(left.count(), 1);
        // The grant resets the form.
        QVERIFY(desk.form->document()->isEmpty());
        QVERIFY(desk.text("id").isEmpty());
        QCOMPARE(desk.child<QComboBox>("tariff")->currentIndex(), 0);
        // Leaving ends the validity: due_date goes back from 10:45 to the time of the exit, 10:30.
        QCOMPARE(row(id).value("due_date").toDateTime(), at("10:30"));
    }

    void keys()
    {
        if (!open(QStringLiteral("QSQLITE")))
            return;
        Desk desk;
        desk.form->show();
        // Real key events go through the window's shortcuts, so the window has to be active first.
        QVERIFY(QTest::qWaitForWindowActive(desk.form.get()));
        auto *types = desk.form->findChild<QComboBox *>(QStringLiteral("placanjeComboBox"));
        auto *tariffs = desk.child<QComboBox>("tariff");
        QVERIFY(types && desk.child<SelectPaymentTypeForm>("selectPaymentTypeForm")->isVisible());
        QCOMPARE(types->count(), 2);
        QCOMPARE(types->currentIndex(), 0);
        QCOMPARE(tariffs->count(), 4);

        LogCapture log;
        // Nothing is loaded yet, so F4 and later F3 must only leave a warning. The selectors are
        // compared as well, to show that a refused F3 does not change the payment type or the
        // terminal.
        QTest::keyClick(desk.child<QLineEdit>("id"), Qt::Key_F4);
        QVERIFY(log.contains(QStringLiteral("Ne moze se podici rampa dok je forma onemogucena"), QtWarningMsg));
        auto *terminals = desk.form->findChild<QComboBox *>(QStringLiteral("bank"));
        const int terminal = terminals->currentIndex();
        QTest::keyClick(desk.child<QLineEdit>("id"), Qt::Key_F3);
        QVERIFY(log.contains(QStringLiteral("Ne moze se stampati racun dok je forma onemogucena"), QtWarningMsg));
        QCOMPARE(types->currentIndex(), 0);
        QCOMPARE(terminals->currentIndex(), terminal);

        // F7 steps through the two payment types and wraps around, from 0 to 1 and back to 0.
        QTest::keyClick(desk.child<QLineEdit>("id"), Qt::Key_F7);
        QCOMPARE(types->currentIndex(), 1);
        QTest::keyClick(desk.child<QLineEdit>("id"), Qt::Key_F7);
        QCOMPARE(types->currentIndex(), 0);

        // The last of four tariffs is chosen first, so F6 has to wrap to 0 and then reach the
        // penalty at index 1.
        tariffs->setCurrentIndex(3);
        QTest::keyClick(desk.child<QLineEdit>("id"), Qt::Key_F6);
        QCOMPARE(tariffs->currentIndex(), 0);
        QTest::keyClick(desk.child<QLineEdit>("id"), Qt::Key_F6);
        QCOMPARE(tariffs->currentIndex(), 1);
        // The penalty is ready: F3 pays it, and the selector stays where it was.
        QTest::keyClick(desk.child<QLineEdit>("id"), Qt::Key_F7);
        QTest::keyClick(desk.child<QLineEdit>("id"), Qt::Key_F3);
        QCOMPARE(types->currentIndex(), 1);
        // Index 1 of the selector stands for the payment type with id 3, and it is the id that
        // gets stored.
        QCOMPARE(TestDatabase::column(QStringLiteral("SELECT payment_type_id FROM payment")), QStringList { "3" });
        // F5 puts both selectors back to their first entry.
        QTest::keyClick(desk.child<QLineEdit>("id"), Qt::Key_F5);
        QCOMPARE(tariffs->currentIndex(), 0);
        QCOMPARE(types->currentIndex(), 0);
    }

    // The keys are the window's: they work with the focus anywhere in it, outside the desk too.
    void keysWorkAnywhereInTheWindow()
    {
        if (!open(QStringLiteral("QSQLITE")))
            return;
        // Made before the desk: the desk goes first and takes its form out of the window.
        QWidget window;
        Desk desk;
        auto *layout = new QVBoxLayout(&window);
        auto *elsewhere = new QLineEdit(&window);
        layout->addWidget(elsewhere);
        // Adding the form to the layout makes the window its parent. The desk deletes the form
        // first and Qt then removes it from the window; in the other order the form would be
        // deleted twice.
        layout->addWidget(desk.form.get());
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        elsewhere->setFocus();
        // The focus must really be outside the form, or the key events would prove nothing about
        // the window.
        QTRY_VERIFY_WITH_TIMEOUT(elsewhere->hasFocus(), 60000);
        auto *tariffs = desk.child<QComboBox>("tariff");
        QCOMPARE(tariffs->currentIndex(), 0);
        QTest::keyClick(elsewhere, Qt::Key_F6);
        QCOMPARE(tariffs->currentIndex(), 1);
        LogCapture log;
        QTest::keyClick(elsewhere, Qt::Key_F5);
        QCOMPARE(tariffs->currentIndex(), 0);
        QTest::keyClick(elsewhere, Qt::Key_F4);
        QVERIFY(log.contains(QStringLiteral("Ne moze se podici rampa dok je forma onemogucena"), QtWarningMsg));
    }

    void oneTypeHidesTheSelector()
    {
        if (!open(QStringLiteral("QSQLITE")))
            return;
        // Removing payment type 3 leaves a single type, and with it nothing to choose.
        QVERIFY(TestDatabase::exec(QStringLiteral("DELETE FROM payment_type WHERE id = 3")));
        QVERIFY(ticket(5, at("09:30")));
        Desk desk(false);
        // Children of a hidden window always count as not visible, so the form is shown before the
        // checks for hidden widgets.
        desk.form->show();
        QVERIFY(!desk.child<SelectPaymentTypeForm>("selectPaymentTypeForm")->isVisible());
        QVERIFY(!desk.form->findChild<QLabel *>(QStringLiteral("selectPaymentLabel"))->isVisible());
        // Without an exit control the barrier key is hidden and the form resets after paying.
        QVERIFY(!desk.pass()->isVisible());
        desk.enter(5);
        desk.key("F3");
        QCOMPARE(TestDatabase::column(QStringLiteral("SELECT payment_type_id FROM payment WHERE document_id = 5")),
                 QStringList { "1" });
        // With no barrier to open afterwards, the form is already empty when F3 returns.
        QVERIFY(desk.form->document()->isEmpty());
        QVERIFY(desk.text("id").isEmpty());
        QVERIFY(!desk.pass()->isVisible());
    }

    // A save that fails prints nothing and keeps the ticket; F3 again pays it once and prints once.
    void savesOnceThroughACutConnection_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<int>("cut");
        // A cut of -1 means that no proxy is used; the SQLite file itself is made to refuse the
        // write.
        QTest::newRow("sqlite: file refuses writes") << QStringLiteral("QSQLITE") << -1;
        // Here the server has done the commit and just its answer is lost, so the payment must be
        // taken as saved and not repeated.
        QTest::newRow("mysql: answer lost, commit done")
            << QStringLiteral("QMYSQL") << int(CommitDropProxy::AfterAnswer);
        QTest::newRow("mysql: commit never arrives") << QStringLiteral("QMYSQL") << int(CommitDropProxy::BeforeCommit);
    }
    void savesOnceThroughACutConnection()
    {
        QFETCH(QString, driver);
        QFETCH(int, cut);
        if (!open(driver))
            return;
        QVERIFY(ticket(5, at("08:10")));
        std::unique_ptr<CommitDropProxy> proxy;
        if (cut >= 0) {
            proxy
                = std::make_unique<CommitDropProxy>(qEnvironmentVariable("MYSQL_UNIX_PORT"), CommitDropProxy::Cut(cut));
            QVERIFY(proxy->isListening());
            // The thread's connection is routed to the proxy, and reporting it as lost makes the
            // database layer open it again, now through the proxy. This happens before the desk is
            // built, so the desk's work already goes that way.
            Baza *baza = Baza::instance();
            QSqlDatabase db = routeThreadConnection(*proxy);
            QVERIFY(baza->noteError(db, serverGone()));
            QVERIFY(baza->reopenIfLost(db));
        }
        Desk desk;
        QVERIFY(desk.start());
        QSignalSpy completed(&desk.engine, &PosCore::fiscalReceiptCompleted);
        desk.enter(5);
        // Whether the first F3 is expected to save the payment. When it is, no error may be logged
        // and F3 is not pressed again.
        const bool committed = cut == CommitDropProxy::AfterAnswer;
        // The cut is armed after the ticket has been loaded, so the next commit to pass is the one
        // that saves the payment. With SQLite, query_only lets reads go on while writes fail.
        if (proxy)
            proxy->cutNextCommit();
        else
            QVERIFY(TestDatabase::exec(QStringLiteral("PRAGMA query_only = ON")));
        {
            LogCapture log;
            desk.key("F3");
            QCOMPARE(log.contains(QStringLiteral("Greska cuvanja dokumenta"), QtCriticalMsg), !committed);
        }
        // Writing is allowed again before the second attempt, and also before the checks that
        // follow a failed one.
        if (!proxy)
            QVERIFY(TestDatabase::exec(QStringLiteral("PRAGMA query_only = OFF")));
        // After a failed save the desk must be as it was before the key: ticket shown, row open,
        // no payment, nothing at the printer. That is what makes pressing F3 again correct.
        if (!committed) {
            QVERIFY(!desk.engine.busy());
            QCOMPARE(desk.text("id"), QStringLiteral("5"));
            QVERIFY(!desk.form->document()->isEmpty());
            QCOMPARE(row(5).value("status").toString(), QStringLiteral("open"));
            QCOMPARE(count("SELECT COUNT(*) FROM payment"), 0);
            QVERIFY(desk.receipt()->isEnabled());
            desk.key("F3");
        }
        QTRY_COMPARE_WITH_TIMEOUT(completed.count(), 1, 60000);
        QTRY_VERIFY_WITH_TIMEOUT(!desk.engine.busy(), 60000);
        QCOMPARE(completed.count(), 1);
        QCOMPARE(row(5).value("status").toString(), QStringLiteral("ok"));
        QCOMPARE(count("SELECT COUNT(*) FROM payment WHERE document_id = 5"), 1);
        QCOMPARE(TestDatabase::value("SELECT received FROM payment WHERE document_id = 5").toDouble(), 2.0);
        // From 08:10 to 10:00 is two started hours, one line for each. A first attempt left half
        // saved would show as extra lines, payments or documents.
        QCOMPARE(count("SELECT COUNT(*) FROM document_item WHERE document_id = 5"), 2);
        QCOMPARE(count("SELECT COUNT(*) FROM document"), 1);
        QCOMPARE(row(5).value("fiscal_id").toInt(), 314);
    }

    void linking_data()
    {
        // The latest column is the status of an earlier ticket 3 of customer 10, and empty means
        // there is none. The customer column is what ticket 5 holds afterwards, 0 for not linked,
        // and shown is the id of the document left on the form.
        QTest::addColumn<QString>("driver");
        QTest::addColumn<QString>("card");
        QTest::addColumn<QString>("latest");
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("customer");
        QTest::addColumn<int>("shown");
        for (const auto &driver : TestDatabase::drivers()) {
            const QString d = driver.second;
            QTest::newRow(driver.first + "last document paid")
                << d << "C-100"
                << "ok" << true << "Marko Markovic povezana ulaznica 5" << 10 << 5;
            QTest::newRow(driver.first + "no document before")
                << d << "C-100" << QString() << true << "Marko Markovic povezana ulaznica 5" << 10 << 5;
            // An earlier ticket that is still open blocks the new link, so ticket 5 keeps no
            // customer.
            QTest::newRow(driver.first + "last document still open")
                << d << "C-100"
                << "open" << true << "Marko Markovic Već ima vezanu ulaznicu 3 open" << 0 << 5;
            QTest::newRow(driver.first + "unknown card")
                << d << "C-999" << QString() << true << "Kartica nije pronađena C-999" << 0 << 5;
            // With an empty form the card works as a search: the customer's ticket 3 is loaded and
            // nothing is linked.
            QTest::newRow(driver.first + "no ticket shown brings the last one") << d << "C-100"
                                                                                << "ok" << false << QString() << 0 << 3;
            QTest::newRow(driver.first + "no ticket shown, none linked")
                << d << "C-100" << QString() << false << "Marko Markovic Nema vezanu ulaznicu" << 0 << 0;
        }
    }
    void linking()
    {
        QFETCH(QString, driver);
        QFETCH(QString, card);
        QFETCH(QString, latest);
        QFETCH(bool, loaded);
        QFETCH(QString, message);
        QFETCH(int, customer);
        QFETCH(int, shown);
        if (!open(driver))
            return;
        QVERIFY(ticket(5, at("09:30")));
        if (!latest.isEmpty())
            QVERIFY(TestDatabase::exec(QStringLiteral("INSERT INTO document (id, type, issue_date, receipt_date, "
                                                      "due_date, supplier_id, customer_id, status) VALUES (3, "
                                                      "'parking', '2026-12-17 09:00:00', '2026-12-17 09:00:00', "
                                                      "'2026-12-17 11:00:00', 1, 10, '%1')")
                                           .arg(latest)));
        Desk desk;
        if (loaded)
            desk.enter(5);
        // The reader has no device behind it; emitting its signal stands for a card held to it.
        emit desk.reader.codeDetected(card);
        QCOMPARE(desk.message(), message);
        QCOMPARE(row(5).value("customer_id").toInt(), customer);
        QCOMPARE(desk.form->document()->id(), shown);
        // Linking removes the customer's 'vazi-do' property. A refused or absent link must leave
        // that one row in place.
        const int limits = count("SELECT COUNT(*) FROM subject_property WHERE subject_id = 10 AND name = 'vazi-do'");
        QCOMPARE(limits, customer ? 0 : 1);
    }

    // A customer linked to an unpaid ticket leaves it unpaid: the exit still refuses it past its free time.
    void linkingLeavesTheTicketUnpaid_data() { TestDatabase::driverRows(); }
    void linkingLeavesTheTicketUnpaid()
    {
        QFETCH(QString, driver);
        if (!open(driver))
            return;
        QVERIFY(ticket(5, at("08:30")));
        Desk desk;
        desk.enter(5);
        // From 08:30 to 10:00 is an hour and a half, charged as two hours.
        QCOMPARE(desk.text("remainig"), QStringLiteral("2"));
        desk.form->linkCustomer(10);
        QCOMPARE(desk.message(), QStringLiteral("Marko Markovic povezana ulaznica 5"));
        const QSqlRecord linked = row(5);
        QCOMPARE(linked.value("customer_id").toInt(), 10);
        // The form already shows charged lines, but linking must store just the customer: no end
        // time and no items, since either would make the ticket look charged.
        QVERIFY(linked.isNull("due_date"));
        QCOMPARE(count("SELECT COUNT(*) FROM document_item WHERE document_id = 5"), 0);
        QSignalSpy denied(&desk.exit, &ParkingAccessControl::accessDenied);
        // Hands the ticket to the exit by its id, as if it had been presented there, without going
        // through the form.
        desk.exit.completeRecordId(5);
        QCOMPARE(denied.count(), 1);
        // Paid afterwards, the customer stays.
        desk.key("F3");
        QCOMPARE(row(5).value("customer_id").toInt(), 10);
        QCOMPARE(row(5).value("status").toString(), QStringLiteral("ok"));
    }

    // A receipt the printer fails leaves the ticket paid; the box is closed and the car may leave.
    void fiscalFailureLeavesTheTicketPaid()
    {
        if (!open(QStringLiteral("QSQLITE")))
            return;
        QVERIFY(ticket(5, at("09:30")));
        Desk desk;
        QVERIFY(desk.start());
        // The printer itself runs; each receipt given to it fails with the error set below.
        desk.printer.failReceipts = true;
        desk.printer.setLastError(QStringLiteral("Nema papira"));
        ScriptedPrompt prompt;
        // The answer is prepared before the key is pressed, because the message box would
        // otherwise wait for a user.
        prompt.answer(QString());
        QSignalSpy failed(&desk.engine, &PosCore::fiscalReceiptFailed);
        desk.enter(5);
        desk.key("F3");
        QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, 60000);
        QCOMPARE(prompt.asked(), 1);
        QCOMPARE(prompt.questions().first().title, QStringLiteral("Štampa fiskalnog računa"));
        QCOMPARE(row(5).value("status").toString(), QStringLiteral("ok"));
        QCOMPARE(count("SELECT COUNT(*) FROM payment WHERE document_id = 5"), 1);
        // The payment stands, but no receipt number may be stored for a receipt that was not
        // printed.
        QVERIFY(row(5).isNull("fiscal_id"));
        QSignalSpy left(&desk.exit, &ParkingAccessControl::accessGranted);
        desk.key("F4");
        QCOMPARE(left.count(), 1);
    }

    // The refresh every five seconds recharges a ticket whose charged time has run out.
    void refreshRechargesAnExpiredTicket()
    {
        if (!open(QStringLiteral("QSQLITE")))
            return;
        QVERIFY(ticket(5, at("09:30")));
        Desk desk;
        desk.enter(5);
        QCOMPARE(desk.text("remainig"), QStringLiteral("1"));
        // The hour charged from 09:30 ends at 10:30. One minute later a second hour has started,
        // so 2 is due and the end moves to 11:30. No key is pressed: the form's own timer has to
        // notice it while the macro runs the event loop.
        Clock::setNow(at("10:31"));
        QTRY_COMPARE_WITH_TIMEOUT(desk.text("remainig"), QStringLiteral("2"), 60000);
        QCOMPARE(desk.text("due_date"), QStringLiteral("2026-12-17 11:30:00"));
        QCOMPARE(desk.text("date"), QStringLiteral("2026-12-17 10:31:00"));
    }

    void linkingAnUnknownSubject()
    {
        if (!open(QStringLiteral("QSQLITE")))
            return;
        Desk desk;
        LogCapture log;
        desk.form->linkCustomer(77);
        QVERIFY2(log.contains(QStringLiteral("Subjekat  77  nije pronadjen"), QtCriticalMsg), qPrintable(log.text()));
    }

    // Every grant of the exit resets the form, also one for a ticket its own reader read.
    void everyGrantResets()
    {
        if (!open(QStringLiteral("QSQLITE")))
            return;
        QVERIFY(ticket(5, at("09:30")));
        // Ticket 6 came in five minutes ago, and the exit lets it out without a payment.
        QVERIFY(ticket(6, at("09:55")));
        Desk desk;
        desk.enter(5);
        // Another tariff is chosen first, so that the return to index 0 shows the reset.
        desk.chooseTariff(2);
        QCOMPARE(desk.form->document()->id(), 5);
        desk.exit.completeRecordId(6);
        QVERIFY(desk.form->document()->isEmpty());
        QVERIFY(desk.text("id").isEmpty());
        QCOMPARE(desk.child<QComboBox>("tariff")->currentIndex(), 0);
    }

    // A ticket that stays expired after its reload is reloaded once per refresh and shown as it is.
    void expiredReloadsOncePerRefresh()
    {
        if (!open(QStringLiteral("QSQLITE")))
            return;
        QVERIFY(ticket(5, at("09:30")));
        // This form is not configured and has no tariff, so a reload cannot give the ticket a new
        // end time and it stays expired.
        ParkingPaymentForm form;
        auto *id = form.findChild<QLineEdit *>(QStringLiteral("id"));
        id->setText(QStringLiteral("5"));
        emit id->returnPressed();
        QCOMPARE(form.document()->id(), 5);
        LogCapture log;
        form.displayRecord();
        // One message shows that the reload happened once and did not call itself again.
        QCOMPARE(log.count(QStringLiteral("Moguca rekurzija")), 1);
        QCOMPARE(form.document()->id(), 5);
        // Without a tariff there is no count of periods, so the duration stands alone with no
        // "(1x)" after it.
        QCOMPARE(form.findChild<QLineEdit *>(QStringLiteral("duration"))->text(), QStringLiteral("0:30:00"));
        QVERIFY(form.findChild<QToolButton *>(QStringLiteral("printReceipt"))->isEnabled());
    }

    // An expired paid ticket is charged again from its payment: the desk takes exactly the overstay, once, on an
    // invoice of its own with its own receipt, and the ticket then leaves.
    void overstayIsChargedOnceAndLeaves_data() { TestDatabase::driverRows(); }
    void overstayIsChargedOnceAndLeaves()
    {
        QFETCH(QString, driver);
        if (!open(driver))
            return;
        QVERIFY(ticket(5, at("09:30")));
        Desk desk;
        QVERIFY(desk.start());
        QSignalSpy completed(&desk.engine, &PosCore::fiscalReceiptCompleted);
        QSignalSpy left(&desk.exit, &ParkingAccessControl::accessGranted);
        desk.enter(5);
        desk.key("F3");
        QTRY_COMPARE_WITH_TIMEOUT(completed.count(), 1, 60000);
        QTRY_VERIFY_WITH_TIMEOUT(!desk.engine.busy(), 60000);
        // Paid at 10:00 for the hour from 09:30, so the ticket is good until 10:30.
        QCOMPARE(row(5).value("due_date").toDateTime(), at("10:30"));

        // Expired, it is charged an hour from the payment, and only that hour is owed.
        Clock::setNow(at("10:31"));
        desk.form->displayRecord();
        // The new hour runs from the payment at 10:00 and not from the entry or from 10:30, so it
        // ends at 11:00. Two hours are charged in all; one is already paid and one is left.
        QCOMPARE(desk.text("payed"), QStringLiteral("1"));
        QCOMPARE(desk.text("due_date"), QStringLiteral("2026-12-17 11:00:00"));
        QCOMPARE(desk.text("remainig"), QStringLiteral("1"));
        QVERIFY(desk.receipt()->isEnabled());

        desk.key("F3");
        QTRY_COMPARE_WITH_TIMEOUT(completed.count(), 2, 60000);
        QTRY_VERIFY_WITH_TIMEOUT(!desk.engine.busy(), 60000);
        // The overstay is a document of its own, so the highest id now belongs to it and not to
        // the ticket.
        const int charge = TestDatabase::value("SELECT MAX(id) FROM document").toInt();
        QVERIFY(charge > 5);
        const QSqlRecord overstay = row(charge);
        QCOMPARE(overstay.value("type").toString(), QStringLiteral("invoice"));
        QCOMPARE(overstay.value("status").toString(), QStringLiteral("ok"));
        QCOMPARE(overstay.value("supplier_id").toInt(), 1);
        QCOMPARE(overstay.value("description").toString(), QStringLiteral("Automobil"));
        // The note names the ticket the overstay belongs to, and its fiscal number is the next one
        // after the ticket's 314.
        QCOMPARE(overstay.value("note").toString(), QStringLiteral("ulaznica 5"));
        QCOMPARE(overstay.value("payment_date").toDateTime(), at("10:31"));
        QCOMPARE(overstay.value("fiscal_id").toInt(), 315);
        const QString lines = QStringLiteral("SELECT item_id FROM document_item WHERE document_id = %1").arg(charge);
        QCOMPARE(TestDatabase::column(lines), QStringList { "1" });
        QCOMPARE(
            TestDatabase::value(QStringLiteral("SELECT SUM(received) FROM payment WHERE document_id = %1").arg(charge))
                .toDouble(),
            1.0);
        // The ticket keeps its paid line and payment and is paid up to its new time.
        QCOMPARE(count("SELECT COUNT(*) FROM document_item WHERE document_id = 5"), 1);
        QCOMPARE(count("SELECT COUNT(*) FROM payment WHERE document_id = 5"), 1);
        QCOMPARE(row(5).value("fiscal_id").toInt(), 314);
        QCOMPARE(row(5).value("payment_date").toDateTime(), at("10:31"));
        QCOMPARE(row(5).value("due_date").toDateTime(), at("11:00"));

        // Nothing more is owed: the key is off and a second press books nothing.
        QCOMPARE(desk.form->document()->id(), 5);
        QCOMPARE(desk.text("remainig"), QStringLiteral("0"));
        QVERIFY(!desk.receipt()->isEnabled());
        // The key is pressed although the button is off. Both the payments and the printed
        // receipts must stay at two.
        desk.key("F3");
        QCOMPARE(count("SELECT COUNT(*) FROM payment"), 2);
        QCOMPARE(completed.count(), 2);

        QVERIFY(desk.pass()->isEnabled());
        desk.key("F4");
        QCOMPARE(left.count(), 1);
        QCOMPARE(row(5).value("status").toString(), QStringLiteral("ok"));
    }

    // A free tariff's overstay owes nothing, and is still taken so that the ticket's time moves on and it leaves.
    void freeOverstayStillLeaves()
    {
        if (!open(QStringLiteral("QSQLITE")))
            return;
        QVERIFY(ticket(5, at("09:30")));
        Desk desk;
        QSignalSpy left(&desk.exit, &ParkingAccessControl::accessGranted);
        desk.chooseTariff(2);
        desk.enter(5);
        desk.key("F3");
        Clock::setNow(at("10:31"));
        desk.form->displayRecord();
        QCOMPARE(desk.text("remainig"), QStringLiteral("0"));
        // Nothing is owed, but the key must be on: the time ran out at 10:30, and pressing F3 is
        // what moves it on to 11:00.
        QVERIFY(desk.receipt()->isEnabled());
        desk.key("F3");
        // One is the ticket itself, turned into an invoice by the first payment, and the other is
        // the overstay.
        QCOMPARE(count("SELECT COUNT(*) FROM document WHERE type = 'invoice'"), 2);
        QCOMPARE(row(5).value("due_date").toDateTime(), at("11:00"));
        QVERIFY(!desk.receipt()->isEnabled());
        desk.key("F4");
        QCOMPARE(left.count(), 1);
    }

    // An overstay whose save fails books nothing and stays owed; F3 again takes it once and prints it once.
    void overstayPaidOnceThroughACutConnection_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<int>("cut");
        QTest::newRow("sqlite: file refuses writes") << QStringLiteral("QSQLITE") << -1;
        QTest::newRow("mysql: answer lost, commit done")
            << QStringLiteral("QMYSQL") << int(CommitDropProxy::AfterAnswer);
        QTest::newRow("mysql: commit never arrives") << QStringLiteral("QMYSQL") << int(CommitDropProxy::BeforeCommit);
    }
    void overstayPaidOnceThroughACutConnection()
    {
        QFETCH(QString, driver);
        QFETCH(int, cut);
        if (!open(driver))
            return;
        QVERIFY(ticket(5, at("09:30")));
        std::unique_ptr<CommitDropProxy> proxy;
        if (cut >= 0) {
            proxy
                = std::make_unique<CommitDropProxy>(qEnvironmentVariable("MYSQL_UNIX_PORT"), CommitDropProxy::Cut(cut));
            QVERIFY(proxy->isListening());
            Baza *baza = Baza::instance();
            QSqlDatabase db = routeThreadConnection(*proxy);
            QVERIFY(baza->noteError(db, serverGone()));
            QVERIFY(baza->reopenIfLost(db));
        }
        Desk desk;
        QVERIFY(desk.start());
        QSignalSpy completed(&desk.engine, &PosCore::fiscalReceiptCompleted);
        // The first payment goes through without a cut; the proxy is armed later, so that the
        // overstay's commit is the one that gets cut.
        desk.enter(5);
        desk.key("F3");
        QTRY_COMPARE_WITH_TIMEOUT(completed.count(), 1, 60000);
        QTRY_VERIFY_WITH_TIMEOUT(!desk.engine.busy(), 60000);
        Clock::setNow(at("10:31"));
        desk.form->displayRecord();
        QCOMPARE(desk.text("remainig"), QStringLiteral("1"));

        const bool committed = cut == CommitDropProxy::AfterAnswer;
        if (proxy)
            proxy->cutNextCommit();
        else
            QVERIFY(TestDatabase::exec(QStringLiteral("PRAGMA query_only = ON")));
        {
            // The capture ends with this block, so it covers the first attempt and not the
            // repeated key press.
            LogCapture log;
            desk.key("F3");
            QCOMPARE(log.contains(QStringLiteral("Greska cuvanja dokumenta"), QtCriticalMsg), !committed);
        }
        if (!proxy)
            QVERIFY(TestDatabase::exec(QStringLiteral("PRAGMA query_only = OFF")));
        if (!committed) {
            // The first payment is untouched by the failure: one receipt, one document, one
            // payment, and the ticket still ends at 10:30 with 1 owed.
            QCOMPARE(completed.count(), 1);
            QCOMPARE(count("SELECT COUNT(*) FROM document"), 1);
            QCOMPARE(count("SELECT COUNT(*) FROM payment"), 1);
            QCOMPARE(row(5).value("due_date").toDateTime(), at("10:30"));
            QCOMPARE(desk.text("remainig"), QStringLiteral("1"));
            QVERIFY(desk.receipt()->isEnabled());
            desk.key("F3");
        }
        QTRY_COMPARE_WITH_TIMEOUT(completed.count(), 2, 60000);
        QTRY_VERIFY_WITH_TIMEOUT(!desk.engine.busy(), 60000);
        // The whole database is counted, the ticket's first payment included: one document, one
        // payment and one line for it, and the same for the overstay. A repeated save would give a
        // third.
        QCOMPARE(count("SELECT COUNT(*) FROM document"), 2);
        QCOMPARE(count("SELECT COUNT(*) FROM payment"), 2);
        QCOMPARE(TestDatabase::value("SELECT SUM(received) FROM payment").toDouble(), 2.0);
        QCOMPARE(count("SELECT COUNT(*) FROM document_item"), 2);
        QCOMPARE(row(5).value("due_date").toDateTime(), at("11:00"));
        QVERIFY(!desk.receipt()->isEnabled());
    }

    // A paid ticket entered again within its time owes nothing, whatever the tariff would count from its payment.
    void paidTicketWithinItsTimeOwesNothing()
    {
        if (!open(QStringLiteral("QSQLITE")))
            return;
        QVERIFY(ticket(5, at("09:30")));
        Desk desk;
        QVERIFY(desk.start());
        QSignalSpy completed(&desk.engine, &PosCore::fiscalReceiptCompleted);
        desk.enter(5);
        desk.key("F3");
        QTRY_COMPARE_WITH_TIMEOUT(completed.count(), 1, 60000);
        // At 10:20 the ticket is still good until 10:30. Counting again from the payment at 10:00
        // would ask for another hour, so a valid ticket must not be charged at all.
        Clock::setNow(at("10:20"));
        desk.enter(5);
        QCOMPARE(desk.text("payed"), QStringLiteral("1"));
        QCOMPARE(desk.text("remainig"), QStringLiteral("0"));
        QCOMPARE(desk.text("due_date"), QStringLiteral("2026-12-17 10:30:00"));
        QVERIFY(!desk.receipt()->isEnabled());
        QVERIFY(desk.pass()->isEnabled());
        // The one line is the paid one; no new charge is added to the document on the form.
        QCOMPARE(desk.form->document()->items->rowCount(), 1);
    }

    void placesWidgets()
    {
        ObjectModel *model = ObjectModel::instance();
        // Made with new because the form becomes its parent and deletes it. The plain object stays
        // on the stack, since it is refused and never gets that parent.
        auto *panel = new QLabel(QStringLiteral("Panel"));
        QObject plain;
        model->registerObject(QStringLiteral("/panel"), panel);
        model->registerObject(QStringLiteral("/plain"), &plain);
        ParkingPaymentForm form;
        LogCapture log;
        form.add(QStringLiteral("/panel"));
        form.add(QStringLiteral("/plain"), 2);
        // An unknown path and an object that is no widget must each be reported and then skipped,
        // with the form still usable.
        form.add(QStringLiteral("/nema"));
        QCOMPARE(panel->parentWidget(), &form);
        QVERIFY(log.contains(QStringLiteral("Layout objekat nije QWidget  \"/plain\""), QtCriticalMsg));
        QVERIFY(log.contains(QStringLiteral("Nije pronadjen objekat za layout  \"/nema\""), QtCriticalMsg));
    }

    void configuration()
    {
        if (!open(QStringLiteral("QSQLITE")))
            return;
        Desk desk;
        ObjectModel *model = ObjectModel::instance();
        QCOMPARE(desk.form->objectName(), QStringLiteral("Naplatna parkinga"));
        QCOMPARE(desk.form->windowTitle(), QStringLiteral("Naplata parkinga"));
        QCOMPARE(desk.form->size(), QSize(340, 556));
        QCOMPARE(desk.form->tariffs(), (QList<Tariff *> { &desk.car, &desk.penalty, &desk.free, &desk.daily }));
        // A second configuration adds to the list of tariffs and does not replace it: four entries
        // and one more make five, with the hourly tariff listed twice. The unknown path adds no
        // entry.
        model->init(desk.form.get(), QStringLiteral("tariffId=/tarifa-auto;tariffId=/nema"));
        QCOMPARE(desk.child<QComboBox>("tariff")->count(), 5);
        QCOMPARE(desk.child<QComboBox>("tariff")->itemText(4), QStringLiteral("Automobil"));
        QSignalSpy printer(desk.form.get(), &ParkingPaymentForm::fiscalPrinterIdChanged);
        QSignalSpy reader(desk.form.get(), &ParkingPaymentForm::cardReaderIdChanged);
        LogCapture log;
        // An object of the wrong class and an unknown path are both refused: the ids set earlier
        // stay in force and no change is signalled.
        desk.form->setFiscalPrinterId(QStringLiteral("/pk-izlaz"));
        desk.form->setFiscalPrinterId(QStringLiteral("/nema"));
        desk.form->setCardReaderId(QStringLiteral("/pk-izlaz"));
        QVERIFY(log.contains(QStringLiteral("\"Izlazni parking kontroler\" nije fiskalni stampac"), QtCriticalMsg));
        QVERIFY(log.contains(QStringLiteral("Nije pronadjen uredjaj id =  \"/nema\""), QtCriticalMsg));
        QVERIFY(log.contains(QStringLiteral("objekat nije citac kartica"), QtWarningMsg));
        QCOMPARE(desk.form->getFiscalPrinterId(), QStringLiteral("/fp"));
        QCOMPARE(desk.form->cardReaderId(), QStringLiteral("/rfid-naplata"));
        QCOMPARE(printer.count(), 0);
        QCOMPARE(reader.count(), 0);
    }

    // Runs in a child process: pays ticket 5 without a printer and waits to be killed.
    void payThenWait()
    {
        // Being a test slot, this also comes up in an ordinary run, where it must skip. The
        // variable is set by killedAfterPaying() for its child alone.
        if (!qEnvironmentVariableIsSet("KASA_PAYDESK_CHILD"))
            QSKIP("runs only as the child of killedAfterPaying");
        // The child opens the parent's database by the name handed over. Its own init() does not
        // touch the tables, so the ticket the parent wrote is still there.
        Baza::dbType = qEnvironmentVariable("KASA_PAYDESK_DRIVER");
        Baza::dbName = qEnvironmentVariable("KASA_PAYDESK_NAME");
        Baza::dbUsername = qEnvironmentVariable("KASA_PAYDESK_USER");
        Baza::dbHost = QStringLiteral("localhost");
        Baza::setDbPassword(QStringLiteral("Tajna-lozinka-7"));
        QVERIFY(Baza::instance()->dbConnect());
        Desk desk;
        desk.enter(5);
        desk.key("F3");
        // No printer was started, so the receipt is still pending: the process will die after the
        // save and before any receipt.
        QVERIFY(desk.engine.busy());
        fputs("paid\n", stdout);
        // Output to a pipe is buffered, so without the flush the parent would not see the line
        // while this process sleeps.
        fflush(stdout);
        QThread::sleep(600);
    }

    // A payment saved before the process died stands: the ticket comes back paid, once, and lets the car out.
    void killedAfterPaying_data() { TestDatabase::driverRows(); }
    void killedAfterPaying()
    {
        QFETCH(QString, driver);
        TestDatabase *database = open(driver);
        if (!database)
            return;
        QVERIFY(ticket(5, at("09:30")));
        // The parent's connections are closed before the child works on the same database, and
        // opened again after its death.
        TestDatabase::closeAll();
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("KASA_PAYDESK_CHILD"), QStringLiteral("1"));
        environment.insert(QStringLiteral("KASA_PAYDESK_DRIVER"), database->driver());
        environment.insert(QStringLiteral("KASA_PAYDESK_NAME"), database->name());
        environment.insert(QStringLiteral("KASA_PAYDESK_USER"), database->user());
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::SeparateChannels);
        // Runs this same test program with just the one test function.
        child.start(testprogram::program(), testprogram::arguments({ QStringLiteral("payThenWait") }));
        QVERIFY(child.waitForStarted(60000));
        QByteArray output;
        // Ends when the line has come, when the child has stopped, or when it has been silent for
        // a minute. What is still unread is fetched after the loop.
        while (!output.contains("paid\n") && child.state() == QProcess::Running) {
            if (!child.waitForReadyRead(60000))
                break;
            output += child.readAllStandardOutput();
        }
        output += child.readAllStandardOutput();
        QVERIFY2(output.contains("paid\n"), output.right(2000) + child.readAllStandardError());
        child.kill();
        QVERIFY(child.waitForFinished(60000));
        // A crash exit shows that the child was killed while it waited and did not finish by
        // itself.
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);

        QVERIFY(Baza::instance()->dbConnect());
        QCOMPARE(row(5).value("status").toString(), QStringLiteral("ok"));
        QCOMPARE(count("SELECT COUNT(*) FROM payment WHERE document_id = 5"), 1);
        // The child paid at its own fixed 10:00 for the hour from 09:30, so at 10:05 the ticket is
        // within its time and can leave.
        Clock::setNow(at("10:05"));
        Desk desk;
        QSignalSpy left(&desk.exit, &ParkingAccessControl::accessGranted);
        desk.enter(5);
        QVERIFY(!desk.receipt()->isEnabled());
        QCOMPARE(desk.text("payed"), QStringLiteral("1"));
        desk.key("F4");
        QCOMPARE(left.count(), 1);
        // Loading the ticket and letting the car out must not book a second payment.
        QCOMPARE(count("SELECT COUNT(*) FROM payment WHERE document_id = 5"), 1);
    }
};

// The form is made of widgets, so this test needs a QApplication, unlike the other parking tests
// here.
QTEST_MAIN(TestParkingPaymentForm)
#include "tst_parkingpaymentform.moc"
