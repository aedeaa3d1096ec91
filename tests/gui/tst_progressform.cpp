/*
 * Checks the progress window on its own and behind a JobMonitor. Tests drive it through
 * startProgress, startJob, nextTask and endProgress, then read its labels and bars back by object
 * name. Hiding, steps from another thread and the deletion of a window depend on the event loop,
 * so those checks use QTRY macros, which process events until the condition holds or 60 seconds
 * pass. Each test builds its own form or monitor, so no window state carries over.
 */
#include "core/jobmonitor.h"
#include "gui/guitypes.h"
#include "gui/progressform.h"

#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QToolButton>

class TestProgressForm : public QObject
{
    Q_OBJECT

private:
    // Searches the whole child tree for an object of this name and type and gives null when
    // nothing matches both. The object names are therefore part of what the form must keep.
    template<typename T> static T *part(QWidget *form, const char *name)
    {
        return form->findChild<T *>(QString::fromLatin1(name));
    }
    static QProgressBar *total(QWidget *form) { return part<QProgressBar>(form, "total"); }
    static QProgressBar *current(QWidget *form) { return part<QProgressBar>(form, "current"); }

private slots:
    void initTestCase() { Gui::registerTypes(); }

    void builtAsDesigned()
    {
        ProgressForm form;
        QCOMPARE(form.windowTitle(), QStringLiteral("Progress Form"));
        QCOMPARE(form.size(), QSize(400, 240));
        QVERIFY(form.windowFlags() & Qt::WindowStaysOnTopHint);
        QCOMPARE(part<QLabel>(&form, "totalLabel")->text(), QStringLiteral("Job"));
        QCOMPARE(part<QLabel>(&form, "currentLabel")->text(), QStringLiteral("Action"));
        QToolButton *close = part<QToolButton>(&form, "close");
        QVERIFY(!close->isEnabled());
        QCOMPARE(close->text(), QStringLiteral("Zatvori"));
        QCOMPARE(close->iconSize(), QSize(48, 48));
        QCOMPARE(current(&form)->maximum(), 100);
        QCOMPARE(form.taskCount(), 0);
        QVERIFY(form.isHidden());
    }

    void jobBar_data()
    {
        QTest::addColumn<int>("jobs");
        QTest::addColumn<int>("started");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<int>("value");
        // QProgressBar shows a busy indicator when minimum and maximum are both 0. One job and no
        // job expect that range, while 20 jobs keep a real maximum of 20.
        QTest::newRow("one job is a busy bar") << 1 << 0 << 0 << 0;
        QTest::newRow("no job is a busy bar") << 0 << 0 << 0 << 0;
        QTest::newRow("three of twenty") << 20 << 3 << 20 << 3;
    }
    void jobBar()
    {
        QFETCH(int, jobs);
        QFETCH(int, started);
        QFETCH(int, maximum);
        QFETCH(int, value);
        ProgressForm form;
        form.startProgress(QStringLiteral("Sinhronizacija"), jobs);
        // Each startJob moves the job bar one step, so three calls out of twenty leave it at 3.
        for (int i = 0; i < started; ++i)
            form.startJob(QStringLiteral("Posao %1").arg(i), 4);
        QCOMPARE(part<QLabel>(&form, "name")->text(), QStringLiteral("Sinhronizacija"));
        QCOMPARE(total(&form)->maximum(), maximum);
        QCOMPARE(total(&form)->value(), value);
        // The form is not shown in this test, so isVisible() would be false for any child.
        // isVisibleTo() asks whether the child would appear if the form did.
        QVERIFY(!part<QWidget>(&form, "summary")->isVisibleTo(&form));
    }

    void taskBar_data()
    {
        QTest::addColumn<int>("tasks");
        QTest::addColumn<int>("done");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<int>("value");
        // QProgressBar::reset() puts the value one below the minimum, here 0 - 1 = -1.
        QTest::newRow("one task is a busy bar in its reset state") << 1 << 0 << 0 << -1;
        QTest::newRow("none of five") << 5 << 0 << 5 << 0;
        QTest::newRow("five of five") << 5 << 5 << 5 << 5;
    }
    void taskBar()
    {
        QFETCH(int, tasks);
        QFETCH(int, done);
        QFETCH(int, maximum);
        QFETCH(int, value);
        ProgressForm form;
        // Exactly one signal is expected from the whole sequence: startJob changes the count,
        // nextTask leaves it alone, and setTaskCount with the same number must stay silent.
        QSignalSpy count(&form, &ProgressForm::taskCountChanged);
        form.startProgress();
        QCOMPARE(current(&form)->maximum(), 0);
        form.startJob(QStringLiteral("Artikli"), tasks);
        QCOMPARE(part<QLabel>(&form, "totalLabel")->text(), QStringLiteral("Artikli"));
        for (int i = 0; i < done; ++i)
            form.nextTask(QStringLiteral("stavka %1").arg(i));
        QCOMPARE(current(&form)->maximum(), maximum);
        QCOMPARE(current(&form)->value(), value);
        QCOMPARE(form.taskCount(), tasks);
        form.setTaskCount(tasks);
        QCOMPARE(count.count(), 1);
    }

