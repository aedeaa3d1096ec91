/*
 * Checks the widget that shows one printer: its state boxes, the nested port frame and the detail
 * window behind its button. setStampac binds the printer and creates, reuses or removes the port
 * frame according to the printer's port. A click on Detalji opens a Camel or Custom window by the
 * printer's kind, and Prikazi refreshes the boxes together with the nested frame and the open
 * Camel window.
 */
#include "legacy/camel.h"
#include "legacy/camelw.h"
#include "legacy/cport.h"
#include "legacy/custom.h"
#include "legacy/customw.h"
#include "legacy/portfr.h"
#include "legacy/stampac.h"
#include "legacy/stampacfr.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGraphicsView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

class tst_stampacfr : public QObject
{
    Q_OBJECT

private slots:
    // The detail windows are not owned by the frame and outlive it, so they are deleted here once
    // the test's own frame has left the stack.
    void cleanup() { qDeleteAll(QApplication::topLevelWidgets()); }
    void form();
    void camelPrinter();
    void customPrinterWindow();
    void otherKindsOpenNothing_data();
    void otherKindsOpenNothing();
    void portFrameFollowsThePrinter();
};

void tst_stampacfr::form()
{
    StampacFr frame;
    QCOMPARE(frame.size(), QSize(264, 107));
    QCOMPARE(frame.windowTitle(), QStringLiteral("Frame"));
    QCOMPARE(frame.Detalji->text(), QStringLiteral("Stampac"));
    QVERIFY(frame.Detalji->font().bold());
    QCOMPARE(frame.maloPapira->text(), QStringLiteral("Papir pri kraju"));
    QVERIFY(!frame.portFrame());
    // Without a printer nothing opens.
    frame.Detalji->click();
    QVERIFY(!frame.camelWindow() && !frame.customWindow());
    frame.Prikazi();
}

void tst_stampacfr::camelPrinter()
{
    CPort port;
    port.Opis = QStringLiteral("fp-port");
    Camel camel;
    camel.setPort(&port);
    camel.errPapir = true;
    camel.errOpstaGreska = true;
    Stampac printer(Stampac::StampacCAMEL);
    printer.camel = &camel;
    printer.zauzet = true;
    StampacFr frame;
    frame.setStampac(&printer);
    // The test gave the port to the Camel driver only; after binding, the printer holds it as
    // well, and the port frame depends on that.
    QCOMPARE(printer.port.data(), &port);
    QVERIFY(frame.portFrame());
    QCOMPARE(frame.portFrame()->port.data(), &port);
    frame.Prikazi();
    QVERIFY(frame.nemaPapira->isChecked());
    QVERIFY(frame.opstaGreska->isChecked());
    // For a Camel printer the boxes show the driver's flags: the printer's own busy flag is true,
    // yet the box stays empty.
    QVERIFY(!frame.zauzet->isChecked());
    QCOMPARE(frame.portFrame()->opis->text().contains(QStringLiteral("fp-port")), true);

    frame.Detalji->click();
    QPointer<CamelW> window = frame.camelWindow();
    QVERIFY(window);
    QVERIFY(window->isVisible());
    QCOMPARE(window->camel(), &camel);
    window->close();
    // Closing merely hides this window. The next click shows the same object again instead of
    // building a second one.
    QVERIFY(window);
    frame.Detalji->click();
    QCOMPARE(frame.camelWindow(), window.data());
    QVERIFY(window->isVisible());
    // The window is refreshed with the frame.
    camel.fiskalniMod = true;
    frame.Prikazi();
    QVERIFY(window->findChild<QCheckBox *>(QStringLiteral("fiskalniMod"))->isChecked());
    // Once the window is really destroyed the frame must report null, and the next click has to
    // create a new one.
    delete window;
    QVERIFY(!frame.camelWindow());
    frame.Detalji->click();
    QVERIFY(frame.camelWindow());
}

void tst_stampacfr::customPrinterWindow()
{
    Custom custom;
    Stampac printer(Stampac::StampacCUSTOM);
    printer.custom = &custom;
    StampacFr frame;
    frame.setStampac(&printer);
    QVERIFY(!frame.portFrame());
    frame.Detalji->click();
    QPointer<CustomW> window = frame.customWindow();
    QVERIFY(window);
    QCOMPARE(window->custom(), &custom);
    frame.Detalji->click();
    QCOMPARE(frame.customWindow(), window.data());
    // The window is not a child of the frame, so deleting the frame does not take it along.
    QCOMPARE(frame.findChildren<CustomW *>().size(), 0);
}

void tst_stampacfr::otherKindsOpenNothing_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("DATECS") << int(Stampac::StampacDATECS);
    QTest::newRow("EPSON") << int(Stampac::StampacEPSON);
    QTest::newRow("NULL") << int(Stampac::StampacNULL);
}

void tst_stampacfr::otherKindsOpenNothing()
{
    QFETCH(int, kind);
    Camel camel;
    Custom custom;
    // The braces matter: with parentheses this line would declare a function taking a parameter
    // named kind.
    Stampac printer { Stampac::EVrstaStampaca(kind) };
    // Both drivers are assigned, so the kind is the sole reason that no window opens.
    printer.camel = &camel;
    printer.custom = &custom;
    StampacFr frame;
    frame.setStampac(&printer);
    frame.Detalji->click();
    QVERIFY(!frame.camelWindow());
    QVERIFY(!frame.customWindow());
}

void tst_stampacfr::portFrameFollowsThePrinter()
{
    CPort first;
    CPort second;
    Stampac withPort(Stampac::StampacCUSTOM);
    withPort.port = &first;
    StampacFr frame;
    frame.setStampac(&withPort);
    QPointer<PortFr> portFrame = frame.portFrame();
    QVERIFY(portFrame);
    QCOMPARE(portFrame->parentWidget(), &frame);
    withPort.port = &second;
    frame.setStampac(&withPort);
    // The existing frame object is kept and given the new port, so pointers to it stay valid
    // across a rebinding.
    QCOMPARE(frame.portFrame(), portFrame.data());
    QCOMPARE(portFrame->port.data(), &second);
    // A printer without a port takes the frame away.
    Stampac without(Stampac::StampacCUSTOM);
    frame.setStampac(&without);
    // The pointer is null with no event loop in between, so setStampac deletes the frame at once.
    QVERIFY(!portFrame);
    QVERIFY(!frame.portFrame());
}

QTEST_MAIN(tst_stampacfr)
#include "tst_stampacfr.moc"
