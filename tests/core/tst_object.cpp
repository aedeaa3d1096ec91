#include "core/object.h"
#include "core/observable.h"
#include "core/remotedevice.h"

#include <QSignalSpy>
#include <QTest>

// A class with an interface, to show that the class test answers for interfaces too.
class Speaker
{
public:
    virtual ~Speaker() = default;
    virtual void speak() = 0;
};
#define SpeakerIid "kasa.test.Speaker"
Q_DECLARE_INTERFACE(Speaker, SpeakerIid)

class SpeakingObject : public Object, public Speaker
{
    Q_OBJECT
    Q_INTERFACES(Speaker)
public:
    void speak() override { }
};

class EchoDevice : public RemoteDevice
{
    Q_OBJECT
public slots:
    void receive(QByteArray message) override { emit send(message); }
};

// Counts live instances so the test sees who deletes a shared record.
class CountedRecord : public Observable
{
public:
    CountedRecord() { ++alive; }
    ~CountedRecord() { --alive; }
    static int alive;
};
int CountedRecord::alive = 0;

class TestObject : public QObject
{
    Q_OBJECT

private slots:
    void setIdAndPathEmitOnChangeOnly()
    {
        Object object;
        QSignalSpy ids(&object, &Object::idChanged);
        QSignalSpy paths(&object, &Object::pathChanged);
        object.setId(0);
        object.setPath(QString());
        QCOMPARE(ids.count(), 0);
        QCOMPARE(paths.count(), 0);
        object.setId(7);
        object.setId(7);
        object.setPath(QStringLiteral(" /fp "));
        object.setPath(QStringLiteral(" /fp "));
        QCOMPARE(ids.count(), 1);
        QCOMPARE(ids.at(0).at(0).toInt(), 7);
        QCOMPARE(paths.count(), 1);
        QCOMPARE(object.path(), QStringLiteral(" /fp "));
        QCOMPARE(object.property("id").toInt(), 7);
    }

    void classTest_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("self");
        QTest::newRow("own class") << "SpeakingObject" << true;
        QTest::newRow("base class") << "Object" << true;
        QTest::newRow("QObject") << "QObject" << true;
        QTest::newRow("interface name") << "Speaker" << true;
        QTest::newRow("interface id") << SpeakerIid << true;
        QTest::newRow("other case") << "object" << false;
        QTest::newRow("unknown") << "Printer" << false;
    }

    void classTest()
    {
        QFETCH(QString, name);
        QFETCH(bool, self);
        SpeakingObject object;
        QCOMPARE(object.is(name), self);
        QCOMPARE(object.as(name), self ? static_cast<QObject *>(&object) : nullptr);
    }

    void attachedObjects()
    {
        Object owner;
        QObject first;
        QObject second;
        owner.is(QStringLiteral("ProgressForm"), &first);
        QVERIFY(owner.is(QStringLiteral("ProgressForm")));
        QCOMPARE(owner.as(QStringLiteral("ProgressForm")), &first);
        owner.is(QStringLiteral("ProgressForm"), &second);
        QCOMPARE(owner.as(QStringLiteral("ProgressForm")), &second);
        QVERIFY(!owner.is(QStringLiteral("progressform")));
        QCOMPARE(owner.as(QStringLiteral("progressform")), nullptr);
        // An attached object does not hide the owner's own class.
        owner.is(QStringLiteral("Object"), &first);
        QCOMPARE(owner.as(QStringLiteral("Object")), &owner);
    }

    void savePropertyDoesNothing()
    {
        Object object;
        QVERIFY(!object.saveProperty(QStringLiteral("path"), QStringLiteral("/x")));
        QVERIFY(object.path().isEmpty());
    }

    void observerList()
    {
        Observable observable;
        int a = 0;
        int b = 0;
        observable.registerObserver(&a);
        observable.registerObserver(&a);
        QCOMPARE(observable.observerCount(), 1);
        observable.unregisterObserver(&b);
        QCOMPARE(observable.observerCount(), 1);
        QVERIFY(observable.isObserver(&a));
        QVERIFY(!observable.isObserver(&b));
        observable.registerObserver(&b);
        observable.unregisterObserver(&a);
        QCOMPARE(observable.observerCount(), 1);
        QVERIFY(observable.isObserver(&b));
    }

    void lastHolderDeletes()
    {
        int first = 0;
        int second = 0;
        auto *record = new CountedRecord;
        record->registerObserver(&first);
        record->registerObserver(&second);
        QVERIFY(!releaseShared(record, &first));
        QCOMPARE(CountedRecord::alive, 1);
        QVERIFY(releaseShared(record, &second));
        QCOMPARE(CountedRecord::alive, 0);

        // A record nobody registered goes with the first release.
        record = new CountedRecord;
        QVERIFY(releaseShared(record, &first));
        QCOMPARE(CountedRecord::alive, 0);
    }

    void remoteDevice()
    {
        EchoDevice device;
        QSignalSpy sent(&device, &RemoteDevice::send);
        QMetaObject::invokeMethod(&device, "receive", Q_ARG(QByteArray, QByteArray("ping")));
        QCOMPARE(sent.count(), 1);
        QCOMPARE(sent.at(0).at(0).toByteArray(), QByteArray("ping"));
        QVERIFY(device.is(QStringLiteral("RemoteDevice")));
        device.rollCall();
    }
};

QTEST_GUILESS_MAIN(TestObject)
#include "tst_object.moc"
