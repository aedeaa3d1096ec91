/*
 * Drives a JobMonitor that has no form and watches it from outside: signal spies count the gui
 * signals its calls emit, and ignoreMessage() states the log lines expected. The last test calls
 * it from a worker thread and collects the steps on the test's own thread.
 */
#include "core/jobmonitor.h"

#include <QSignalSpy>
#include <QTest>
#include <QThread>

// The monitor without windows: it logs and emits, and reports from any thread.
class TestJobMonitor : public QObject
{
    Q_OBJECT

private slots:
    void withoutWindowsItOnlyLogsAndEmits()
    {
        JobMonitor monitor;
        monitor.setObjectName(QStringLiteral("Sync"));
        QVERIFY(!monitor.form());
        QVERIFY(!monitor.is(QStringLiteral("ProgressForm")));
        QVERIFY(monitor.showForm());
        QSignalSpy progress(&monitor, &JobMonitor::guiStartProgress);
        QSignalSpy show(&monitor, &JobMonitor::guiShow);
        QSignalSpy job(&monitor, &JobMonitor::guiStartJob);
        QSignalSpy task(&monitor, &JobMonitor::guiNextTask);
        QSignalSpy end(&monitor, &JobMonitor::guiEndProgress);

        // Has to come before the call that logs. The text must match to the letter, double spaces
        // and "joob" included, and a line that does not arrive fails the test.
        QTest::ignoreMessage(QtDebugMsg, "\"Sync\" Starting action  \"Artikli\" 20  job(s)");
        monitor.startProgress(QStringLiteral("Artikli"), 20);
        QTest::ignoreMessage(QtDebugMsg, "\"Sync\" Starting joob  \"Porezi\" 5  task(s)");
        monitor.startJob(QStringLiteral("Porezi"), 5);
        monitor.nextTask();
        QTest::ignoreMessage(QtDebugMsg, "\"Sync\" Starting task  \"PDV\"");
        monitor.nextTask(QStringLiteral("PDV"));
        // An end with a message is logged as a warning, one without as a debug line; both emit
        // guiEndProgress.
        QTest::ignoreMessage(QtWarningMsg, "\"Sync\" kraj operacije, poruka: \"Server ne odgovara\"");
        monitor.endProgress(QStringLiteral("Server ne odgovara"), 2);
        QTest::ignoreMessage(QtDebugMsg, "\"Sync\" kraj operacije.");
        monitor.endProgress();

        QCOMPARE(progress.count(), 1);
        QCOMPARE(progress.at(0).at(1).toInt(), 20);
        QCOMPARE(show.count(), 1);
        QCOMPARE(job.count(), 1);
        QCOMPARE(task.count(), 2);
        QCOMPARE(task.at(0).at(0).toString(), QString());
        QCOMPARE(end.count(), 2);
        QCOMPARE(end.at(0).at(1).toInt(), 2);
        // The five tasks announced to startJob() do not show up in taskCount().
        QCOMPARE(monitor.taskCount(), 0);
    }

    void showFlag()
    {
        JobMonitor monitor;
        QSignalSpy show(&monitor, &JobMonitor::guiShow);
        QSignalSpy hide(&monitor, &JobMonitor::guiHide);
        QSignalSpy changed(&monitor, &JobMonitor::showFormChanged);
        monitor.setShowForm(false);
        monitor.startProgress();
        QCOMPARE(show.count(), 0);
        QCOMPARE(hide.count(), 1);
        monitor.setShowForm(true);
        monitor.setShowForm(true);
        // guiShow is emitted for both calls, though the second changes nothing; showFormChanged
        // follows real changes, here to false and then to true.
        QCOMPARE(show.count(), 2);
        QCOMPARE(changed.count(), 2);
        QCOMPARE(changed.at(0).at(0).toBool(), false);
        QCOMPARE(changed.at(1).at(0).toBool(), true);
    }

    void taskCountIsOnlyForwarded()
    {
        JobMonitor monitor;
        QSignalSpy count(&monitor, &JobMonitor::taskCountChanged);
        monitor.setTaskCount(7);
        QCOMPARE(count.count(), 1);
        QCOMPARE(count.at(0).at(0).toInt(), 7);
        // The signal carries 7 while the getter still gives 0.
        QCOMPARE(monitor.taskCount(), 0);
    }

    void slotsByNameTakeTheirDefaults()
    {
        JobMonitor monitor;
        QSignalSpy progress(&monitor, &JobMonitor::guiStartProgress);
        QSignalSpy job(&monitor, &JobMonitor::guiStartJob);
        // A call by name without arguments finds the slot through its default arguments, which are
        // checked below.
        QVERIFY(QMetaObject::invokeMethod(&monitor, "startProgress"));
        QVERIFY(QMetaObject::invokeMethod(&monitor, "startJob"));
        QCOMPARE(progress.at(0).at(0).toString(), QStringLiteral("Progress"));
        QCOMPARE(progress.at(0).at(1).toInt(), 1);
        QCOMPARE(job.at(0).at(0).toString(), QStringLiteral("Job"));
        QCOMPARE(job.at(0).at(1).toInt(), 1);
    }

    void stepsFromAWorkerArriveInOrder()
    {
        JobMonitor monitor;
        QStringList seen;
        // The queued connection runs the lambda on the test's thread, so the list needs no lock.
        connect(
            &monitor, &JobMonitor::guiNextTask, this, [&](const QString &name) { seen.append(name); },
            Qt::QueuedConnection);
        QThread *worker = QThread::create([&]() {
            for (int i = 0; i < 50; ++i)
                monitor.nextTask(QString::number(i));
        });
        worker->start();
        // This thread is blocked here, so the 50 queued calls are delivered later, by the event
        // loop of the wait below.
        QVERIFY(worker->wait(5000));
        delete worker;
        QTRY_COMPARE_WITH_TIMEOUT(seen.size(), 50, 60000);
        for (int i = 0; i < 50; ++i)
            QCOMPARE(seen.at(i), QString::number(i));
    }
};

QTEST_GUILESS_MAIN(TestJobMonitor)
#include "tst_jobmonitor.moc"
