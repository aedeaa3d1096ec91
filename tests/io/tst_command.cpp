/*
 * Checks how a Command travels: a CommandDevice owns it, finds its CommandProcessor by path in the
 * ObjectModel registry and sends it there, where it waits in a queue until nextCommand() makes it
 * the current one. Progress is followed through the state and queue size signals. Further tests
 * run the processor in a worker thread, where commands are handed over as queued events and a
 * device may be deleted while its command is still in use. The registry is shared by the tests, so
 * it is emptied after each of them.
 */
#include "io/command.h"
#include "io/commanddevice.h"
#include "io/commandprocessor.h"
#include "registry/objectmodel.h"

#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <thread>

class TestCommand : public QObject
{
    Q_OBJECT

    static QList<Command *> queued(const CommandProcessor &processor)
    {
        // A command deleted while it waits appears here as a null entry, since the queue holds
        // guarded pointers.
        QList<Command *> list;
        for (const QPointer<Command> &command : processor.commands)
            list.append(command.data());
        return list;
    }

    // Whether the processor holds no command, as its own thread sees it once what is pending there has run.
    static bool holdsNothing(CommandProcessor &processor)
    {
        bool none = false;
        QMetaObject::invokeMethod(
            &processor, [&] { none = !processor.current && processor.queueSize() == 0; }, Qt::BlockingQueuedConnection);
        return none;
    }

    // A processor registered as /proc that runs in a thread of its own.
    struct ProcessorInWorker
    {
        QThread worker;
        CommandProcessor processor;

        ProcessorInWorker()
        {
            worker.start();
            ObjectModel::instance()->registerObject(QStringLiteral("/proc"), &processor);
            // An object can be moved away only by the thread it lives in, so this has to be done
            // here, while it still belongs to the creating thread.
            processor.moveToThread(&worker);
        }
        ~ProcessorInWorker() { stop(); }

        // Brings the processor back and ends the thread.
        bool stop()
        {
            if (!worker.isRunning())
                return true;
            QThread *main = QThread::currentThread();
            // The move back has to run in the worker, which owns the processor at this point. It
            // must come before quit(), since without an event loop the blocking call would not
            // return.
            QMetaObject::invokeMethod(
                &processor, [this, main] { processor.moveToThread(main); }, Qt::BlockingQueuedConnection);
            worker.quit();
            return worker.wait(60000);
        }
    };

private slots:
    // QTest calls this after each test function and each data row. Paths such as /proc are used by
    // several tests, and a leftover entry could be found by the next one.
    void cleanup() { ObjectModel::instance()->pathMap.clear(); }

    void requestAndResponseJoinHeaderAndBody()
    {
        Command command(QByteArray("body"));
        QCOMPARE(command.state(), Command::Init);
        command.requestHeader = "H";
        command.responseHeader = "S";
        command.responseBody = "data";
        QCOMPARE(command.request(), QByteArray("Hbody"));
        QCOMPARE(command.response(), QByteArray("Sdata"));
    }

    void setStateAnnouncesChangesOnly()
    {
        Command command;
        QSignalSpy states(&command, &Command::stateChanged);
        QList<QByteArray> order;
        connect(&command, &Command::stateChanged, this, [&] { order << "stateChanged"; });
        connect(&command, &Command::finished, this, [&] { order << "finished"; });

        // A new command is already in Init, so setting Init again must emit nothing.
        command.setState(Command::Init);
        QCOMPARE(states.count(), 0);
        command.setState(Command::WaitResponse);
        command.setState(Command::WaitResponse);
        QCOMPARE(states.count(), 1);
        QCOMPARE(order, QList<QByteArray> { "stateChanged" });

        // Reaching Finished emits stateChanged first and finished second, so a slot on finished
        // can rely on the state having been announced.
        command.setState(Command::Finished);
        QCOMPARE(order, (QList<QByteArray> { "stateChanged", "stateChanged", "finished" }));
        QCOMPARE(states.last().at(0).value<Command::State>(), Command::Finished);
        command.setState(Command::Finished);
        QCOMPARE(order.size(), 3);
    }

