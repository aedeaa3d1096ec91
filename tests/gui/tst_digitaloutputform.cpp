/*
 * Builds one DigitalOutputForm and checks it in two passes: first the size, texts and style sheet
 * it holds, then the pixels its button yields once the window is on screen. The second pass
 * catches a style sheet that is stored but not drawn as meant.
 */
#include "gui/digitaloutputform.h"

#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QTest>
#include <QToolButton>

class TestDigitalOutputForm : public QObject
{
    Q_OBJECT

private slots:
    void builtAsDesigned()
    {
        DigitalOutputForm form;
        QCOMPARE(form.size(), QSize(152, 58));
        QCOMPARE(form.windowTitle(), QStringLiteral("Form"));
        auto *lamp = form.findChild<QToolButton *>(QStringLiteral("toolButton"));
        auto *label = form.findChild<QLabel *>(QStringLiteral("label"));
        QVERIFY(lamp && label);
        QCOMPARE(lamp->text(), QStringLiteral("0"));
        QCOMPARE(lamp->minimumSize(), QSize(40, 40));
        QCOMPARE(lamp->maximumSize(), QSize(40, 40));
        QCOMPARE(lamp->styleSheet(),
                 QStringLiteral("background-color: green;\n border-style: solid;\n border-width:2px;\n "
                                "border-radius:20px;\n border-color: red;"));
        QVERIFY(label->text().isEmpty());
        QVERIFY(form.findChild<QHBoxLayout *>(QStringLiteral("horizontalLayout")));

        // A green lamp with a red rim.
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        const QImage picture = lamp->grab().toImage();
        // On the 40 px button this is (20, 10): inside the 2 px border and above the middle, where
        // the text 0 is drawn.
        const QColor centre = picture.pixelColor(picture.width() / 2, picture.height() / 4);
        QVERIFY2(centre.green() > 100 && centre.red() < 60, qPrintable(centre.name()));
        // Row 1 is the second row of the 2 px border, at the top of the circle.
        const QColor rim = picture.pixelColor(picture.width() / 2, 1);
        QVERIFY2(rim.red() > 150 && rim.green() < 80, qPrintable(rim.name()));
    }
};

QTEST_MAIN(TestDigitalOutputForm)
#include "tst_digitaloutputform.moc"
