/*
 * Runs the sales overview form against a prepared database and reads its totals line, tables and
 * labels for a fiscal day, a shift and a period. A printer, where one is wanted, is filed in the
 * registry before the form is built, because the form looks for it while being constructed. The
 * reports travel from a button click to the printer and back to a message box, whose questions are
 * scripted before the click. The last test replaces the fake printer object with a real driver
 * talking over a pseudo-terminal.
 */
#include "backoffice.h"
#include "fakedatecs.h"
#include "fakefiscalprinter.h"
#include "fiscal/drivers/datecs.h"
#include "io/ports/serial/serialport.h"
#include "pseudoterminal.h"
#include "registry/objectmodel.h"
#include "screens/documentsearchform.h"
#include "screens/salesforshiftform.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSqlQueryModel>
#include <QSqlRelationalTableModel>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>

namespace {

// Store 1 on the open day: documents 11, 12 and 21.
const QString dayOpen = QStringLiteral("Broj izdatih racuna: 3, Ukupno po artiklima: 17.80, Ukupno placanja: 15.30");

// Fills the gap in an expected ticket line. At 38 characters "1.00" takes 4 and "*5.00 = 5.00"
// takes 12, which leaves 22 spaces between them.
QString spaces(int count)
{
    return QString(count, QLatin1Char(' '));
}

// The totals line is the quickest sign of which sales the form has loaded, so the tests read it
// after each change of day, shift or period.
QString sum(SalesForShiftForm *form)
{
    return child<QLabel>(form, "paymentSum")->text();
}

// Sorted as text, so a test does not depend on the order in which the database returns the rows.
// The values of two columns can't be paired by position afterwards.
QStringList column(QAbstractItemModel *model, int column)
{
    QStringList values;
    for (int row = 0; row < model->rowCount(); ++row)
        values.append(model->data(model->index(row, column)).toString());
    values.sort();
    return values;
}

// The lines the printer received for its non-fiscal text.
QStringList ticketLines(const FakeFiscalPrinter &printer)
{
    // Each line ends with a line break, so the split leaves an empty piece after the last one,
    // which is taken off. A last line without its break would be lost here.
    QStringList lines = printer.ticketText.split(QStringLiteral("\r\n"));
    lines.removeLast();
    return lines;
}

// A printer filed in the registry, in the test's thread or its own.
class Printer : public FakeFiscalPrinter
{
public:
    // Filing happens in the constructor, so a Printer has to exist before the form that should
    // find it. Two printers at once need different paths.
    explicit Printer(const QString &path) { ObjectModel::instance()->registerObject(path, this); }
    bool startThread()
    {
        // start() returns before the thread is ready. The work timer serves as the sign that it
        // is, and the wait gives false if it has not appeared within a minute.
        start();
        return QTest::qWaitFor([this]() { return workTimer != nullptr; }, 60000);
    }
};

} // namespace

// The sales of a fiscal day, a shift or a period, checked against each other and the fiscal printer.
class TestSalesForShiftForm : public QObject
{
    Q_OBJECT

private:
    BackOfficeFixture fixture;

private slots:
    // Qt calls this after each data row, also when the test has returned early or failed, so the
    // next row starts with a fresh database.
    void cleanup() { fixture.cleanup(); }

