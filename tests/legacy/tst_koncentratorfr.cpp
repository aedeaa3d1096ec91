/*
 * Checks the KoncentratorFr widget, which shows a concentrator's name, its master port and its
 * channels in PortFr frames. One test looks at the bare form; the other binds a concentrator,
 * passes bytes through the master and expects the receiving channel to light up once Prikazi has
 * run.
 */
#include "core/clock.h"
#include "legacy/cport.h"
#include "legacy/koncentrator.h"
#include "legacy/koncentratorfr.h"
#include "legacy/portfr.h"

#include <QLabel>
#include <QLayout>
#include <QTest>

class tst_koncentratorfr : public QObject
{
    Q_OBJECT

private slots:
    // The time set through Clock is not tied to one test object, so it is reset after each test
    // function.
    void cleanup() { Clock::reset(); }
    void form();
    void showsTheConcentrator();
};

void tst_koncentratorfr::form()
{
    KoncentratorFr frame;
    QCOMPARE(frame.objectName(), QStringLiteral("KoncentratorFr"));
    QCOMPARE(frame.size(), QSize(183, 329));
    QCOMPARE(frame.windowTitle(), QStringLiteral("Form"));
    QCOMPARE(frame.layout()->objectName(), QStringLiteral("verticalLayout"));
    QCOMPARE(frame.naziv()->text(), QStringLiteral("Opis"));
    QCOMPARE(frame.naziv()->font().weight(), 87);
    // One frame for the master and eight for the channels.
    QCOMPARE(frame.findChildren<PortFr *>().size(), 9);
    QStringList texts;
    // Only direct children count, as the port frames hold labels of their own.
    for (const QLabel *label : frame.findChildren<QLabel *>(QString(), Qt::FindDirectChildrenOnly))
        texts.append(label->text());
    QCOMPARE(texts, QStringList({ "Opis", "Ulazni kanal", "Izlazni kanali" }));
    // Frames without ports show their dashes.
    frame.Prikazi();
    QCOMPARE(frame.channelFrame(7)->opis->text(), QStringLiteral("<font color='black'> --- </font>"));
}

void tst_koncentratorfr::showsTheConcentrator()
{
    Clock::setNow(QDateTime(QDate(2026, 5, 4), QTime(9, 0, 0)));
    Koncentrator mux;
    mux.Opis = QStringLiteral("Mux A");
    CPort master;
    master.Opis = QStringLiteral("ttyS1");
    master.Otvori();
    CPort slave;
    slave.Opis = QStringLiteral("kanal 3");
    slave.Otvori();
    mux.setMasterPort(&master);
    mux.setSlavePort(&slave, 3);
    KoncentratorFr frame;
    frame.setKoncentrator(&mux);
    // The name and the port bindings are in place right after setKoncentrator, before any Prikazi.
    QCOMPARE(frame.naziv()->text(), QStringLiteral("Mux A"));
    QCOMPARE(frame.masterFrame()->port.data(), &master);
    QCOMPARE(frame.channelFrame(3)->port.data(), &slave);
    QVERIFY(!frame.channelFrame(0)->port);

    // ~3 selects channel 3 and z is passed to its slave, so the rx label of frame 3 turns lime.
    // Channel 0 has no port and keeps its dashes.
    master.rxb = QByteArray("~3z");
    master.ObradiPaket();
    frame.Prikazi();
    QCOMPARE(frame.masterFrame()->opis->text(), QStringLiteral("ttyS1"));
    QCOMPARE(frame.channelFrame(3)->rx->styleSheet(), QStringLiteral("background-color: lime"));
    QCOMPARE(frame.channelFrame(0)->opis->text(), QStringLiteral("<font color='black'> --- </font>"));
}

QTEST_MAIN(tst_koncentratorfr)
#include "tst_koncentratorfr.moc"
