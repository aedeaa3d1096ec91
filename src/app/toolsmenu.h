#pragma once

#include <QMenu>

// The tools menu: CRC calculator, desktop calculator, object explorer, report designer, the database drop and,
// on request, a communication monitor entry for every byte-stream device.
class ToolsMenu : public QMenu
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit ToolsMenu(QWidget *parent = nullptr);

public slots:
    void showCrcCalculator();
    void showCalculator();
    void showObjectExplorer();
    void showPortMonitor();
    void generatePortMonitorMenu();
    void showDesigner();
};
