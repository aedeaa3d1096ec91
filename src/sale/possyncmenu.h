#pragma once

#include "gui/toolbarinterface.h"
#include "sale/possync.h"

#include <QMenu>
#include <QPointer>
#include <QString>
#include <QToolBar>

class PosSync;
class QAction;

// Menu and tool bar of a synchronising engine found by path: send, receive, and loading a pro-invoice, an
// invoice or a service order by id. The action icons follow the engine's state icons.
class PosSyncMenu : public QMenu, public ToolBarInterface
{
    Q_OBJECT
    Q_INTERFACES(ToolBarInterface)
    Q_PROPERTY(QString posSync READ posSync WRITE setPosSync NOTIFY posSyncChanged)

public:
    Q_INVOKABLE explicit PosSyncMenu(QWidget *parent = nullptr);

    QString posSync() const { return m_posSync; }
    PosSync *bound() const { return m_sync; }
    QToolBar *toolBar() const { return m_toolBar; }

signals:
    void posSyncChanged(QString posSync);

public slots:
    void setPosSync(QString posSync);
    void getProinvoice();
    void getInvoice();
    void getServiceOrder();
    void setToolbarActions();

protected:
    QToolBar *newToolBar() override;

private:
    // Asks for the id and pulls the document of the type.
    void load(const QString &okText, const QString &suffix, const QString &label, const QString &type);

    QString m_posSync;
    QPointer<PosSync> m_sync;
    QPointer<QToolBar> m_toolBar;
    QPointer<QAction> m_send;
    QPointer<QAction> m_receive;
};
