/*
 * Clicks the buttons of the fiscal printer service form and checks which requests reach the
 * printer, in which thread they are served and what the form shows in return. The form sends its
 * requests as signals, and connectPrinter joins them to a printer. A printer in another thread
 * serves them from its own event loop, so those tests wait for the result; one created in the
 * test's thread is called directly and can be checked at once. init fixes the clock and the tax
 * list before a form is built, since the form takes its report range from that clock. Widgets are
 * found by object name, so renaming one also means changing it here.
 */
#include "catalogue/taxmodel.h"
#include "core/clock.h"
#include "core/serviceowner.h"
#include "fakeserviceprinter.h"
#include "fiscal/fiscalprinterform.h"
#include "fiscal/fiscalprinterklenform.h"
#include "fiscal/fiscalprintertaxform.h"
#include "logcapture.h"
#include "registry/objectmodel.h"
#include "scriptedprompt.h"

#include <QApplication>
#include <QDateTimeEdit>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QMetaMethod>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QThread>
#include <QToolButton>

#include <memory>
#include <vector>

namespace {

// A fake printer living in a thread of its own, as a configured printer does.
struct ThreadedPrinter
{
    // The printer is created without a parent, because Qt refuses to move an object that has one,
    // and it is moved before the thread starts.
    ThreadedPrinter()
        : printer(new FakeServicePrinter)
    {
        printer->moveToThread(&thread);
        thread.start();
    }
    ~ThreadedPrinter()
    {
        // The deletion is requested in the printer's own thread, since deleting a QObject from
        // another thread while it may be handling events is not allowed. The wait, up to 10
        // seconds, is there so that the QThread member is not destroyed while it still runs.
        QMetaObject::invokeMethod(printer, &QObject::deleteLater);
        thread.quit();
        thread.wait(10000);
    }
    QThread thread;
    FakeServicePrinter *printer;
};

// Searches the form at any depth and gives null when no widget has both the name and the type, so
// T has to be the widget's class or one of its bases.
template<typename T> T *child(QWidget &form, const char *name)
{
    return form.findChild<T *>(QLatin1String(name));
}

// QToolButton::click emits its signals before it returns, so by then the form has handled the
// click and sent its request. A disabled button would do nothing.
void click(QWidget &form, const char *name)
{
    child<QToolButton>(form, name)->click();
}

// The manual payment dialog's answer for the next payment.
void answerPayment(bool accepted, const QString &amount, int type)
{
    // The values are captured by copy because the function runs later, when the payment button is
    // clicked and this call has long returned. The hook is static, so it serves every form until
    // cleanup removes it.
    FiscalPrinterForm::setPaymentDialog([=]() {
        FiscalPrinterForm::ManualPayment payment;
        payment.accepted = accepted;
        payment.amount = amount;
        payment.type = type;
        payment.typeName = QStringLiteral("vrsta %1").arg(type);
        return payment;
    });
}

// Looks for the form among the application's windows, for the case where the test did not create
// it itself. Hidden forms are passed over, and null means that none is on screen.
FiscalPrinterForm *openForm()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *form = qobject_cast<FiscalPrinterForm *>(widget); form && form->isVisible())
            return form;
    }
    return nullptr;
}

} // namespace