    void stateIsAPropertyWithNames()
    {
        Command command;
        // setProperty() returns true only for a declared property that accepts the value. For an
        // unknown name it would create a dynamic property and return false.
        QVERIFY(command.setProperty("state", QVariant::fromValue(Command::Queued)));
        QCOMPARE(command.state(), Command::Queued);
        const QMetaEnum states = QMetaEnum::fromType<Command::State>();
        QCOMPARE(states.keyCount(), 9);
        // value() takes an index, not an enum value: index 8 is the last of the nine keys.
        QCOMPARE(states.value(8), int(Command::Finished));
        QCOMPARE(QByteArray(states.valueToKey(Command::WaitTimeout)), QByteArray("WaitTimeout"));
    }

    void clearKeepsTimeStamps()
    {
        Command command(QByteArray("body"));
        command.requestHeader = "H";
        command.responseHeader = "S";
        command.responseBody = "R";
        command.maxRetries = 5;
        command.timeout = 300;
        command.sentAt = QDateTime(QDate(2024, 5, 1), QTime(10, 0));
        command.answeredAt = QDateTime(QDate(2024, 5, 1), QTime(10, 1));
        command.setName(QStringLiteral("Identify"));
        command.setState(Command::Finished);

        QSignalSpy names(&command, &Command::nameChanged);
        QSignalSpy states(&command, &Command::stateChanged);
        command.clear();
        // Name and state each change once and are announced once. Retries and timeout fall to 0,
        // while both time stamps keep their values.
        QCOMPARE(names.count(), 1);
        QCOMPARE(names.at(0).at(0).toString(), QString());
        QCOMPARE(states.count(), 1);
        QCOMPARE(states.at(0).at(0).value<Command::State>(), Command::Init);
        QVERIFY(command.request().isEmpty());
        QVERIFY(command.response().isEmpty());
        QCOMPARE(command.maxRetries, 0);
        QCOMPARE(command.timeout, 0);
        QCOMPARE(command.sentAt, QDateTime(QDate(2024, 5, 1), QTime(10, 0)));
        QCOMPARE(command.answeredAt, QDateTime(QDate(2024, 5, 1), QTime(10, 1)));

        // A second clear has nothing to announce.
        command.clear();
        QCOMPARE(names.count(), 1);
        QCOMPARE(states.count(), 1);
    }

    void queueOrderAndWarnings()
    {
        CommandProcessor processor;
        processor.setObjectName(QStringLiteral("proc"));
        QSignalSpy sizes(&processor, &CommandProcessor::queueSizeChanged);
        Command a(QByteArray("a"));
        Command b(QByteArray("b"));
        Command empty;
        b.setName(QStringLiteral("B"));

        // The queue grows as a, then b a because b is prepended, then b a empty, then b a empty b.
        // An empty command and a duplicate bring a warning but are queued all the same, and a null
        // pointer is ignored without a signal. That makes four entries and four size signals.
        processor.queue(&a);
        processor.queue(&b, true);
        QTest::ignoreMessage(QtWarningMsg, "\"proc\" Komanda prazna");
        processor.queue(&empty);
        QCOMPARE(empty.state(), Command::Queued);
        QTest::ignoreMessage(QtWarningMsg, "\"proc\" Komanda vec postoji u buffer-u \"B\"");
        processor.queue(&b);
        processor.queue(nullptr);

        QCOMPARE(queued(processor), (QList<Command *> { &b, &a, &empty, &b }));
        QCOMPARE(processor.queueSize(), 4);
        QCOMPARE(processor.property("queueSize").toInt(), 4);
        QCOMPARE(sizes.count(), 4);
        QCOMPARE(sizes.last().at(0).toInt(), 4);
        QCOMPARE(a.state(), Command::Queued);

        // Taking a command emits no size signal, so the count stays at 4 while the queue runs down
        // to 0.
        processor.nextCommand();
        QCOMPARE(processor.current.data(), &b);
        QCOMPARE(b.state(), Command::Queued); // the subclass sets the wait state
        processor.nextCommand();
        processor.nextCommand();
        processor.nextCommand();
        QCOMPARE(processor.current.data(), &b);
        QCOMPARE(processor.queueSize(), 0);
        QCOMPARE(sizes.count(), 4);

        // With nothing left to take, the last command must not remain as the current one.
        processor.nextCommand();
        QCOMPARE(processor.current.data(), nullptr);
        QCOMPARE(sizes.count(), 4);
    }

    void requeuePutsCurrentBack_data()
    {
        QTest::addColumn<bool>("prepend");
        QTest::newRow("tail") << false;
        QTest::newRow("head") << true;
    }

