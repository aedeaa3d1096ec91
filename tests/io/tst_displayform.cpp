/*
 * Constructs the form without showing it and checks what its constructor leaves behind.
 */
#include "io/forms/displayform.h"

#include <QLabel>
#include <QLayout>
#include <QTest>
#include <QToolButton>

class TestDisplayForm : public QObject
{
    Q_OBJECT

private slots:
    void widgets()
    {
        DisplayForm form;
        QCOMPARE(form.objectName(), QStringLiteral("DisplayForm"));
        QCOMPARE(form.size(), QSize(304, 80));
        QCOMPARE(form.windowTitle(), QStringLiteral("Form"));
        // The lookup goes by object name, so renaming the label in the form gives null here, and
        // QVERIFY stops the test before the pointer is used.
        auto *text = form.findChild<QLabel *>(QStringLiteral("text"));
        QVERIFY(text);
        QCOMPARE(text->text(), QStringLiteral("V25-UI1"));
        QCOMPARE(text->font().pointSize(), 24);
        QCOMPARE(text->alignment(), Qt::AlignCenter);
        // Five parts mean four newlines, so a trailing newline in the style sheet counts too.
        QCOMPARE(text->styleSheet().split(QLatin1Char('\n')).size(), 5);
        QVERIFY(text->styleSheet().contains(QStringLiteral("border-radius: 10px;")));
        auto *edit = form.findChild<QToolButton *>(QStringLiteral("edit"));
        QVERIFY(edit);
        QVERIFY(edit->autoRaise());
        QCOMPARE(edit->iconSize(), QSize(48, 48));
        // An icon whose image could not be loaded yields a null pixmap.
        QVERIFY(!edit->icon().pixmap(48, 48).isNull());
        QCOMPARE(form.layout()->spacing(), 2);
        QCOMPARE(form.layout()->contentsMargins(), QMargins(2, 2, 2, 2));
    }
};

QTEST_MAIN(TestDisplayForm)
#include "tst_displayform.moc"
