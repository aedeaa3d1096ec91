#pragma once

#include <QMenu>

// The report menu: one entry that opens the report template editor.
class LimeReportMenu : public QMenu
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit LimeReportMenu(QWidget *parent = nullptr);

public slots:
    void showDesigner();
};
