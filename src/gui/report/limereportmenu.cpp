#include "limereportmenu.h"

#include "gui/report/reportengine.h"

#include <QAction>

LimeReportMenu::LimeReportMenu(QWidget *parent)
    : QMenu(parent)
{
    setObjectName(QStringLiteral("limeReportMenu"));
    QAction *action = addAction(QStringLiteral("Dizajner"));
    connect(action, SIGNAL(triggered()), this, SLOT(showDesigner()));
}

void LimeReportMenu::showDesigner()
{
    // The same editor as the tools menu's "Report designer".
    LimeReport::ReportEngine engine;
    engine.designReport();
}