    void emptyTaskNameClearsTheLabel()
    {
        ProgressForm form;
        form.startJob(QStringLiteral("J"), 3);
        form.nextTask(QStringLiteral("prvi"));
        // A step without a name still advances the bar, so this second call brings it to 2 of 3.
        form.nextTask();
        QCOMPARE(part<QLabel>(&form, "currentLabel")->text(), QString());
        QCOMPARE(current(&form)->value(), 2);
    }

    void successHidesAfterASecondEvenIfANewProgressStarts()
    {
        ProgressForm form;
        form.show();
        form.startProgress();
        form.startJob();
        form.endProgress(QStringLiteral("gotovo"), 0);
        QVERIFY(!total(&form)->isVisibleTo(&form));
        QVERIFY(!current(&form)->isVisibleTo(&form));
        QVERIFY(!part<QWidget>(&form, "summary")->isVisibleTo(&form));
        QVERIFY(part<QTimer>(&form, "hideTimer")->isActive());
        // A result of 0 has already started hideTimer, and a new startProgress does not stop it:
        // the window is still up right after this call but hides all the same.
        form.startProgress(QStringLiteral("novi"));
        QVERIFY(form.isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(form.isHidden(), 60000);
    }

    void failureStaysWithItsMessageUntilClosed()
    {
        ProgressForm form;
        form.show();
        form.startProgress();
        form.endProgress(QStringLiteral("Server ne odgovara"), 2);
        QVERIFY(part<QWidget>(&form, "summary")->isVisible());
        QCOMPARE(part<QLabel>(&form, "message")->text(), QStringLiteral("Server ne odgovara"));
        QToolButton *close = part<QToolButton>(&form, "close");
        QVERIFY(close->isEnabled());
        QVERIFY(!part<QTimer>(&form, "hideTimer")->isActive());
        close->click();
        QVERIFY(form.isHidden());
        // The next run takes back what the failure left behind: the close button is disabled again
        // and the message is emptied.
        form.startProgress();
        QVERIFY(!close->isEnabled());
        QCOMPARE(part<QLabel>(&form, "message")->text(), QString());
    }

    void monitorDrivesItsWindow()
    {
        JobMonitor monitor;
        auto *form = qobject_cast<ProgressForm *>(monitor.form());
        QVERIFY(form);
        QCOMPARE(monitor.as(QStringLiteral("ProgressForm")), form);
        QVERIFY(!form->parent());
        monitor.setObjectName(QStringLiteral("DB EXEC"));
        QCOMPARE(form->windowTitle(), QStringLiteral("DB EXEC"));

        monitor.setShowForm(false);
        // Progress is recorded while the window is kept hidden, so turning showForm on in the
        // middle of a run brings up a window that is already filled in.
        monitor.startProgress(QStringLiteral("Skriveno"), 2);
        QVERIFY(form->isHidden());
        QCOMPARE(part<QLabel>(form, "name")->text(), QStringLiteral("Skriveno"));
        monitor.setShowForm(true);
        QVERIFY(form->isVisible());
        monitor.startJob(QStringLiteral("Upiti"), 4);
        QCOMPARE(monitor.taskCount(), 4);
        monitor.setTaskCount(6);
        QCOMPARE(monitor.taskCount(), 6);

        // Steps from another thread reach the window on its own thread.
        QThread *worker = QThread::create([&]() {
            // Six steps match the task count set above, so the bar ends at 6.
            for (int i = 0; i < 6; ++i)
                monitor.nextTask();
        });
        worker->start();
        // wait() blocks this thread without processing events. The worker can only finish in time
        // if nextTask returns without waiting for the window's thread; the steps are then
        // delivered in the QTRY loop below.
        QVERIFY(worker->wait(5000));
        delete worker;
        QTRY_COMPARE_WITH_TIMEOUT(current(form)->value(), 6, 60000);

        monitor.endProgress();
        QTRY_VERIFY_WITH_TIMEOUT(form->isHidden(), 60000);
    }

    void windowOutlivesItsMonitorUntilHidden()
    {
        QPointer<QObject> shown;
        QPointer<QObject> hidden;
        {
            JobMonitor first;
            first.startProgress();
            first.endProgress();
            shown = first.form();
            JobMonitor second;
            hidden = second.form();
        }
        // The test has not returned to the event loop since endProgress, so the hide timer has had
        // no chance to fire and the window must outlast its monitor. The QPointers turn null once
        // the windows are deleted.
        QVERIFY(shown);
        QVERIFY(qobject_cast<QWidget *>(shown.data())->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(!hidden, 60000);
        QTRY_VERIFY_WITH_TIMEOUT(!shown, 60000);
    }
};

QTEST_MAIN(TestProgressForm)
#include "tst_progressform.moc"