    void requeuePutsCurrentBack()
    {
        QFETCH(bool, prepend);
        CommandProcessor processor;
        Command a(QByteArray("a"));
        Command b(QByteArray("b"));
        QSignalSpy sizes(&processor, &CommandProcessor::queueSizeChanged);

        // Without a current command there is nothing to put back, so neither the size nor the
        // signal count changes.
        processor.requeue(prepend);
        QCOMPARE(processor.queueSize(), 0);
        QCOMPARE(sizes.count(), 0);

        processor.queue(&a);
        processor.queue(&b);
        processor.nextCommand();
        a.setState(Command::WaitResponse);
        // a is current and b waits. Putting a back gives a b at the head or b a at the tail,
        // clears the current command and sets a to Queued again.
        processor.requeue(prepend);
        QCOMPARE(processor.current.data(), nullptr);
        QCOMPARE(a.state(), Command::Queued);
        QCOMPARE(queued(processor), prepend ? (QList<Command *> { &a, &b }) : (QList<Command *> { &b, &a }));
        // Two signals come from queue() and the third from requeue(); nextCommand() between them
        // adds none.
        QCOMPARE(sizes.count(), 3);
    }

    // A command deleted while it waits, or while it is the current one, is never used again.
    void deletedCommandIsSkipped()
    {
        CommandProcessor processor;
        processor.setObjectName(QStringLiteral("proc"));
        Command a(QByteArray("a"));
        auto *gone = new Command(QByteArray("x"));
        auto *current = new Command(QByteArray("y"));
        processor.queue(current);
        processor.queue(gone);
        processor.queue(&a);
        processor.nextCommand();
        QCOMPARE(processor.current.data(), current);
        // The guarded pointer turns null by itself, so the requeue() that follows finds no current
        // command and leaves the two waiting entries as they are.
        delete current;
        QCOMPARE(processor.current.data(), nullptr);
        processor.requeue();
        QCOMPARE(processor.queueSize(), 2);

        delete gone;
        QTest::ignoreMessage(QtWarningMsg, "\"proc\" Komanda obrisana dok je cekala u redu, preskacem je");
        // One call passes over the deleted entry with a warning and goes on to a, so the caller
        // does not have to ask twice.
        processor.nextCommand();
        QCOMPARE(processor.current.data(), &a);
        QCOMPARE(processor.queueSize(), 0);
    }

    // Handed over from another thread and deleted before the processor's thread takes it.
    void commandDeletedOnTheWayIsDropped()
    {
        CommandProcessor processor;
        auto *command = new Command(QByteArray("z"));
        std::thread producer([&] { processor.queue(command); });
        // After the join the handover is just a pending event, as this thread has not run its
        // event loop yet. Deleting the command now puts the deletion ahead of the delivery in
        // processEvents().
        producer.join();
        delete command;
        QCoreApplication::processEvents();
        QCOMPARE(processor.queueSize(), 0);
        processor.nextCommand();
        QCOMPARE(processor.current.data(), nullptr);
    }

    void clearQueueLeavesCommandsAlone()
    {
        CommandProcessor processor;
        Command a(QByteArray("a"));
        Command b(QByteArray("b"));
        Command c(QByteArray("c"));
        processor.queue(&a);
        processor.queue(&b);
        processor.queue(&c);
        processor.nextCommand();
        QSignalSpy sizes(&processor, &CommandProcessor::queueSizeChanged);
        // Only the waiting b and c are dropped. No size signal is emitted, their state stays
        // Queued although they are no longer in the queue, and the current a is untouched.
        processor.clearQueue();
        QCOMPARE(processor.queueSize(), 0);
        QCOMPARE(sizes.count(), 0);
        QCOMPARE(processor.current.data(), &a);
        QCOMPARE(b.state(), Command::Queued);
        QCOMPARE(c.state(), Command::Queued);
    }

