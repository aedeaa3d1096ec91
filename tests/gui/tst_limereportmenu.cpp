/*
 * Checks that the report menu offers a single action and that triggering it opens exactly one
 * visible report designer.
 */
#include "gui/report/limereportmenu.h"
#include "gui/report/reportdesigner.h"

#include <QAction>
#include <QApplication>
#include <QTest>

class TestLimeReportMenu : public QObject
{
    Q_OBJECT

private slots:
    void oneDesignerEntry()
    {
        LimeReportMenu menu;
        QCOMPARE(menu.objectName(), QStringLiteral("limeReportMenu"));
        QCOMPARE(menu.actions().size(), 1);
        QCOMPARE(menu.actions().first()->text(), QStringLiteral("Dizajner"));
        menu.actions().first()->trigger();
        int shown = 0;
        // trigger() returns nothing, so the designer is looked for among the top-level widgets,
        // and closed there so that it doesn't stay on screen.
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (qobject_cast<LimeReport::ReportDesigner *>(widget) && widget->isVisible()) {
                ++shown;
                widget->close();
            }
        }
        QCOMPARE(shown, 1);
    }
};

QTEST_MAIN(TestLimeReportMenu)
#include "tst_limereportmenu.moc"
