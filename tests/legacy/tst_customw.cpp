/*
 * Drives the CustomW window through its child widgets, found by object name, with a Custom and a
 * port behind it. A click on the test button must send one frame through the port, and a click
 * made while a ticket is being sent must only write a notice to the log.
 */
#include "legacy/cport.h"
#include "legacy/custom.h"
#include "legacy/customw.h"

#include <QComboBox>
#include <QGraphicsView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

class tst_customw : public QObject
{
    Q_OBJECT

private slots:
    void testAndBusy();
};

void tst_customw::testAndBusy()
{
    CustomW window;
    QCOMPARE(window.size(), QSize(730, 613));
    QCOMPARE(window.findChild<QGraphicsView *>(QStringLiteral("graphicsView"))->maximumSize(), QSize(448, 595));
    auto *banka = window.findChild<QComboBox *>(QStringLiteral("Banka"));
    QCOMPARE(banka->count(), 4);
    QCOMPARE(banka->itemText(3), QStringLiteral("EEPROM 3"));
    QCOMPARE(window.findChild<QPlainTextEdit *>(QStringLiteral("plainTextEdit"))->toPlainText(),
             QStringLiteral("Slika mora biti crno bijela\nsa 448x595 rezolucijom"));
    CPort port;
    Custom custom;
    custom.DodijeliPort(&port);
    window.DodijeliCustom(&custom);
    QSignalSpy sent(&port, &CPort::PoslatPaket);
    window.findChild<QPushButton *>(QStringLiteral("Test"))->click();
    QCOMPARE(sent.count(), 1);
    QCOMPARE(sent.at(0).at(0).toByteArray().size(), 74);
    // Busy while it sends: a click then only says so.
    auto *log = window.findChild<QPlainTextEdit *>(QStringLiteral("Odgovor"));
    connect(&custom, &Custom::busyChanged, &window, [&window](bool busy) {
        if (busy)
            window.findChild<QPushButton *>(QStringLiteral("Ucitaj"))->click();
    });
    // The handler above runs inside this call, while busy is on, so its click lands in the middle
    // of the send.
    custom.PotvrdiStampu();
    QCOMPARE(log->toPlainText(), QStringLiteral("Zauzet"));
    // No longer busy: a second notice appended here would show as another line in the log.
    window.findChild<QPushButton *>(QStringLiteral("Posalji"))->click();
    QCOMPARE(log->toPlainText(), QStringLiteral("Zauzet"));
}

QTEST_MAIN(tst_customw)
#include "tst_customw.moc"
