/*
 * Checks a port frame widget against a port object and a clock set by hand: its lamps, its caption
 * and the monitor window it opens. A test changes the port or moves the clock, calls Prikazi and
 * then reads the labels. A double click creates a parentless window which the frame remembers, and
 * the later tests follow that window through refresh, closing and rebinding. cleanup restores the
 * shared clock and deletes leftover windows between tests.
 */
#include "core/clock.h"
#include "legacy/cport.h"
#include "legacy/portfr.h"
#include "legacy/portw.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QTest>

namespace {

const QDateTime start(QDate(2026, 3, 1), QTime(12, 0, 0, 0));

} // namespace

class tst_portfr : public QObject
{
    Q_OBJECT

private slots:
    void cleanup()
    {
        // Runs after the test function has returned, also when a check failed, so frames on the
        // stack are already gone and what is left to delete lives on the heap.
        Clock::reset();
        qDeleteAll(QApplication::topLevelWidgets());
    }
    void withoutPort();
    void lampsLightFor100ms();
    void closedPortBlinks();
    void doubleClickOpensOneWindow();
    void setPortRebindsTheWindow();
};

void tst_portfr::withoutPort()
{
    PortFr frame;
    QCOMPARE(frame.size(), QSize(148, 32));
    QCOMPARE(frame.rx->text(), QStringLiteral("RX"));
    QCOMPARE(frame.rx->size(), QSize(28, 20));
    frame.Prikazi();
    QCOMPARE(frame.opis->text(), QStringLiteral("<font color='black'> --- </font>"));
    QTest::mouseDClick(&frame, Qt::LeftButton);
    QVERIFY(!frame.monitor());
}

void tst_portfr::lampsLightFor100ms()
{
    Clock::setNow(start);
    CPort port;
    port.Opis = QStringLiteral("lamp");
    port.Otvori();
    PortFr frame;
    frame.setPort(&port);
    frame.Prikazi();
    QCOMPARE(frame.rx->styleSheet(), QString());
    QCOMPARE(frame.tx->styleSheet(), QString());
    port.ObradiPaket();
    // The reception at 0 ms is 60 ms old here, so rx is lit. At 120 it is too old, while the
    // sending made at 60 is itself only 60 ms old and lights tx.
    Clock::setNow(start.addMSecs(60));
    frame.Prikazi();
    QCOMPARE(frame.rx->styleSheet(), QStringLiteral("background-color: lime"));
    QCOMPARE(frame.tx->styleSheet(), QString());
    QCOMPARE(frame.opis->text(), QStringLiteral("lamp"));
    port.PosaljiZnak('x');
    Clock::setNow(start.addMSecs(120));
    frame.Prikazi();
    QCOMPARE(frame.rx->styleSheet(), QString());
    QCOMPARE(frame.tx->styleSheet(), QStringLiteral("background-color: blue"));
}

void tst_portfr::closedPortBlinks()
{
    CPort port;
    port.Opis = QStringLiteral("zatvoren");
    PortFr frame;
    frame.setPort(&port);
    // Offsets in ms from start, all run through one frame: the caption at 450 equals that at 0 and
    // the one at 550 equals that at 100, so the colours repeat.
    const QList<QPair<int, QString>> steps = {
        { 0, QStringLiteral("zatvoren") },
        { 100, QStringLiteral("<font color='red'>zatvoren</font>") },
        { 250, QStringLiteral("<font color='cyan'>zatvoren</font>") },
        { 450, QStringLiteral("zatvoren") },
        { 550, QStringLiteral("<font color='red'>zatvoren</font>") },
    };
    for (const auto &step : steps) {
        Clock::setNow(start.addMSecs(step.first));
        frame.Prikazi();
        QCOMPARE(frame.opis->text(), step.second);
    }
    // The clock stays at 550, where the closed port was red, so the plain caption comes from
    // opening alone.
    port.Otvori();
    frame.Prikazi();
    QCOMPARE(frame.opis->text(), QStringLiteral("zatvoren"));
}

void tst_portfr::doubleClickOpensOneWindow()
{
    CPort port;
    port.Opis = QStringLiteral("monitor");
    PortFr frame;
    frame.setPort(&port);
    QTest::mouseDClick(&frame, Qt::LeftButton);
    QPointer<PortW> window = frame.monitor();
    QVERIFY(window);
    QVERIFY(window->isVisible());
    QVERIFY(!window->parent());
    QCOMPARE(window->port(), &port);
    QTest::mouseDClick(&frame, Qt::LeftButton);
    QCOMPARE(frame.monitor(), window.data());

    // Refreshing the frame refreshes the window.
    port.Otvori();
    frame.Prikazi();
    QCOMPARE(window->findChild<QLabel *>(QStringLiteral("otvoren"))->text(), QStringLiteral("1"));

    // Closed by the user: the window goes and the next double click makes a new one.
    window->close();
    // The window is deleted through the event loop, which this macro keeps running; 60000 is the
    // upper limit in ms, not a fixed wait.
    QTRY_VERIFY_WITH_TIMEOUT(!window, 60000);
    QVERIFY(!frame.monitor());
    QTest::mouseDClick(&frame, Qt::LeftButton);
    QVERIFY(frame.monitor());
}

void tst_portfr::setPortRebindsTheWindow()
{
    CPort first;
    CPort second;
    PortFr frame;
    frame.setPort(&first);
    QTest::mouseDClick(&frame, Qt::LeftButton);
    frame.setPort(&second);
    QCOMPARE(frame.monitor()->port(), &second);
    // Assigned directly, the shown port changes and the window keeps its own.
    frame.port = &first;
    QCOMPARE(frame.monitor()->port(), &second);
}

QTEST_MAIN(tst_portfr)
#include "tst_portfr.moc"
