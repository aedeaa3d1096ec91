/*
 * Exercises a small form that shows a device's traffic with two lamps and opens monitor windows on
 * it. Before each test or data row a new FakeDevice is put into the ObjectModel singleton under a
 * path, and the form finds it there through setViewee. feed on the device then plays received
 * bytes and write plays sent ones, and the effect is read from child widgets looked up by object
 * name. The registry and the application's top-level windows outlive a single test, so both have
 * to be emptied between tests.
 */
#include "fakedevice.h"
#include "formwidgets.h"
#include "io/forms/iodeviceform.h"
#include "io/forms/iodevicemonitorform.h"
#include "registry/objectmodel.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QRegularExpression>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>

namespace {

QList<IODeviceMonitorForm *> monitors()
{
    // Qt also lists hidden top-level widgets here, so a monitor counts from its creation until it
    // is destroyed, shown or not.
    QList<IODeviceMonitorForm *> found;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *monitor = qobject_cast<IODeviceMonitorForm *>(widget))
            found << monitor;
    }
    return found;
}

// The lamp's timer: the single-shot child whose timeout darkens it.
QTimer *timerOf(IODeviceForm &form, bool tx)
{
    // Qt returns children in the order they were added, so index 0 is the receive timer only as
    // long as the form creates it before the send timer. The direct-children option keeps out
    // timers that belong to nested widgets.
    const QList<QTimer *> timers = form.findChildren<QTimer *>(QString(), Qt::FindDirectChildrenOnly);
    return timers.at(tx ? 1 : 0);
}

} // namespace