    void deviceSendsToItsProcessor()
    {
        CommandProcessor processor;
        CommandProcessor other;
        ObjectModel::instance()->registerObject(QStringLiteral("/proc"), &processor);

        CommandDevice device;
        device.setObjectName(QStringLiteral("dev"));
        QCOMPARE(device.command->state(), Command::Init);
        // The command is a child of its device and would be deleted with it by QObject.
        QCOMPARE(device.command->parent(), &device);

        QTest::ignoreMessage(QtCriticalMsg, "\"dev\" Nije dodijeljen procesor za komande, ne moze se poslati");
        // Without a processor the command is not sent; an error with the device's name is logged
        // instead.
        device.sendCommand();

        QSignalSpy changes(&device, &CommandDevice::processorChanged);
        device.setProcessor(QStringLiteral("/proc"));
        QCOMPARE(device.processor(), QStringLiteral("/proc"));
        QCOMPARE(changes.count(), 1);

        // The same path again is not searched: the processor found first stays.
        ObjectModel::instance()->registerObject(QStringLiteral("/proc"), &other);
        device.setProcessor(QStringLiteral("/proc"));
        QCOMPARE(changes.count(), 1);

        device.command->requestBody = "poll";
        device.sendCommand();
        // The command went to the processor found first, although /proc was registered for the
        // other one in the meantime.
        QCOMPARE(queued(processor), QList<Command *> { device.command });
        QCOMPARE(device.command->state(), Command::Queued);
        QCOMPARE(other.queueSize(), 0);
    }

    void deviceKeepsProcessorAfterFailedSearch()
    {
        CommandProcessor processor;
        QTimer timer;
        ObjectModel::instance()->registerObject(QStringLiteral("/proc"), &processor);
        ObjectModel::instance()->registerObject(QStringLiteral("/timer"), &timer);
        CommandDevice device;
        device.setObjectName(QStringLiteral("dev"));

        QTest::ignoreMessage(QtWarningMsg,
                             "\"Search object error, object with path /none and class CommandProcessor not found\"");
        device.setProcessor(QStringLiteral("/none"));
        // The path is taken over only when the search succeeds, so after a failure processor()
        // still gives the earlier value, here the empty one.
        QCOMPARE(device.processor(), QString());
        QTest::ignoreMessage(QtCriticalMsg, "\"dev\" Nije dodijeljen procesor za komande, ne moze se poslati");
        device.sendCommand();

        device.setProcessor(QStringLiteral("/proc"));
        QTest::ignoreMessage(QtWarningMsg,
                             "\"Search object error, object with path /timer and class CommandProcessor not found\"");
        // An object does exist at /timer, but it is a QTimer. The search checks the class as well
        // as the path, and the failure leaves /proc in use.
        device.setProcessor(QStringLiteral("/timer"));
        QCOMPARE(device.processor(), QStringLiteral("/proc"));
        QCOMPARE(device.processorObject.data(), &processor);

        // After a failed search the same path is searched again.
        QTest::ignoreMessage(QtWarningMsg,
                             "\"Search object error, object with path /timer and class CommandProcessor not found\"");
        device.setProcessor(QStringLiteral("/timer"));
    }

    void deviceFindsAttachedProcessor()
    {
        Object owner;
        CommandProcessor processor;
        // The owner is no CommandProcessor itself but has one attached under that class name. A
        // search for the owner's path with that class has to yield the attached object.
        owner.is(QStringLiteral("CommandProcessor"), &processor);
        ObjectModel::instance()->registerObject(QStringLiteral("/owner"), &owner);
        CommandDevice device;
        device.setProcessor(QStringLiteral("/owner"));
        QCOMPARE(device.processorObject.data(), &processor);
    }

    void destroyedProcessorIsNoLongerUsed()
    {
        auto *processor = new CommandProcessor;
        ObjectModel::instance()->registerObject(QStringLiteral("/proc"), processor);
        CommandDevice device;
        device.setObjectName(QStringLiteral("dev"));
        device.setProcessor(QStringLiteral("/proc"));
        // The device holds the processor through a guarded pointer. After the deletion it behaves
        // as if none had been assigned, and the path it was given does not count.
        delete processor;
        QTest::ignoreMessage(QtCriticalMsg, "\"dev\" Nije dodijeljen procesor za komande, ne moze se poslati");
        device.sendCommand();
    }