// The service form: its widgets, the report range, and every request reaching the printer in its own thread.
class TestFiscalPrinterForm : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // Qt Test calls init before each test and each data row. This moment gives a range from 1
        // to 17 March 2021, which the report rows expect in their recorded calls.
        Clock::setNow(QDateTime(QDate(2021, 3, 17), QTime(10, 15, 30)));
        // The tax tab lists the database taxes: an empty list here.
        ServiceOwner::install(TaxModel::one, new TaxModel(), ServiceOwner::Table);
    }
    void cleanup()
    {
        // The payment hook and the clock are shared by the whole process and would otherwise carry
        // over into the next test.
        FiscalPrinterForm::setPaymentDialog({});
        Clock::reset();
    }

    void opensOnTheFirstTabWithTheMonthSoFar_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QDateTime>("from");
        QTest::addColumn<QDateTime>("to");
        // The range runs from midnight on the first of the month to the last second of the current
        // day, so 17 March at 10:15:30 gives an end of 23:59:59 and not the current time.
        QTest::newRow("mid month") << QDateTime(QDate(2021, 3, 17), QTime(10, 15, 30))
                                   << QDateTime(QDate(2021, 3, 1), QTime(0, 0))
                                   << QDateTime(QDate(2021, 3, 17), QTime(23, 59, 59));
        // On the first of the month the range shrinks to that single day and must not reach back
        // into March.
        QTest::newRow("first of the month")
            << QDateTime(QDate(2021, 4, 1), QTime(0, 0, 5)) << QDateTime(QDate(2021, 4, 1), QTime(0, 0))
            << QDateTime(QDate(2021, 4, 1), QTime(23, 59, 59));
        QTest::newRow("new year's eve") << QDateTime(QDate(2020, 12, 31), QTime(23, 59, 59))
                                        << QDateTime(QDate(2020, 12, 1), QTime(0, 0))
                                        << QDateTime(QDate(2020, 12, 31), QTime(23, 59, 59));
    }
    void opensOnTheFirstTabWithTheMonthSoFar()
    {
        QFETCH(QDateTime, now);
        QFETCH(QDateTime, from);
        QFETCH(QDateTime, to);
        // Replaces the time set by init, and has to come before the form is built because the
        // range is checked straight after construction.
        Clock::setNow(now);
        FiscalPrinterForm form;
        QCOMPARE(form.windowTitle(), QStringLiteral("Fiskalni štampač - status"));
        QVERIFY(!form.windowIcon().isNull());
        QCOMPARE(child<QTabWidget>(form, "tabWidget")->currentWidget()->objectName(), QStringLiteral("general"));
        QCOMPARE(child<QDateTimeEdit>(form, "datumOd")->dateTime(), from);
        QCOMPARE(child<QDateTimeEdit>(form, "datumDo")->dateTime(), to);
        QVERIFY(child<QRadioButton>(form, "period")->isChecked());
        // Reports go by period at first, so the closure numbers are locked until the other choice
        // is made.
        QVERIFY(!child<QSpinBox>(form, "danOd")->isEnabled());
        QVERIFY(!child<QSpinBox>(form, "danDo")->isEnabled());
        QVERIFY(form.printer().isEmpty());
    }

    void tabsAndCaptions()
    {
        FiscalPrinterForm form;
        auto *tabs = child<QTabWidget>(form, "tabWidget");
        QStringList captions;
        for (int i = 0; i < tabs->count(); ++i)
            captions << tabs->tabText(i);
        // The comparison covers the order of the tabs as well as their texts.
        QCOMPARE(captions, QStringList({ "Opšte", "Porezi", "Plaćanja", "Štampa", "Žurnal" }));
        QVERIFY(child<FiscalPrinterTaxForm>(form, "taxForm"));
        QVERIFY(child<FiscalPrinterKlenForm>(form, "klenForm"));
        QCOMPARE(child<QToolButton>(form, "zReport")->text(), QStringLiteral("Dnevni\nizvještaj (Z)"));
        QCOMPARE(child<QToolButton>(form, "zReport")->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
        auto *deposit = child<QDoubleSpinBox>(form, "depozit");
        // The lower limit is below zero because a deposit may be negative; a later test sends
        // -250.5.
        QCOMPARE(deposit->minimum(), -1000.0);
        QCOMPARE(deposit->maximum(), 1000.0);
        QCOMPARE(deposit->buttonSymbols(), QAbstractSpinBox::NoButtons);
        QCOMPARE(child<QSpinBox>(form, "danDo")->maximum(), 10000);
    }

    void closureTogglesTheNumbers()
    {
        FiscalPrinterForm form;
        child<QRadioButton>(form, "closure")->setChecked(true);
        QVERIFY(!child<QRadioButton>(form, "period")->isChecked());
        QVERIFY(child<QSpinBox>(form, "danOd")->isEnabled());
        QVERIFY(child<QSpinBox>(form, "danDo")->isEnabled());
        // Choosing closures unlocks the numbers but does not lock the dates.
        QVERIFY(child<QDateTimeEdit>(form, "datumOd")->isEnabled());
        child<QRadioButton>(form, "period")->setChecked(true);
        QVERIFY(!child<QSpinBox>(form, "danOd")->isEnabled());
    }

    void reportsByPeriodOrByClosure_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("byClosure");
        QTest::addColumn<QString>("call");
        // The fake records dates in ISO form; these are the default range for the time set in
        // init, so changing that time also means changing this text.
        const QString dates = QStringLiteral("(2021-03-01T00:00:00,2021-03-17T23:59:59)");
        QTest::newRow("sum by period") << "sumReport" << false << "sumReportByDate" + dates;
        QTest::newRow("detail by period") << "detailReport" << false << "detailReportByDate" + dates;
        QTest::newRow("sum by closure") << "sumReport" << true << "sumReportByNumber(3,9)";
        QTest::newRow("detail by closure") << "detailReport" << true << "detailReportByNumber(3,9)";
    }
    void reportsByPeriodOrByClosure()
    {
        QFETCH(QString, button);
        QFETCH(bool, byClosure);
        QFETCH(QString, call);
        ThreadedPrinter fixture;
        FiscalPrinterForm form;
        form.connectPrinter(fixture.printer);
        // The numbers are filled in for the period rows too, where their boxes are disabled, which
        // shows that the chosen mode decides the request and not the values present.
        child<QSpinBox>(form, "danOd")->setValue(3);
        child<QSpinBox>(form, "danDo")->setValue(9);
        child<QRadioButton>(form, byClosure ? "closure" : "period")->setChecked(true);
        click(form, button.toLatin1().constData());
        // The whole list is compared, so the wrong kind of report or a second request would fail
        // as well as a missing one.
        QTRY_COMPARE_WITH_TIMEOUT(fixture.printer->served(), QStringList { call }, 60000);
        // The call must have been served in the printer's thread: serving it in the window's
        // thread would block the form while the printer works.
        QVERIFY(fixture.printer->servedIn(&fixture.thread));
    }

    void buttonsReachThePrinterThread_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("call");
        // Each row pairs a button's object name with the call that the printer records. The two
        // often differ, as with "duplicate" and lastReceiptCopy, so the pairing cannot be worked
        // out from the name.
        QTest::newRow("test") << "test"
                              << "test()";
        QTest::newRow("drawer") << "drawer"
                                << "openDrawer()";
        QTest::newRow("close receipt") << "closeReceipt"
                                       << "closeReceipt()";
        QTest::newRow("cancel receipt") << "cancelReceipt"
                                        << "cancelReceipt()";
        QTest::newRow("deposit") << "Depozit"
                                 << "deposit(12.34)";
        QTest::newRow("clock") << "setDateTime"
                               << "setDateTime()";
        QTest::newRow("X report") << "xReport"
                                  << "xReportUser()";
        QTest::newRow("program items") << "verifyAllItems"
                                       << "verifyAllItems()";
        QTest::newRow("receipt copy") << "duplicate"
                                      << "lastReceiptCopy()";
        QTest::newRow("Z report") << "zReport"
                                  << "zReportUser()";
        QTest::newRow("stop printing") << "Otkazi"
                                       << "cancelAll()";
        QTest::newRow("logo") << "selectImage"
                              << "setLogo()";
        QTest::newRow("read header") << "readHeader"
                                     << "getHeader()";
        QTest::newRow("read footer") << "readFooter"
                                     << "getFooter()";
        QTest::newRow("write header") << "writeHeader"
                                      << "setHeader(Prodavnica\nPodgorica)";
        QTest::newRow("write footer") << "writeFooter"
                                      << "setFooter(Hvala)";
    }
    void buttonsReachThePrinterThread()
    {
        QFETCH(QString, button);
        QFETCH(QString, call);
        ThreadedPrinter fixture;
        FiscalPrinterForm form;
        form.connectPrinter(fixture.printer);
        // The fields are filled for every row, though only the deposit, header and footer rows
        // send them. The other requests must come out without arguments.
        child<QDoubleSpinBox>(form, "depozit")->setValue(12.34);
        child<QPlainTextEdit>(form, "header")->setPlainText(QStringLiteral("Prodavnica\nPodgorica"));
        child<QPlainTextEdit>(form, "footer")->setPlainText(QStringLiteral("Hvala"));
        click(form, button.toLatin1().constData());
        QTRY_COMPARE_WITH_TIMEOUT(fixture.printer->served(), QStringList { call }, 60000);
        QVERIFY(fixture.printer->servedIn(&fixture.thread));
    }

    void negativeDepositIsSentAsTyped()
    {
        FakeServicePrinter printer;
        FiscalPrinterForm form;
        form.connectPrinter(&printer);
        child<QDoubleSpinBox>(form, "depozit")->setValue(-250.5);
        click(form, "Depozit");
        // This printer lives in the test's own thread, so the request is a direct call and has
        // already been recorded when the click returns.
        QCOMPARE(printer.served(), QStringList { "deposit(-250.5)" });
    }

    void manualPayment_data()
    {
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<int>("type");
        QTest::addColumn<QStringList>("calls");
        // A comma and a point are both taken as the decimal mark: "7,5" becomes 7.5, and "12,5"
        // gives the same as "12.5".
        QTest::newRow("decimal comma, card") << true << "7,5" << 3 << QStringList { "registerPayment(7.5,3)" };
        QTest::newRow("decimal comma 12,5") << true << "12,5" << 0 << QStringList { "registerPayment(12.5,0)" };
        QTest::newRow("decimal point") << true << "12.5" << 0 << QStringList { "registerPayment(12.5,0)" };
        // Zero is a valid amount and is sent on as 0, so it must not be treated as missing input.
        QTest::newRow("untouched 0.0 pays the rest") << true << "0.0" << 1 << QStringList { "registerPayment(0,1)" };
        QTest::newRow("spaces around") << true << " 20 " << 4 << QStringList { "registerPayment(20,4)" };
        QTest::newRow("no number") << true << "abc" << 3 << QStringList();
        QTest::newRow("empty") << true << "" << 0 << QStringList();
        // The whole text has to be a number. Reading only the leading "7,5" and sending that would
        // be wrong.
        QTest::newRow("number with a unit") << true << "7,5 EUR" << 0 << QStringList();
        QTest::newRow("dialog closed") << false << "7,5" << 3 << QStringList();
    }
    void manualPayment()
    {
        QFETCH(bool, accepted);
        QFETCH(QString, amount);
        QFETCH(int, type);
        QFETCH(QStringList, calls);
        ThreadedPrinter fixture;
        FiscalPrinterForm form;
        form.setObjectName(QStringLiteral("servis"));
        form.connectPrinter(fixture.printer);
        // The answer has to be in place before the click, because the form asks for it while
        // handling the click.
        answerPayment(accepted, amount, type);
        LogCapture log;
        click(form, "completePayment");
        // A request sent after this one arrives after it: nothing came before it when it is the only one.
        click(form, "test");
        QTRY_COMPARE_WITH_TIMEOUT(fixture.printer->served(), calls + QStringList { "test()" }, 60000);
        // The warning belongs to accepted text that is not a number, such as "abc". A closed
        // dialog also sends nothing, but must not be logged as a mistake.
        const bool refused = accepted && calls.isEmpty();
        QCOMPARE(log.contains(QStringLiteral("Iznos placanja nije broj"), QtWarningMsg), refused);
    }

    void deleteAllItemsAsksFirst_data()
    {
        QTest::addColumn<bool>("confirmed");
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("Odustani") << false << QStringList { "test()" };
        QTest::newRow("Obriši sve artikle") << true << QStringList { "deleteAllItems()", "test()" };
    }
    void deleteAllItemsAsksFirst()
    {
        QFETCH(bool, confirmed);
        QFETCH(QStringList, calls);
        ThreadedPrinter fixture;
        fixture.printer->setObjectName(QStringLiteral("FP Blagajna 1"));
        FiscalPrinterForm form;
        form.connectPrinter(fixture.printer);
        ScriptedPrompt prompt;
        // For a yes-or-no question the text of the answer does not matter: giving one confirms,
        // cancelling declines.
        if (confirmed)
            prompt.answer(QString());
        else
            prompt.cancel();
        click(form, "deleteAllItems");
        // The second request marks the end. When it has arrived, a deletion sent before it would
        // have arrived too, so the declined row can show that none was sent.
        click(form, "test");
        QTRY_COMPARE_WITH_TIMEOUT(fixture.printer->served(), calls, 60000);
        QCOMPARE(prompt.asked(), 1);
        const Prompt::Question question = prompt.questions().first();
        QCOMPARE(question.kind, Prompt::Confirm);
        // The question is titled with the printer's object name, so the user can see which printer
        // is about to lose its articles.
        QCOMPARE(question.title, QStringLiteral("FP Blagajna 1"));
        QCOMPARE(question.label,
                 QStringLiteral("Da li zelite da želite da obrišete sve artikle?\n(Komanda se može "
                                "izvršiti samo nakon Dnevnog Izvještaja (Z)"));
        QCOMPARE(question.okText, QStringLiteral("Obriši sve artikle"));
        QCOMPARE(question.cancelText, QStringLiteral("Odustani"));
    }

    void unansweredDeleteSendsNothing()
    {
        FakeServicePrinter printer;
        FiscalPrinterForm form;
        form.connectPrinter(&printer);
        // No answer left: the question is cancelled, as a closed box is.
        ScriptedPrompt prompt;
        click(form, "deleteAllItems");
        QCOMPARE(prompt.asked(), 1);
        // Without a clear confirmation the articles must stay, and the direct connection means
        // that a request would already be listed here.
        QVERIFY(printer.served().isEmpty());
    }

    void printerStateFillsTheForm()
    {
        ThreadedPrinter fixture;
        FakeServicePrinter *printer = fixture.printer;
        // The setters run in the printer's thread and this call waits until they are done, so the
        // state is complete before the form connects. This kind of connection would deadlock with
        // a printer living in the calling thread.
        QMetaObject::invokeMethod(
            printer,
            [printer]() {
                // Naming the base class bypasses the fake's override, so the header is stored but
                // not recorded as a request. The list compared at the end can then hold just the
                // one sent by the button.
                printer->FiscalPrinter::setHeader(QStringLiteral("STARI HEADER"));
                printer->FiscalPrinter::setFooter(QStringLiteral("STARI FOOTER"));
            },
            Qt::BlockingQueuedConnection);
        printer->setLastError(QStringLiteral("Nema papira"));
        FiscalPrinterForm form;
        form.connectPrinter(printer);
        // Connecting copies the printer's present state into the form at once, so these checks
        // need no waiting.
        QCOMPARE(child<QLabel>(form, "lastError")->text(), QStringLiteral("Nema papira"));
        QCOMPARE(child<QPlainTextEdit>(form, "header")->toPlainText(), QStringLiteral("STARI HEADER"));
        QCOMPARE(child<QPlainTextEdit>(form, "footer")->toPlainText(), QStringLiteral("STARI FOOTER"));
        QVERIFY(child<QTableView>(form, "state")->model());
        QCOMPARE(child<QTableView>(form, "state")->model()->columnCount(), 2);
        // The table shows the printer's own model and not a copy, so rates read later appear
        // without further work in the form.
        QCOMPARE(child<QTableView>(form, "fpTax")->model(), printer->taxModel);

        // What the printer announces from its thread reaches the form.
        QMetaObject::invokeMethod(printer, [printer]() {
            // Only the signal is sent and the stored header stays as it was, so the text can reach
            // the form by way of the signal alone. It is emitted in the printer's thread and
            // delivered by this thread's event loop while the checks below wait.
            emit printer->headerChanged(QStringLiteral("Prodavnica Centar\nPodgorica"));
            emit printer->footerChanged(QStringLiteral("Hvala na posjeti"));
            printer->setLastError(QStringLiteral("Poklopac otvoren"));
        });
        QTRY_COMPARE_WITH_TIMEOUT(child<QPlainTextEdit>(form, "header")->toPlainText(),
                                  QStringLiteral("Prodavnica Centar\nPodgorica"), 60000);
        QTRY_COMPARE_WITH_TIMEOUT(child<QPlainTextEdit>(form, "footer")->toPlainText(),
                                  QStringLiteral("Hvala na posjeti"), 60000);
        QTRY_COMPARE_WITH_TIMEOUT(child<QLabel>(form, "lastError")->text(), QStringLiteral("Poklopac otvoren"), 60000);

        // "Sačuvaj" sends what the editor holds, the printer's header included.
        click(form, "writeHeader");
        QTRY_COMPARE_WITH_TIMEOUT(printer->served(), QStringList { "setHeader(Prodavnica Centar\nPodgorica)" }, 60000);
    }

    void printerByPathConnectsOnce()
    {
        auto *printer = new FakeServicePrinter;
        ObjectModel::instance()->registerObject(QStringLiteral("/fp-servis"), printer);
        auto *other = new QObject;
        // The path of this object can be found, but what it leads to is not a fiscal printer. Both
        // cases have to end in the same error, hence the count of 2 below.
        ObjectModel::instance()->registerObject(QStringLiteral("/fp-not-a-printer"), other);
        FiscalPrinterForm form;
        form.setObjectName(QStringLiteral("servis"));
        QSignalSpy changed(&form, &FiscalPrinterForm::printerChanged);

        LogCapture log;
        form.setPrinter(QStringLiteral("/fp-nowhere"));
        form.setPrinter(QStringLiteral("/fp-not-a-printer"));
        QCOMPARE(log.count(QStringLiteral("nije pronadjen fiskalni printer"), QtCriticalMsg), 2);
        QVERIFY(log.contains(QStringLiteral("/fp-nowhere")));
        QVERIFY(form.printer().isEmpty());
        QCOMPARE(changed.count(), 0);
        // A click while no printer is connected is lost and not kept for later: the list checked
        // after connecting holds one test() and not two.
        click(form, "test");

        form.setProperty("printer", QStringLiteral("/fp-servis"));
        // The same path again must change nothing. A second round of connections would make the
        // next click arrive twice.
        form.setPrinter(QStringLiteral("/fp-servis"));
        QCOMPARE(form.printer(), QStringLiteral("/fp-servis"));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).toString(), QStringLiteral("/fp-servis"));
        click(form, "test");
        QCOMPARE(printer->served(), QStringList { "test()" });

        // A later unknown path keeps the printer and the path.
        form.setPrinter(QStringLiteral("/fp-nowhere"));
        QCOMPARE(form.printer(), QStringLiteral("/fp-servis"));
        click(form, "drawer");
        QCOMPARE(printer->served(), QStringList({ "test()", "openDrawer()" }));
    }

    void anotherPrinterTakesTheFormOver()
    {
        FakeServicePrinter first;
        FakeServicePrinter second;
        FiscalPrinterForm form;
        form.connectPrinter(&first);
        form.connectPrinter(&second);
        click(form, "test");
        // The first printer still exists and announces a header after it was replaced. The empty
        // editor shows that its signals were disconnected, not only the form's requests to it.
        emit first.headerChanged(QStringLiteral("prvi"));
        QCOMPARE(first.served(), QStringList());
        QCOMPARE(second.served(), QStringList { "test()" });
        QVERIFY(child<QPlainTextEdit>(form, "header")->toPlainText().isEmpty());
        QCOMPARE(child<QTableView>(form, "fpTax")->model(), second.taxModel);
    }

    // Every button still makes its request, and no printer takes it: not one never given, nor one taken away,
    // nor one that went.
    void withoutAPrinterNothingIsSent_data()
    {
        QTest::addColumn<QString>("printer");
        QTest::newRow("never given") << "never given";
        QTest::newRow("taken away") << "taken away";
        QTest::newRow("gone") << "gone";
    }
    void withoutAPrinterNothingIsSent()
    {
        QFETCH(QString, printer);
        // Stands by in every row but is connected only in "taken away", so its empty list there
        // proves that passing nullptr ended the connection.
        FakeServicePrinter kept;
        kept.setObjectName(QStringLiteral("FP Blagajna 1"));
        FiscalPrinterForm form;
        form.setWindowTitle(QStringLiteral("Servis"));
        if (printer == QLatin1String("taken away")) {
            form.connectPrinter(&kept);
            form.connectPrinter(nullptr);
        } else if (printer == QLatin1String("gone")) {
            auto gone = std::make_unique<FakeServicePrinter>();
            gone->setObjectName(QStringLiteral("FP Blagajna 2"));
            form.connectPrinter(gone.get());
            // The printer is destroyed while still connected. The form must notice this and not
            // use the old pointer, for example to read a name for its question.
            gone.reset();
        }
        QStringList requests;
        std::vector<std::unique_ptr<QSignalSpy>> spies;
        const QMetaObject *meta = &FiscalPrinterForm::staticMetaObject;
        // Starting at methodOffset leaves out the signals inherited from Qt's classes. Collecting
        // the form's own signals this way brings a newly added request into the test by itself.
        // printerChanged is left out because it is news about the form and not a request.
        for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
            const QMetaMethod method = meta->method(i);
            if (method.methodType() == QMetaMethod::Signal && method.name() != "printerChanged") {
                requests.append(QString::fromLatin1(method.name()));
                // The spies are kept by pointer because a QSignalSpy cannot be copied. They are
                // added in step with requests, so the same index belongs to the same signal.
                spies.push_back(std::make_unique<QSignalSpy>(&form, method));
            }
        }
        ScriptedPrompt prompt;
        // One question is expected, from deleteAllItems, and it has to be confirmed for that
        // request to be made. The payment likewise needs an accepted amount.
        prompt.answer(QString());
        answerPayment(true, QStringLiteral("5"), 0);
        for (const char *button : { "test",        "drawer",      "closeReceipt", "cancelReceipt",  "completePayment",
                                    "Depozit",     "setDateTime", "xReport",      "deleteAllItems", "verifyAllItems",
                                    "duplicate",   "zReport",     "Otkazi",       "sumReport",      "detailReport",
                                    "selectImage", "readHeader",  "writeHeader",  "readFooter",     "writeFooter" })
            click(form, button);
        // Each request the buttons make once (the reports by period, not by closure number).
        QStringList made;
        for (size_t i = 0; i < spies.size(); ++i) {
            // Each signal that fired is listed with its count, so one emitted twice ends in "x2"
            // and fails the comparison.
            if (!spies[i]->isEmpty())
                made.append(requests.at(int(i)) + QLatin1Char('x') + QString::number(spies[i]->count()));
        }
        QStringList expected;
        for (const QString &request : qAsConst(requests)) {
            // The form starts in period mode, so the two reports by closure number are never asked
            // for. Any other request without a button in the list above would be reported as
            // absent.
            if (!request.endsWith(QLatin1String("ByNumber")))
                expected.append(request + QLatin1String("x1"));
        }
        QCOMPARE(made, expected);
        QVERIFY2(kept.served().isEmpty(), qPrintable(kept.served().join(QLatin1Char(','))));
        // The question names no printer.
        QCOMPARE(prompt.asked(), 1);
        // With no printer to name, the title falls back to the form's own window title. "FP
        // Blagajna 1" or "FP Blagajna 2" here would mean that the form still held a former
        // printer.
        QCOMPARE(prompt.questions().first().title, QStringLiteral("Servis"));
    }

    void createFormOpensAConnectedForm()
    {
        FakeServicePrinter printer;
        printer.setLastError(QStringLiteral("Greska 12"));
        // Makes sure that the form found after createForm is the new one and not a window left by
        // an earlier test.
        QVERIFY(!openForm());
        printer.createForm();
        FiscalPrinterForm *form = openForm();
        QVERIFY(form);
        // Without a parent nothing else would delete the window, so it has to delete itself when
        // closed.
        QVERIFY(!form->parentWidget());
        QVERIFY(form->testAttribute(Qt::WA_DeleteOnClose));
        QCOMPARE(child<QLabel>(*form, "lastError")->text(), QStringLiteral("Greska 12"));
        click(*form, "duplicate");
        // The request arrives, so createForm has connected the form to this printer as well as
        // shown its error.
        QCOMPARE(printer.served(), QStringList { "lastReceiptCopy()" });
        // The form is not closed here, so it does not delete itself, and it has to go before the
        // printer it is connected to.
        delete form;
    }
};

// Widgets need a full QApplication, which this macro creates; the guiless variant would not do
// here.
QTEST_MAIN(TestFiscalPrinterForm)
#include "tst_fiscalprinterform.moc"
