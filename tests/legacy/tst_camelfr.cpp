/*
 * Checks the CamelFr status panel: its form, and how Prikazi shows the driver's error flags in the
 * check boxes.
 */
#include "legacy/camel.h"
#include "legacy/camelfr.h"

#include <QCheckBox>
#include <QLabel>
#include <QTest>

class tst_camelfr : public QObject
{
    Q_OBJECT

private slots:
    void statusPanel();
};

void tst_camelfr::statusPanel()
{
    CamelFr frame;
    QCOMPARE(frame.size(), QSize(273, 126));
    QCOMPARE(frame.Naslov->text(), QStringLiteral("Camel BMC"));
    QVERIFY(frame.Naslov->font().bold());
    QCOMPARE(frame.portFrame->objectName(), QStringLiteral("PortFr"));
    // Ticked by hand: without a driver Prikazi leaves the tick alone, while with one it is
    // cleared, because errOpstaGreska is false there.
    frame.opstaGreska->setChecked(true);
    frame.Prikazi();
    QVERIFY(frame.opstaGreska->isChecked());
    Camel camel;
    camel.errPapir = true;
    camel.errDisplej = true;
    frame.DodijeliCamel(&camel);
    frame.Prikazi();
    QVERIFY(frame.nemaPapira->isChecked());
    QVERIFY(frame.greskaDisplej->isChecked());
    QVERIFY(!frame.opstaGreska->isChecked());
}

QTEST_MAIN(tst_camelfr)
#include "tst_camelfr.moc"