    // Opens on the open fiscal day of store 1: a fiscal sale in state 'ok' only, its start inside.
    void openDay_data() { TestDatabase::driverRows(); }
    void openDay()
    {
        if (!fixture.open())
            return;
        Printer printer(QStringLiteral("/fp"));
        // The form deletes itself when closed; the guarded pointer turns null then, which the end
        // of the test relies on.
        QPointer<SalesForShiftForm> form(new SalesForShiftForm(1));
        QCOMPARE(form->windowTitle(), QStringLiteral("Pregled prodaje za period"));
        QVERIFY(form->testAttribute(Qt::WA_DeleteOnClose));
        // The tab decides which range counts: 0 is the fiscal day, 1 the shift and 2 the period.
        // The other tests switch by these numbers.
        QCOMPARE(child<QTabWidget>(form, "tabWidget")->currentIndex(), 0);
        QCOMPARE(child<QTabWidget>(form, "tabWidget_2")->currentIndex(), 2);
        QVERIFY(child<QToolButton>(form, "shift")->isHidden());
        QVERIFY(!child<QToolButton>(form, "xReport")->isHidden());
        QCOMPARE(form->printer(), &printer);

        // The items add up to 14.00 + 3.50 + 0.30 = 17.80 and the payments to 10.30 + 5.00 =
        // 15.30. As they differ by 2.50, the line names both sums and turns red.
        QCOMPARE(sum(form), dayOpen);
        QCOMPARE(child<QLabel>(form, "paymentSum")->styleSheet(), QStringLiteral("QLabel {color : red; }"));
        QCOMPARE(child<QLabel>(form, "nFiscalCount")->text(), QStringLiteral("Nije fiskalizovano 1 racuna"));
        QCOMPARE(child<QLabel>(form, "nSyncCount")->text(), QStringLiteral("Nije sinhronizovano 1 racuna"));

        QStringList headers;
        for (int i = 0; i < form->itemsModel->columnCount(); ++i)
            headers.append(form->itemsModel->headerData(i, Qt::Horizontal).toString());
        QCOMPARE(headers, (QStringList { "Sifra", "Opis", "Racuna", "Cijena", "Popust", "Kolicina", "Ukupno" }));
        QCOMPARE(form->itemsModel->rowCount(), 3);
        QCOMPARE(column(form->itemsModel, 0), (QStringList { "A1", "B2", "C3" }));
        for (int row = 0; row < 2; ++row) {
            const QModelIndex code = form->itemsModel->index(row, 0);
            if (code.data().toString() != QLatin1String("A1"))
                continue;
            // Two documents at one price: one row.
            QCOMPARE(form->itemsModel->index(row, 2).data().toInt(), 2);
            // The discount is taken from the whole row, not from each piece: 3 pieces at 5.00 make
            // 15.00, less 1.00 gives 14.00.
            QCOMPARE(form->itemsModel->index(row, 4).data().toDouble(), 1.0);
            QCOMPARE(form->itemsModel->index(row, 5).data().toDouble(), 3.0);
            QCOMPARE(form->itemsModel->index(row, 6).data().toDouble(), 14.0);
        }
        QCOMPARE(column(form->paymentsModel, 0), (QStringList { "Gotovina", "Kartica" }));
        QCOMPARE(column(form->paymentsModel, 2).size(), 2);
        // Sums of doubles are compared in whole cents, so a rest such as 15.299999 still counts as
        // 15.30.
        QCOMPARE(qRound64(form->paymentTotal * 100), 1530);
        QCOMPARE(qRound64(form->itemTotal * 100), 1780);
        QCOMPARE(form->receiptCount, 3);

        // The embedded search lists the day's documents of every kind, without its filters.
        auto *search = child<DocumentSearchForm>(form, "documentSearchForm");
        QVERIFY(search->findChild<QToolButton *>(QStringLiteral("filter"))->isHidden());
        QCOMPARE(search->searchModel->rowCount(), 7);

        // The closed day: its end is outside.
        child<QComboBox>(form, "selectFiscal")->setCurrentIndex(1);
        QCOMPARE(sum(form), QStringLiteral("Broj izdatih racuna: 1, Ukupno: 5.00"));
        // Equal sums are shown as a single total in green.
        QCOMPARE(child<QLabel>(form, "paymentSum")->styleSheet(), QStringLiteral("QLabel {color : green; }"));
        QCOMPARE(child<QLabel>(form, "nFiscalCount")->text(), QString());
        QCOMPARE(child<QLabel>(form, "nSyncCount")->text(), QString());

        // Ending the embedded search has to end the form around it as well. That deletion is only
        // posted, and without the explicit delivery on the next line the form would still be there
        // at the check.
        delete search;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!form);
    }

    // Store 0 is every store; a shift with an end, and an open one; the shift list newest first.
    void storesAndShifts_data() { TestDatabase::driverRows(); }
    void storesAndShifts()
    {
        if (!fixture.open())
            return;
        auto *all = new SalesForShiftForm(0);
        // One receipt of 3.50 from outside store 1 comes on top of the open day: 17.80 becomes
        // 21.30 and 15.30 becomes 18.80.
        QCOMPARE(sum(all),
                 QStringLiteral("Broj izdatih racuna: 4, Ukupno po artiklima: 21.30, Ukupno placanja: 18.80"));
        QCOMPARE(child<QLabel>(all, "nSyncCount")->text(), QStringLiteral("Nije sinhronizovano 2 racuna"));

        auto *form = new SalesForShiftForm(1);
        QStringList headers;
        for (int i = 0; i < form->shiftModel->columnCount(); ++i)
            headers.append(form->shiftModel->headerData(i, Qt::Horizontal).toString());
        QCOMPARE(headers, (QStringList { "id", "username", "start", "end" }));
        auto *shifts = child<QComboBox>(form, "selectShift");
        // The newer shift, id 2, is the open one and stands first; the closed one is at index 1,
        // which the later tests select.
        QCOMPARE(shifts->itemText(0), QStringLiteral("2"));
        QCOMPARE(form->shiftModel->index(0, 1).data().toString(), QStringLiteral("marko"));
        // The shifts' times in the program's one form, as MariaDB's date-times and SQLite's texts alike.
        auto *popup = qobject_cast<QTableView *>(shifts->view());
        QVERIFY(popup);
        const QRegularExpression shown(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$"));
        for (int row = 0; row < form->shiftModel->rowCount(); ++row) {
            const QModelIndex start = form->shiftModel->index(row, 2);
            auto *delegate = qobject_cast<QStyledItemDelegate *>(popup->itemDelegateForColumn(2));
            QVERIFY(delegate);
            // Asks the delegate for the text, as the list would, because the model's own value has
            // a different type under each driver.
            const QString text = delegate->displayText(start.data(), QLocale());
            QVERIFY2(shown.match(text).hasMatch(), qPrintable(text));
        }

        // Switching the tab alone has to reload the tables; no button is pressed.
        child<QTabWidget>(form, "tabWidget")->setCurrentIndex(1);
        // The open shift reaches to today: the small sale of 03-12 only.
        QCOMPARE(sum(form), QStringLiteral("Broj izdatih racuna: 1, Ukupno: 0.30"));
        shifts->setCurrentIndex(1);
        QCOMPARE(sum(form), QStringLiteral("Broj izdatih racuna: 1, Ukupno: 5.00"));
        QCOMPARE(column(form->itemsModel, 1), QStringList { "Majica" });
    }

    // A period: per-payment sums that differ from the item sum only past the cents are equal; the start date
    // moves the end along and only then the tables follow.
    void period_data() { TestDatabase::driverRows(); }
    void period()
    {
        if (!fixture.open())
            return;
        auto *form = new SalesForShiftForm(1);
        auto *start = child<QDateTimeEdit>(form, "dtStart");
        auto *end = child<QDateTimeEdit>(form, "dtEnd");
        // The period starts out as one whole day, from today's midnight up to the next.
        QCOMPARE(start->dateTime(), QDateTime(QDate::currentDate(), QTime(0, 0)));
        QCOMPARE(end->dateTime(), QDateTime(QDate::currentDate().addDays(1), QTime(0, 0)));
        child<QTabWidget>(form, "tabWidget")->setCurrentIndex(2);
        QCOMPARE(sum(form), QStringLiteral("Broj izdatih racuna: 0, Ukupno: 0.00"));

        start->setDate(QDate(2026, 3, 12));
        // A start that is not the day before the end pulls the end to the day after it, here from
        // the current date to 13 March.
        QCOMPARE(end->date(), QDate(2026, 3, 13));
        QCOMPARE(sum(form), QStringLiteral("Broj izdatih racuna: 1, Ukupno: 0.30"));
        QCOMPARE(child<QLabel>(form, "paymentSum")->styleSheet(), QStringLiteral("QLabel {color : green; }"));

        // The open day without the 0.30 sale of 12 March: 17.80 becomes 17.50 for the items and
        // 15.30 becomes 15.00 for the payments.
        const QString twoDays
            = QStringLiteral("Broj izdatih racuna: 2, Ukupno po artiklima: 17.50, Ukupno placanja: 15.00");
        start->setDate(QDate(2026, 3, 10));
        // The end also moves backwards: with the start on the 10th, an end on the 13th would span
        // three days, so it becomes the 11th.
        QCOMPARE(end->date(), QDate(2026, 3, 11));
        QCOMPARE(sum(form), twoDays);
        // The end of the period is outside: document 21 of 03-12 10:00 is not yet in.
        end->setDate(QDate(2026, 3, 12));
        QCOMPARE(sum(form), twoDays);
        // The day before the end: the end stays and nothing is refreshed until asked.
        start->setDate(QDate(2026, 3, 11));
        // The 11th is already the day before the 12th, so the end has no reason to change, and it
        // is the change of the end that reloads the tables. The figures of the earlier range stay
        // until the button is clicked.
        QCOMPARE(end->date(), QDate(2026, 3, 12));
        QCOMPARE(sum(form), twoDays);
        child<QToolButton>(form, "filter")->click();
        QCOMPARE(sum(form), QStringLiteral("Broj izdatih racuna: 0, Ukupno: 0.00"));
    }

    // A failing statement: the warnings are logged, the tables are empty, the totals line keeps its figures.
    void failingStatements_data() { TestDatabase::driverRows(); }
    void failingStatements()
    {
        if (!fixture.open())
            return;
        auto *form = new SalesForShiftForm(1);
        QCOMPARE(sum(form), dayOpen);
        // Renaming the table breaks the payment statement while the item statement can still run,
        // so the test can tell whether one failure drags the other along.
        QVERIFY(TestDatabase::exec(QStringLiteral("ALTER TABLE payment RENAME TO payment_gone")));
        LogCapture log;
        child<QToolButton>(form, "filter")->click();
        QVERIFY(log.contains(QStringLiteral("Greska pretrage placanja za period"), QtWarningMsg));
        QVERIFY(!log.contains(QStringLiteral("Greska pretrage prodatih artikala")));
        QCOMPARE(form->paymentsModel->rowCount(), 0);
        QCOMPARE(form->itemsModel->rowCount(), 3);
        // The old figures stay in the totals line although the payment table is now empty, so the
        // line no longer describes what the tables show.
        QCOMPARE(sum(form), dayOpen);
        QCOMPARE(child<QLabel>(form, "nFiscalCount")->text(), QString());
        QCOMPARE(child<QLabel>(form, "nSyncCount")->text(), QString());
    }

    // Without exactly one fiscal printer the form never prints.
    void printerCount_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<int>("printers");
        QTest::newRow("none") << "QSQLITE" << 0;
        QTest::newRow("two") << "QSQLITE" << 2;
    }
    void printerCount()
    {
        QFETCH(int, printers);
        if (!fixture.open())
            return;
        // Held by pointer because a QObject can be neither copied nor moved, which a growing
        // vector would otherwise need. The registered addresses stay valid as well.
        std::vector<std::unique_ptr<Printer>> made;
        for (int i = 0; i < printers; ++i)
            made.push_back(std::make_unique<Printer>(QStringLiteral("/fp%1").arg(i)));
        // The capture has to start before the form is built, since the warning comes from its
        // constructor.
        LogCapture log;
        auto *form = new SalesForShiftForm(1);
        QVERIFY(log.contains(QStringLiteral("Nije pronadjen fiskalni stampac, stampa nije moguca"), QtWarningMsg));
        for (const char *name : { "fReport", "xReport", "zReport" })
            QVERIFY(child<QToolButton>(form, name)->isHidden());
        // With two printers the form takes neither, rather than the first it finds.
        QVERIFY(!form->printer());
    }

    // The application's overview as a non-fiscal text: its layout at 38 characters and on a narrow printer.
    void overview_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<int>("width");
        QTest::addColumn<QStringList>("lines");
        const QString rule(38, QLatin1Char('-'));
        const QString narrow(10, QLatin1Char('-'));
        for (const auto &driver : TestDatabase::drivers()) {
            // At 38 characters the quantity and the payment name stand at the left edge and the
            // amounts at the right. "Kartica: " with 9, 25 spaces and "5.00" with 4 fill the width
            // exactly.
            QTest::newRow(driver.first + "38")
                << driver.second << 38
                << QStringList { "Pregled prodaje",
                                 "Od 2026-03-10 08:00:00",
                                 "Do 2026-03-10 10:00:00",
                                 rule,
                                 "Majica",
                                 QStringLiteral("1.00") + spaces(22) + QStringLiteral("*5.00 = 5.00"),
                                 "",
                                 rule,
                                 QStringLiteral("Kartica: ") + spaces(25) + QStringLiteral("5.00") };
            QTest::newRow(driver.first + "narrow") << driver.second << 10 << QStringList { "Pregled prodaje",
                                                                                           "Od 2026-03-10 08:00:00",
                                                                                           "Do 2026-03-10 10:00:00",
                                                                                           narrow,
                                                                                           "Majica",
                                                                                           "1.00*5.00 = 5.00",
                                                                                           "",
                                                                                           narrow,
                                                                                           "Kartica: 5.00" };
        }
    }
    void overview()
    {
        QFETCH(int, width);
        QFETCH(QStringList, lines);
        if (!fixture.open())
            return;
        Printer printer(QStringLiteral("/fp"));
        // The width has to be set before the click, as the layout of the text depends on it.
        printer.setTextSize(width);
        auto *form = new SalesForShiftForm(1);
        child<QTabWidget>(form, "tabWidget")->setCurrentIndex(1);
        // Picks the closed shift, which has an end of its own for the header and a single sale of
        // 5.00.
        child<QComboBox>(form, "selectShift")->setCurrentIndex(1);
        child<QToolButton>(form, "fReport")->click();
        // Lets the posted calls run before the received text is read.
        QCoreApplication::processEvents();
        QCOMPARE(ticketLines(printer), lines);
        // The tables still show the shift.
        QCOMPARE(form->itemsModel->rowCount(), 1);
    }

    // An open shift ends its header now; discounts print in brackets, several items and payments.
    void overviewOpenDay_data() { TestDatabase::driverRows(); }
    void overviewOpenDay()
    {
        if (!fixture.open())
            return;
        // The open day has no end, so the header takes the clock's time; a fixed clock makes that
        // line predictable.
        Clock::setNow(QDateTime(QDate(2026, 3, 10), QTime(18, 30)));
        Printer printer(QStringLiteral("/fp"));
        printer.setTextSize(38);
        auto *form = new SalesForShiftForm(1);
        child<QToolButton>(form, "fReport")->click();
        QCoreApplication::processEvents();
        const QStringList lines = ticketLines(printer);
        QCOMPARE(lines.mid(0, 3),
                 (QStringList { "Pregled prodaje", "Od 2026-03-10 07:00:00", "Do 2026-03-10 18:30:00" }));
        // The discount lengthens the right part to 20 characters, so with 4 for the quantity the
        // gap is 14 instead of 22.
        QVERIFY(lines.contains(QStringLiteral("3.00") + spaces(14) + QStringLiteral("*5.00[-1.00] = 14.00")));
        QVERIFY(lines.contains(QStringLiteral("1.00") + spaces(22) + QStringLiteral("*3.50 = 3.50")));
        // This is the sale of 12 March, later than the clock's time. It is listed all the same, so
        // the time in the header does not limit the sales of an open day.
        QVERIFY(lines.contains(QStringLiteral("1.00") + spaces(22) + QStringLiteral("*0.30 = 0.30")));
        QVERIFY(lines.contains(QStringLiteral("Gotovina: ") + spaces(23) + QStringLiteral("10.30")));
        QVERIFY(lines.contains(QStringLiteral("Kartica: ") + spaces(25) + QStringLiteral("5.00")));
        // Three lines per item between the rules, then one per payment and no total.
        QCOMPARE(lines.size(), 3 + 1 + 9 + 1 + 2);
        QCOMPARE(lines.at(3), QString(38, QLatin1Char('-')));
        QCOMPARE(lines.at(13), QString(38, QLatin1Char('-')));
        QCOMPARE(lines.last(), QStringLiteral("Kartica: ") + spaces(25) + QStringLiteral("5.00"));
    }

    // X and Z run through the printer's own thread; the answers come back to the form and end in a box.
    void reports_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<bool>("z");
        QTest::addColumn<double>("total");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("blinking");
        // The printer's 20.00 less the program's 15.30 gives the 4.70 in brackets. X and Z use the
        // same text.
        const QString mismatch
            = QStringLiteral("Promet na fiskalnom stampacu 20.00\nse ne poklapa sa prometom u aplikaciji 15.30\n"
                             "(razlika je 4.70)\nProvjerite da li su svi dokumenti fiskalizovani\n"
                             "(Pretraga dokumenata/žurnal sa fiskalnog)");
        for (const auto &driver : TestDatabase::drivers()) {
            // 15.304 is 15.30 once rounded to cents, so the report has to count as a match.
            QTest::newRow(driver.first + "X match past the cents")
                << driver.second << false << 15.304
                << QStringLiteral("X Izvjestaj se poklapa sa pregledom prodaje: 15.30") << false;
            QTest::newRow(driver.first + "X mismatch") << driver.second << false << 20.0 << mismatch << true;
            QTest::newRow(driver.first + "Z match")
                << driver.second << true << 15.3 << QStringLiteral("Z Izvjestaj zavrsen: 17 15.30") << false;
            // A Z mismatch shows the same warning but leaves the X report's icon alone, hence no
            // blinking.
            QTest::newRow(driver.first + "Z mismatch") << driver.second << true << 20.0 << mismatch << false;
        }
    }
    void reports()
    {
        QFETCH(bool, z);
        QFETCH(double, total);
        QFETCH(QString, message);
        QFETCH(bool, blinking);
        if (!fixture.open())
            return;
        Printer printer(QStringLiteral("/fp"));
        // The totals are set while the printer's thread is not yet running, so no other thread can
        // be reading them.
        printer.xTotal = total;
        printer.zTotal = total;
        printer.zNumber = 17;
        QVERIFY(printer.startThread());
        auto *form = new SalesForShiftForm(1);
        // Another day and another tab: the report goes back to the open day first.
        child<QComboBox>(form, "selectFiscal")->setCurrentIndex(1);
        child<QTabWidget>(form, "tabWidget")->setCurrentIndex(2);
        QSignalSpy icon(&form->xReportIcon, &ActiveIcon::iconChanged);
        // The answers have to be ready before the click, because the first question is asked on
        // the way to the printer. Z gets an empty text and X a choice.
        ScriptedPrompt prompt;
        if (z)
            prompt.answer(QString());
        else
            prompt.choose(2);
        LogCapture log;
        child<QToolButton>(form, z ? "zReport" : "xReport")->click();
        QCOMPARE(child<QTabWidget>(form, "tabWidget")->currentIndex(), 0);
        QCOMPARE(sum(form), dayOpen);
        // The first prompt is the question before the report, the second the box with the result.
        // The result comes from the printer's thread, so the test has to wait for it.
        QTRY_COMPARE_WITH_TIMEOUT(prompt.asked(), 2, 60000);
        QVERIFY(prompt.threads().at(0) == QThread::currentThread());
        const Prompt::Question box = prompt.questions().at(1);
        QCOMPARE(box.kind, Prompt::Message);
        QCOMPARE(box.title, QString());
        QCOMPARE(box.label, message);
        // A mismatch text starts with "Promet" and is logged as a warning, a match as information.
        QVERIFY(log.contains(message, message.startsWith(QLatin1String("Promet")) ? QtWarningMsg : QtInfoMsg));
        QVERIFY(printer.calls.contains(z ? QStringLiteral("zReport()") : QStringLiteral("xReport()")));
        if (z) {
            QCoreApplication::processEvents();
            QCOMPARE(icon.count(), 0);
        } else if (blinking) {
            // The error symbol hops between the corners.
            QTRY_VERIFY_WITH_TIMEOUT(icon.count() >= 3, 60000);
        } else {
            // A match sets the icon once and leaves it still.
            QCOMPARE(icon.count(), 1);
        }
        // The printer outlives the form, so the deleted form must not react to the next report.
        delete form;
        printer.calls.clear();
        // A second form gets the answer once, and the first is gone.
        auto *second = new SalesForShiftForm(1);
        Q_UNUSED(second)
        ScriptedPrompt again;
        again.choose(2);
        // The call is queued to run in the printer's own thread; a direct call would run it in the
        // test's.
        QMetaObject::invokeMethod(&printer, "xReportUser", Qt::QueuedConnection);
        QTRY_COMPARE_WITH_TIMEOUT(again.asked(), 2, 60000);
        // Leaves time for a surplus answer to arrive. A box shown twice would raise the count
        // above 2.
        QTest::qWait(50);
        QCOMPARE(again.asked(), 2);
    }

    // The day's sales printed on the fake Datecs printer: its X report agrees with the program's total and says
    // so, and its Z report closes the fiscal day with the total and the number the printer sent.
    void reportsOnTheFakeDatecs_data() { TestDatabase::driverRows(); }
    void reportsOnTheFakeDatecs()
    {
        if (!fixture.open())
            return;
        PseudoTerminal pty;
        QVERIFY(pty.isValid());
        // Both ends of the line have to use the same speed: the fake printer reads and writes the
        // master side, the port opens the other one.
        FakeDatecsLine line(pty.master(), 115200);
        line.start();
        SerialPort port;
        port.setAddress(pty.otherEnd());
        port.setBaudRate(115200);
        port.start();
        FP700 printer;
        // These two connections are the whole path between driver and port: bytes received go to
        // the driver, bytes to send go to the port.
        connect(&port, &SerialPort::received, &printer, &Datecs::read);
        connect(&printer, &Datecs::sent, &port, &SerialPort::write);
        ObjectModel::instance()->registerObject(QStringLiteral("/fp"), &printer);
        printer.start();
        // The driver's thread has to be up before the receipt is handed over.
        QVERIFY(QTest::qWaitFor([&printer]() { return printer.workTimer != nullptr; }, 60000));
        FPReceipt receipt;
        receipt.id = 11;
        receipt.user.id = 1;
        FPSale sold;
        sold.item = 17;
        sold.quantity = 1;
        // A single sale of 15.30 stands in for the day's three receipts; the comparison needs just
        // the same total as the program's payments.
        sold.price = 15.30;
        sold.name = QStringLiteral("Dan");
        receipt.sales = { sold };
        FPPayment cash;
        cash.received = 15.30;
        receipt.payments = { cash };
        // The spy is set up before printing so that an early completion is not missed. The receipt
        // is passed by address and stays in scope until the end.
        QSignalSpy printed(&receipt, &FPReceipt::completed);
        printer.printReceipt(&receipt);
        QTRY_COMPARE_WITH_TIMEOUT(printed.count(), 1, 60000);
        // Its number needs no storing here: nothing is left in the printer's record.
        printer.acknowledgeOutcome(11);
        auto *form = new SalesForShiftForm(1);
        ScriptedPrompt prompt;
        // Four prompts in order: the choice for X, the X result box, the question for Z and the Z
        // result box. The later counts of 2 and 4 follow from this.
        prompt.choose(2).answer(QString()).answer(QString()).answer(QString());
        child<QToolButton>(form, "xReport")->click();
        QTRY_COMPARE_WITH_TIMEOUT(prompt.asked(), 2, 60000);
        QCOMPARE(prompt.questions().at(1).label, QStringLiteral("X Izvjestaj se poklapa sa pregledom prodaje: 15.30"));
        child<QToolButton>(form, "zReport")->click();
        QTRY_COMPARE_WITH_TIMEOUT(prompt.asked(), 4, 60000);
        QCOMPARE(prompt.questions().at(3).label, QStringLiteral("Z Izvjestaj zavrsen: 1 15.30"));
        // The closure is polled for, since its record need not be in the database at the moment
        // the box appears.
        QTRY_COMPARE_WITH_TIMEOUT(
            TestDatabase::value(QStringLiteral("SELECT COUNT(*) FROM fiscal_closure WHERE closure = 1")).toInt(), 1,
            60000);
        QCOMPARE(TestDatabase::value(QStringLiteral("SELECT total FROM fiscal_closure WHERE closure = 1")).toDouble(),
                 15.30);
        // The form goes first, while its printer is still running; then the driver's thread stops,
        // and the fake line it talks to comes last.
        delete form;
        QVERIFY(printer.stop());
        line.stop();
    }
};

QTEST_MAIN(TestSalesForShiftForm)
#include "tst_salesforshiftform.moc"
