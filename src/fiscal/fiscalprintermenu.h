#pragma once

#include "gui/toolbarinterface.h"

#include <QMenu>
#include <QPointer>
#include <QString>

class ActiveIcon;
class FiscalPrinter;

// Menu and tool bar of one fiscal printer: X and Z reports, receipt copy, cash drawer, the service and journal
// forms, and a status icon that follows the printer's ready, working and error signals.
class FiscalPrinterMenu : public QMenu, public ToolBarInterface
{
    Q_OBJECT
    Q_INTERFACES(ToolBarInterface)
    Q_PROPERTY(QString printer READ printer WRITE setPrinter NOTIFY printerChanged)

public:
    Q_INVOKABLE explicit FiscalPrinterMenu(QWidget *parent = nullptr);

    QString printer() const { return m_printer; }
    ActiveIcon *statusIcon() const { return m_statusIcon; }

signals:
    void printerChanged(QString printer);

public slots:
    void setPrinter(QString printer);
    void zReportShowDialog();
    void showInfoForm();
    void showKlenForm();

protected:
    QToolBar *newToolBar() override;

private:
    QString m_printer;
    QPointer<FiscalPrinter> fp;
    ActiveIcon *m_statusIcon;
};
