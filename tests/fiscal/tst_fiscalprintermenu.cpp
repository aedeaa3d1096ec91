/*
 * These tests drive a FiscalPrinterMenu in the GUI thread against a fake printer that lives in a
 * thread of its own and is found by its path in ObjectModel. A test sets the path, triggers an
 * entry by its visible text and then polls what the printer recorded, because the calls cross
 * threads and arrive later. Questions to the user are answered by ScriptedPrompt, and error
 * messages are read through LogCapture. The service forms open as top-level windows, so they are
 * looked up through QApplication and deleted after each test.
 */
#include "catalogue/taxmodel.h"
#include "core/serviceowner.h"
#include "fakeserviceprinter.h"
#include "fiscal/fiscalprinterform.h"
#include "fiscal/fiscalprinterklenform.h"
#include "fiscal/fiscalprintermenu.h"
#include "gui/activeicon.h"
#include "logcapture.h"
#include "registry/objectmodel.h"
#include "scriptedprompt.h"

#include <QAction>
#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QToolBar>

#include <memory>

namespace {

// A fake printer living in a thread of its own, registered at a path, as a configured printer is.
struct ThreadedPrinter
{
    // The order matters: the name and the registration are done while the printer still belongs to
    // the calling thread, and moveToThread() may only be called from the thread an object lives
    // in. After the move the printer is reached through its event loop, which runs once the thread
    // has started.
    explicit ThreadedPrinter(const QString &path)
        : printer(new FakeServicePrinter)
    {
        printer->setObjectName(QStringLiteral("FP Kasa 2"));
        ObjectModel::instance()->registerObject(path, printer);
        printer->moveToThread(&thread);
        thread.start();
    }
    ~ThreadedPrinter()
    {
        // Asks for the deletion in the printer's own thread, because an object must not be deleted
        // from outside while it may be handling an event there.
        QMetaObject::invokeMethod(printer, &QObject::deleteLater);
        thread.quit();
        // Destroying a QThread that still runs aborts the program, so the destructor blocks here,
        // for at most ten seconds.
        thread.wait(10000);
    }
    QThread thread;
    FakeServicePrinter *printer;
};

// Compares the whole text, including the ampersand of the shortcut. Gives null when no entry
// matches, and callers use the result unchecked, so the text they pass must be exact.
QAction *entry(QMenu &menu, const QString &text)
{
    for (QAction *action : menu.actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

// Counts visible windows only, so a form that exists but was never shown, or was closed and
// hidden, does not appear in the result.
template<typename T> QList<T *> openWindows()
{
    QList<T *> found;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *one = qobject_cast<T *>(widget); one && one->isVisible())
            found.append(one);
    }
    return found;
}

// openWindows() returns a list of its own, so deleting the windows does not disturb the loop.
template<typename T> void closeWindows()
{
    for (T *one : openWindows<T>())
        delete one;
}

// The keys of the icons a tool bar entry showed, in order, each change once.
class IconTrace : public QObject
{
public:
    explicit IconTrace(QAction *action)
    {
        // QAction::changed also fires for text, tip or enabled state, so a key equal to the last
        // one is dropped. Icons A, A, B, A leave the three keys A, B, A.
        connect(action, &QAction::changed, this, [this, action]() {
            const qint64 key = action->icon().cacheKey();
            if (keys.isEmpty() || keys.last() != key)
                keys.append(key);
        });
    }
    // Filled from the signal only: the icon the action had when the trace began is not in the list
    // until it comes back.
    QList<qint64> keys;
};

} // namespace