    // A producer in another thread hands its command over to the processor's thread.
    void queueFromAnotherThread()
    {
        ProcessorInWorker line;
        CommandProcessor &processor = line.processor;

        std::atomic<QThread *> queuedIn { nullptr };
        std::atomic<QThread *> stateIn { nullptr };
        // A direct connection runs the lambda in the thread that emits, so it records where the
        // queue was changed. The worker writes the value and this thread reads it, hence the
        // atomics.
        connect(
            &processor, &CommandProcessor::queueSizeChanged, &processor, [&] { queuedIn = QThread::currentThread(); },
            Qt::DirectConnection);

        CommandDevice device;
        connect(
            device.command, &Command::stateChanged, device.command, [&] { stateIn = QThread::currentThread(); },
            Qt::DirectConnection);
        Command::State seen = Command::Init;
        // The receiver lives in the main thread, so this lambda is queued to it and runs while the
        // QTRY macros below process events. That is why seen needs no atomic.
        connect(device.command, &Command::stateChanged, this, [&](Command::State state) { seen = state; });
        device.setProcessor(QStringLiteral("/proc"));
        device.command->requestBody = "poll";
        device.sendCommand();

        QTRY_COMPARE_WITH_TIMEOUT(seen, Command::Queued, 60000);
        QTRY_VERIFY_WITH_TIMEOUT(queuedIn.load() != nullptr, 60000);
        QCOMPARE(queuedIn.load(), &line.worker);
        QCOMPARE(stateIn.load(), &line.worker);
        int size = 0;
        // The queue belongs to the worker, so its size is read there.
        QMetaObject::invokeMethod(
            &processor, [&] { size = processor.queueSize(); }, Qt::BlockingQueuedConnection);
        QCOMPARE(size, 1);

        QVERIFY(line.stop());
    }

    // A device deleted while the processor's thread is using its command: the deletion waits until that thread
    // has let go of it, and no part of the command is written after it has gone.
    void deviceDeletedWhileItsCommandIsInUse()
    {
        ProcessorInWorker line;
        CommandProcessor &processor = line.processor;
        auto *device = new CommandDevice;
        device->setProcessor(QStringLiteral("/proc"));
        device->command->requestBody = "poll";
        // Sending posts the command to the processor. The lambda below is posted to the same
        // object afterwards, and Qt keeps that order, so nextCommand() finds the command in the
        // queue.
        device->sendCommand();

        // As a driver answers its current command: it holds it while it writes the answer in.
        QSemaphore taken;
        QMetaObject::invokeMethod(
            &processor,
            [&processor, &taken] {
                processor.nextCommand();
                Command *held = processor.current;
                taken.release();
                // The pause gives the main thread time to enter the deletion while held is still
                // in use. If the deletion did not wait, the two writes below would go to freed
                // memory.
                QThread::msleep(50);
                if (held) {
                    held->responseBody = "answer";
                    held->setState(Command::Finished);
                }
            },
            Qt::QueuedConnection);
        // Deleting earlier could remove the command before the worker has taken it, and the test
        // would miss the case it is meant for.
        QVERIFY(taken.tryAcquire(1, 60000));
        delete device;

        QVERIFY(holdsNothing(processor));
        QVERIFY(line.stop());
    }

    // A processor's thread that does not answer does not hold the device's deletion up, and its command, which
    // that thread may still use, is left undeleted.
    void deviceDeletedWhileItsProcessorHangs()
    {
        ProcessorInWorker line;
        CommandProcessor &processor = line.processor;
        QSemaphore hung;
        QSemaphore unblock;
        // This has to occupy the worker before the device sends, so that the command's handover
        // stays pending behind it. The wait is limited to a minute, so the thread goes on even if
        // the test returns early.
        QMetaObject::invokeMethod(
            &processor,
            [&] {
                hung.release();
                unblock.tryAcquire(1, 60000);
            },
            Qt::QueuedConnection);
        QVERIFY(hung.tryAcquire(1, 60000));

        auto *device = new CommandDevice;
        device->setObjectName(QStringLiteral("dev"));
        device->setProcessor(QStringLiteral("/proc"));
        device->command->requestBody = "poll";
        device->sendCommand();
        // The guarded pointer tells whether the command outlives its device.
        QPointer<Command> command = device->command;
        QTest::ignoreMessage(QtCriticalMsg, "\"dev\" Procesor komandi ne odgovara, komanda nije obrisana");
        delete device;
        QVERIFY(command);
        // Without being released from its parent the command would have been deleted as a child of
        // the device.
        QCOMPARE(command->parent(), nullptr);

        // Once the thread goes on, the command reaches the queue and is let go of there.
        unblock.release();
        QVERIFY(holdsNothing(processor));
        // The worker has to be stopped before the command is deleted below. No object owns the
        // command any more, so the test has to delete it itself.
        QVERIFY(line.stop());
        delete command.data();
    }
};

QTEST_GUILESS_MAIN(TestCommand)
#include "tst_command.moc"