class TestIODeviceForm : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // The device has no parent, so cleanup has to delete it.
        m_device = new FakeDevice;
        m_device->setObjectName(QStringLiteral("plc-port"));
        ObjectModel::instance()->registerObject(QStringLiteral("/plc-port"), m_device);
    }

    void cleanup()
    {
        // Monitors go first, while their device still exists. Windows left over would be counted
        // by the next test, which compares exact numbers. The registry is cleared before the
        // delete so that it does not keep a path to a dead device.
        qDeleteAll(monitors());
        ObjectModel::instance()->pathMap.clear();
        delete m_device;
    }

    void atStart()
    {
        IODeviceForm form;
        QCOMPARE(form.objectName(), QStringLiteral("IODeviceForm"));
        QCOMPARE(form.size(), QSize(211, 54));
        QCOMPARE(child<QGroupBox>(form, "group")->title(), QStringLiteral("Forma nije konfigurisana"));
        QCOMPARE(child<QLabel>(form, "text")->text(), QStringLiteral("-"));
        QCOMPARE(child<QToolButton>(form, "toolButton")->text(), QStringLiteral("..."));
        QCOMPARE(child<QToolButton>(form, "toolButton")->maximumSize(), QSize(32, 24));
        for (const char *lamp : { "rx", "tx" }) {
            QCOMPARE(child<QLabel>(form, lamp)->text(), QString::fromLatin1(lamp).toUpper());
            // A lamp has no style of its own until its first chunk; the gray of a windowed form
            // appears only after it has been lit.
            QCOMPARE(child<QLabel>(form, lamp)->styleSheet(), QString());
            QCOMPARE(child<QLabel>(form, lamp)->maximumSize(), QSize(28, 20));
        }
        QVERIFY(form.styleSheet().contains(QStringLiteral("border-style: outset;")));
        for (QTimer *timer : form.findChildren<QTimer *>(QString(), Qt::FindDirectChildrenOnly)) {
            QVERIFY(timer->isSingleShot());
            QCOMPARE(timer->interval(), 100);
        }
    }

    // The dark state depends on the parent. A docked form clears the lamp's style, so it goes from
    // lime to an empty string, while a form that is a window itself goes from lime to gray.
    void lamps_data()
    {
        QTest::addColumn<bool>("tx");
        QTest::addColumn<bool>("docked");
        QTest::addColumn<QString>("lit");
        QTest::addColumn<QString>("dark");
        QTest::newRow("receive docked") << false << true << "background-color: lime" << QString();
        QTest::newRow("send docked") << true << true << "background-color: blue" << QString();
        QTest::newRow("receive in a window") << false << false << "background-color: lime"
                                             << "background-color: gray";
        QTest::newRow("send in a window") << true << false << "background-color: blue"
                                          << "background-color: gray";
    }

    void lamps()
    {
        QFETCH(bool, tx);
        QFETCH(bool, docked);
        QFETCH(QString, lit);
        QFETCH(QString, dark);
        QWidget container;
        // Exactly one owner deletes the form: the container when docked, otherwise the scoped
        // pointer, which stays null in the docked case to avoid a double delete.
        auto *form = new IODeviceForm(docked ? &container : nullptr);
        QScopedPointer<IODeviceForm> owner(docked ? nullptr : form);
        form->setViewee(QStringLiteral("/plc-port"));
        QCOMPARE(child<QGroupBox>(*form, "group")->title(), QStringLiteral("plc-port"));
        // Binding replaces the initial dash with an empty text.
        QCOMPARE(child<QLabel>(*form, "text")->text(), QString());

        QLabel *lamp = child<QLabel>(*form, tx ? "tx" : "rx");
        QLabel *other = child<QLabel>(*form, tx ? "rx" : "tx");
        // The style is compared right after this call, without running the event loop, so the lamp
        // must light within the device's own signal.
        tx ? m_device->write("a") : m_device->feed("a");
        QCOMPARE(lamp->styleSheet(), lit);
        QCOMPARE(other->styleSheet(), QString());

        // Every chunk starts the lamp's timer anew.
        QTimer *timer = timerOf(*form, tx);
        // The timer is stopped by hand because it would still be running from the first chunk;
        // only then does the second check prove that a new chunk starts it.
        QVERIFY(timer->isActive());
        timer->stop();
        tx ? m_device->write("b") : m_device->feed("b");
        QVERIFY(timer->isActive());
        QCOMPARE(lamp->styleSheet(), lit);

        // Waiting runs the event loop, which the 100 ms timer needs to fire. The 60 seconds are
        // only an upper limit for slow machines, as the wait ends once the style matches.
        QTRY_COMPARE_WITH_TIMEOUT(lamp->styleSheet(), dark, 60000);
        QCOMPARE(other->styleSheet(), QString());
    }

    // A second setViewee adds a device without disconnecting the earlier one: the first still
    // lights the receive lamp. The title and the tool button follow the latest device only, so one
    // click opens one monitor, for the second.
    void bothDevicesLight()
    {
        FakeDevice second;
        second.setObjectName(QStringLiteral("second"));
        ObjectModel::instance()->registerObject(QStringLiteral("/second"), &second);
        IODeviceForm form;
        form.setViewee(QStringLiteral("/plc-port"));
        form.setViewee(QStringLiteral("/second"));
        QCOMPARE(child<QGroupBox>(form, "group")->title(), QStringLiteral("second"));
        m_device->feed("a");
        QCOMPARE(child<QLabel>(form, "rx")->styleSheet(), QStringLiteral("background-color: lime"));
        second.write("b");
        QCOMPARE(child<QLabel>(form, "tx")->styleSheet(), QStringLiteral("background-color: blue"));

        child<QToolButton>(form, "toolButton")->click();
        QCOMPARE(monitors().size(), 1);
        QCOMPARE(monitors().first()->windowTitle(), QStringLiteral("second"));
    }

    // Each click opens another window even if one for the same device is open, so two clicks give
    // two monitors.
    void toolButtonOpensMonitors()
    {
        IODeviceForm form;
        // Nothing to watch yet: no monitor.
        child<QToolButton>(form, "toolButton")->click();
        QVERIFY(monitors().isEmpty());

        form.setViewee(QStringLiteral("/plc-port"));
        child<QToolButton>(form, "toolButton")->click();
        child<QToolButton>(form, "toolButton")->click();
        const QList<IODeviceMonitorForm *> opened = monitors();
        QCOMPARE(opened.size(), 2);
        for (IODeviceMonitorForm *monitor : opened) {
            QVERIFY(monitor->isVisible());
            QCOMPARE(monitor->windowTitle(), QStringLiteral("plc-port"));
        }
        // Fed only after the windows are open, which shows that the button connects the monitor to
        // the device and does not just copy its name into the title.
        m_device->feed("xyz");
        QVERIFY(opened.first()->findChild<QTextEdit *>(QStringLiteral("log"))->toPlainText().contains("xyz"));
    }

    void deviceGoneBeforeClick()
    {
        IODeviceForm form;
        form.setViewee(QStringLiteral("/plc-port"));
        delete m_device;
        // Cleanup deletes this pointer again, so a test that destroys the device itself must set
        // it to null.
        m_device = nullptr;
        child<QToolButton>(form, "toolButton")->click();
        QVERIFY(monitors().isEmpty());
    }

    void notFound()
    {
        IODeviceForm form;
        form.setObjectName(QStringLiteral("lamps"));
        // Expected messages must be announced before the call that prints them, and the test fails
        // if one does not come. The second text is matched exactly, including the quotes and
        // double blanks.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("/nema")));
        QTest::ignoreMessage(QtCriticalMsg, "\"lamps\" :  \"/nema\"  nije pronadjen");
        form.setViewee(QStringLiteral("/nema"));
        QCOMPARE(child<QGroupBox>(form, "group")->title(), QStringLiteral("Forma nije konfigurisana"));
        QCOMPARE(child<QLabel>(form, "text")->text(), QStringLiteral("-"));
        child<QToolButton>(form, "toolButton")->click();
        QVERIFY(monitors().isEmpty());
    }

    void objectWithoutTraffic()
    {
        QObject plain;
        // Qt prints the sender line of a refused connection only for a named object. Without this
        // name there would be four warnings, not six.
        plain.setObjectName(QStringLiteral("plain"));
        ObjectModel::instance()->registerObject(QStringLiteral("/plain"), &plain);
        IODeviceForm form;
        // Each refused connection: the missing signal, the sender and the receiver.
        for (int i = 0; i < 6; ++i)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^QObject::connect: ")));
        // Two connections are refused with three warnings each, which makes the six above. Binding
        // still goes on: the title changes and the dash is cleared.
        form.setViewee(QStringLiteral("/plain"));
        QCOMPARE(child<QGroupBox>(form, "group")->title(), QStringLiteral("plain"));
        QCOMPARE(child<QLabel>(form, "text")->text(), QString());
    }

    void createdByClassName()
    {
        ObjectModel::instance()->registerMetaObject(&IODeviceForm::staticMetaObject);
        // The new object belongs to the caller, hence the scoped pointer.
        QScopedPointer<QObject> object(ObjectModel::newObject(QStringLiteral("IODeviceForm")));
        auto *form = qobject_cast<IODeviceForm *>(object.data());
        QVERIFY(form);
        // The registry calls the method named in the text and passes what stands in the brackets
        // as its argument.
        ObjectModel::instance()->init(form, QStringLiteral("setViewee(/plc-port)"));
        QCOMPARE(child<QGroupBox>(*form, "group")->title(), QStringLiteral("plc-port"));
    }

private:
    FakeDevice *m_device = nullptr;
};

QTEST_MAIN(TestIODeviceForm)
#include "tst_iodeviceform.moc"