// The printer menu: its entries, the confirmed Z report, the service forms and the tool bar's status icon.
class TestFiscalPrinterMenu : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { ServiceOwner::install(TaxModel::one, new TaxModel(), ServiceOwner::Table); }
    // QtTest runs this after a failed test too, so a form left open by one test cannot spoil the
    // window counts of the next.
    void cleanup()
    {
        closeWindows<FiscalPrinterForm>();
        closeWindows<FiscalPrinterKlenForm>();
    }

    void startsEmptyAndFollowsItsName()
    {
        FiscalPrinterMenu menu;
        QVERIFY(menu.actions().isEmpty());
        QVERIFY(menu.printer().isEmpty());
        menu.setObjectName(QStringLiteral("Fiskalni štampac"));
        QCOMPARE(menu.windowTitle(), QStringLiteral("Fiskalni štampac"));
        // The second name shows that the title follows later changes and not just the first one.
        menu.setObjectName(QStringLiteral("FP 2"));
        QCOMPARE(menu.windowTitle(), QStringLiteral("FP 2"));
    }

    void printerGivesTheSixEntries()
    {
        // Declared before the menu, so the menu is destroyed first and does not outlive its
        // printer.
        ThreadedPrinter fixture(QStringLiteral("/fp-menu-entries"));
        FiscalPrinterMenu menu;
        QSignalSpy changed(&menu, &FiscalPrinterMenu::printerChanged);
        // The path is set twice, by property and by setter. One printerChanged shows that the
        // property reaches the setter's logic and that an equal path is not announced again.
        menu.setProperty("printer", QStringLiteral("/fp-menu-entries"));
        menu.setPrinter(QStringLiteral("/fp-menu-entries"));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(menu.printer(), QStringLiteral("/fp-menu-entries"));

        QStringList texts;
        QStringList tips;
        // Separators become "-" in the texts and are left out of the tips, so nine actions give
        // nine texts but six tips. Each real entry must also carry an icon.
        for (QAction *action : menu.actions()) {
            texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
            if (!action->isSeparator()) {
                tips << action->statusTip();
                QVERIFY2(!action->icon().isNull(), qPrintable(action->text()));
            }
        }
        QCOMPARE(texts,
                 QStringList({ "Presjek stanja (&X)", "Dnevni izvještaj (&Z)", "-", "&Duplikat poslednjeg računa", "-",
                               "&Fioka za novac", "-", "&Status", "&KLEN" }));
        QCOMPARE(tips,
                 QStringList({ "Presjek stanja (X)", "Dnevni izvještaj (Z)", "Dnevni fiskalni izvjestaj (Z)",
                               "Otvori fioku za novac", "Status fiskalnog štampača", "Elektronski zurnal" }));
    }

    // Two different refusals: nothing registered at the path is a critical message naming the
    // path, and an object that is no fiscal printer is a warning naming the object. Neither may
    // change the stored path or emit printerChanged.
    void wrongPathsLeaveTheMenuEmpty()
    {
        auto *other = new QObject;
        other->setObjectName(QStringLiteral("vaga"));
        ObjectModel::instance()->registerObject(QStringLiteral("/fp-menu-scale"), other);
        FiscalPrinterMenu menu;
        menu.setObjectName(QStringLiteral("Fiskalni štampac"));
        QSignalSpy changed(&menu, &FiscalPrinterMenu::printerChanged);
        LogCapture log;
        menu.setPrinter(QStringLiteral("/fp-menu-nowhere"));
        QVERIFY(log.contains(QStringLiteral("Nije pronadjen uredjaj"), QtCriticalMsg));
        QVERIFY(log.contains(QStringLiteral("/fp-menu-nowhere"), QtCriticalMsg));
        menu.setPrinter(QStringLiteral("/fp-menu-scale"));
        QVERIFY(log.contains(QStringLiteral("NIJE FISKALNI STAMPAC"), QtWarningMsg));
        QVERIFY(log.contains(QStringLiteral("vaga"), QtWarningMsg));
        QVERIFY(menu.actions().isEmpty());
        QVERIFY(menu.printer().isEmpty());
        QCOMPARE(changed.count(), 0);
    }

    // The Z report is absent here because it asks first; it has a test of its own below.
    void entriesReachThePrinterThread_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("call");
        QTest::newRow("X report, no question") << "Presjek stanja (&X)"
                                               << "xReport()";
        QTest::newRow("receipt copy") << "&Duplikat poslednjeg računa"
                                      << "lastReceiptCopy()";
        QTest::newRow("cash drawer") << "&Fioka za novac"
                                     << "openDrawer()";
    }
    void entriesReachThePrinterThread()
    {
        QFETCH(QString, text);
        QFETCH(QString, call);
        ThreadedPrinter fixture(QStringLiteral("/fp-menu-direct"));
        FiscalPrinterMenu menu;
        menu.setPrinter(QStringLiteral("/fp-menu-direct"));
        ScriptedPrompt prompt;
        entry(menu, text)->trigger();
        // The call is queued to the printer's thread, so the list is still empty just after
        // trigger(). The macro returns as soon as the lists match; a minute is only the upper
        // bound.
        QTRY_COMPARE_WITH_TIMEOUT(fixture.printer->served(), QStringList { call }, 60000);
        // The right call in the wrong thread would still fill the list, so the thread is checked
        // separately.
        QVERIFY(fixture.printer->servedIn(&fixture.thread));
        QCOMPARE(prompt.asked(), 0);
    }

    void onlyTheConfirmingAnswerRunsTheZReport_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("Z Izvjestaj") << "confirm" << QStringList({ "zReport()", "xReport()" });
        QTest::newRow("Odustani") << "cancel" << QStringList { "xReport()" };
        QTest::newRow("closed or timed out") << "none" << QStringList { "xReport()" };
    }
    // A call that must not happen cannot be waited for, so the X report serves as an end marker.
    // After "cancel" the list equals { "xReport()" } only if no zReport() was queued before it.
    void onlyTheConfirmingAnswerRunsTheZReport()
    {
        QFETCH(QString, answer);
        QFETCH(QStringList, calls);
        ThreadedPrinter fixture(QStringLiteral("/fp-menu-z"));
        FiscalPrinterMenu menu;
        menu.setPrinter(QStringLiteral("/fp-menu-z"));
        ScriptedPrompt prompt;
        // With "none" neither branch runs, which leaves the prompt without a scripted answer.
        if (answer == QLatin1String("confirm"))
            prompt.answer(QString());
        else if (answer == QLatin1String("cancel"))
            prompt.cancel();
        entry(menu, QStringLiteral("Dnevni izvještaj (&Z)"))->trigger();
        QCOMPARE(prompt.asked(), 1);
        const Prompt::Question question = prompt.questions().first();
        QCOMPARE(question.kind, Prompt::Confirm);
        // The title is the object name given in ThreadedPrinter, so the user sees which printer's
        // day is about to be closed.
        QCOMPARE(question.title, QStringLiteral("FP Kasa 2"));
        QCOMPARE(question.label, QStringLiteral("Da li zelite da zakljucite fiskalni dan?"));
        QCOMPARE(question.okText, QStringLiteral("Z Izvjestaj"));
        QCOMPARE(question.cancelText, QStringLiteral("Odustani"));
        // What follows in the same queue arrives after whatever the answer sent.
        entry(menu, QStringLiteral("Presjek stanja (&X)"))->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(fixture.printer->served(), calls, 60000);
        QVERIFY(fixture.printer->servedIn(&fixture.thread));
    }

    // The slot is called directly, as a menu without a printer has no entry to trigger. The prompt
    // is ready to confirm, so zero questions show that the printer is checked before anything is
    // asked.
    void zReportWithoutAPrinterAsksNothing()
    {
        FiscalPrinterMenu menu;
        menu.setObjectName(QStringLiteral("Fiskalni štampac"));
        ScriptedPrompt prompt;
        prompt.answer(QString());
        LogCapture log;
        menu.zReportShowDialog();
        QVERIFY(log.contains(QStringLiteral("nije dodijeljen fiskalni stampac"), QtCriticalMsg));
        QCOMPARE(prompt.asked(), 0);
    }

    void formsOpenOnThePrinter()
    {
        ThreadedPrinter fixture(QStringLiteral("/fp-menu-forms"));
        FiscalPrinterMenu menu;
        menu.setPrinter(QStringLiteral("/fp-menu-forms"));
        entry(menu, QStringLiteral("&Status"))->trigger();
        QList<FiscalPrinterForm *> forms = openWindows<FiscalPrinterForm>();
        QCOMPARE(forms.size(), 1);
        QCOMPARE(forms.first()->printer(), QStringLiteral("/fp-menu-forms"));
        // No parent makes the form a window of its own, which is also how openWindows() and
        // cleanup() find it.
        QVERIFY(!forms.first()->parentWidget());
        // A second request opens a second form instead of raising the first.
        menu.showInfoForm();
        QCOMPARE(openWindows<FiscalPrinterForm>().size(), 2);

        entry(menu, QStringLiteral("&KLEN"))->trigger();
        const QList<FiscalPrinterKlenForm *> journals = openWindows<FiscalPrinterKlenForm>();
        QCOMPARE(journals.size(), 1);
        QCOMPARE(journals.first()->printer(), QStringLiteral("/fp-menu-forms"));
    }

    void toolBarHoldsTheStatusEntry()
    {
        FiscalPrinterMenu menu;
        menu.setObjectName(QStringLiteral("Fiskalni štampac"));
        // The test owns the bar, and since it is declared after the menu it is deleted first.
        // Asking again must give the same bar, not a second one.
        std::unique_ptr<QToolBar> bar(menu.getToolBar());
        QCOMPARE(menu.getToolBar(), bar.get());
        QCOMPARE(bar->windowTitle(), QStringLiteral("Fiskalni štampac"));
        QCOMPARE(bar->toolTip(), QStringLiteral("Fiskalni štampac"));
        QCOMPARE(bar->actions().size(), 1);
        QAction *status = bar->actions().first();
        QCOMPARE(status->text(), QStringLiteral("Fiscal Printer Status"));
        QCOMPARE(status->statusTip(), QStringLiteral("Status fiskalnog štampača"));
        QVERIFY(!status->icon().isNull());
        // Without a printer it still opens a service form, one without a printer.
        status->trigger();
        const QList<FiscalPrinterForm *> forms = openWindows<FiscalPrinterForm>();
        QCOMPARE(forms.size(), 1);
        QVERIFY(forms.first()->printer().isEmpty());
    }

    void toolBarIconFollowsThePrinter()
    {
        ThreadedPrinter fixture(QStringLiteral("/fp-menu-icon"));
        FiscalPrinterMenu menu;
        menu.setPrinter(QStringLiteral("/fp-menu-icon"));
        std::unique_ptr<QToolBar> bar(menu.getToolBar());
        QAction *status = bar->actions().first();
        // Taken before any signal, as the picture without an overlay to compare with.
        const qint64 base = status->icon().cacheKey();
        IconTrace trace(status);
        FakeServicePrinter *printer = fixture.printer;

        // Emitted from the printer's thread, as a driver would do it, so the menu receives the
        // signal across threads.
        QMetaObject::invokeMethod(printer, [printer]() { emit printer->working(); });
        // Blinking: the clock overlay hops between two pictures on the shared beat.
        QTRY_VERIFY_WITH_TIMEOUT(trace.keys.size() >= 4, 60000);
        // A copy, because the trace keeps growing while the icon blinks. The first four keys must
        // read A, B, A, B, with neither equal to the plain icon.
        const QList<qint64> blinking = trace.keys;
        QVERIFY(!blinking.contains(base));
        QCOMPARE(blinking.at(2), blinking.at(0));
        QCOMPARE(blinking.at(3), blinking.at(1));
        QVERIFY(blinking.at(0) != blinking.at(1));

        QMetaObject::invokeMethod(printer, [printer]() { emit printer->ready(); });
        // A last blinking picture may still be recorded after ready(), so the wait ends at the
        // first key outside the blinking pair.
        QTRY_VERIFY_WITH_TIMEOUT(!blinking.contains(trace.keys.last()), 60000);
        const int steady = trace.keys.size();
        const qint64 success = trace.keys.last();
        // Three beats and more: the success overlay stays.
        QTest::qWait(1200);
        QCOMPARE(trace.keys.size(), steady);
        QCOMPARE(status->icon().cacheKey(), success);

        QMetaObject::invokeMethod(printer, [printer]() { emit printer->error(); });
        // Three more changes are required, since a single one would also fit an overlay that
        // merely appears and stays.
        QTRY_VERIFY_WITH_TIMEOUT(trace.keys.size() >= steady + 3, 60000);
        QVERIFY(!blinking.contains(trace.keys.last()));
        QVERIFY(trace.keys.last() != success);
    }
};

QTEST_MAIN(TestFiscalPrinterMenu)
#include "tst_fiscalprintermenu.moc"
