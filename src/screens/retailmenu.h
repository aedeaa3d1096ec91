#pragma once

#include "screens/salesforshiftform.h"

#include <QMenu>
#include <QPointer>

class SalesForShiftForm;

// The back-office menu of the sales module: the sales overview, document search, stock views and the item card
// as separate windows, the store-bound ones for store retailId.
class RetailMenu : public QMenu
{
    Q_OBJECT
    Q_PROPERTY(int retailId READ getRetailId WRITE setRetailId NOTIFY retailIdChanged)

public:
    Q_INVOKABLE explicit RetailMenu(QWidget *parent = nullptr);
    // The sales overview stays open as its own window.
    ~RetailMenu() override;

    int getRetailId() const { return m_retailId; }
    // The sales overview this menu opened, while it is open.
    SalesForShiftForm *salesView() const { return m_salesView; }

signals:
    void retailIdChanged(int retailId);

public slots:
    // One overview per menu: raises the open one, else opens a new one.
    void showSalesView();
    void showStoreStock();
    void showSalesDocument();
    void showItemHistory();
    void showDocumentSearch();
    void showItemStock();
    void setRetailId(int retailId);

private:
    int m_retailId = 0;
    QPointer<SalesForShiftForm> m_salesView;
};
