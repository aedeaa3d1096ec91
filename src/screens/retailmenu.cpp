/*
 * Builds the sales menu and opens a separate window for each of its actions. The constructor
 * creates the actions and connects them to the show slots, which create a form and pass it to
 * open(). The sales overview, store stock and item history are created with the current store id,
 * so setRetailId() has to come before them. Only the sales overview is remembered, which keeps it
 * to one window; the other entries open a further window on each call.
 */
#include "retailmenu.h"

#include "gui/storestockform.h"
#include "sale/itemstockform.h"
#include "sale/poscore.h"
#include "screens/documentform.h"
#include "screens/documentsearchform.h"
#include "screens/itemhistoryform.h"
#include "screens/salesforshiftform.h"

#include <QAction>
#include <QIcon>

namespace {

// A window of its own, gone when the user closes it.
void open(QWidget *window)
{
    // Nobody else here deletes the windows: they are created without the menu as parent, and
    // closing is what frees them.
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
}

} // namespace

RetailMenu::RetailMenu(QWidget *parent)
    : QMenu(parent)
{
    setObjectName(QStringLiteral("menuProdaja"));
    auto *salesDocument = new QAction(QIcon(QStringLiteral(":/RES/Scenario.png")), tr("Izlaz robe"), this);
    // The action is connected below like the others, but while it is hidden the menu does not
    // offer it.
    salesDocument->setVisible(false);
    addAction(salesDocument);
    addSeparator();
    auto *salesView = new QAction(QIcon(QStringLiteral(":/RES/money_bag_euro.png")), tr("Pregled prodaje"), this);
    addAction(salesView);
    auto *documentSearch = new QAction(QIcon(QStringLiteral(":/RES/file_search.png")), tr("Pretraga dokumenata"), this);
    addAction(documentSearch);
    addSeparator();
    auto *storeStock = new QAction(QIcon(QStringLiteral(":/RES/Stock.png")), tr("Stanje magacina"), this);
    addAction(storeStock);
    auto *itemStock = new QAction(QIcon(QStringLiteral(":/RES/Stock.png")), tr("Stanje artikla"), this);
    addAction(itemStock);
    auto *itemHistory = new QAction(QIcon(QStringLiteral(":/RES/Product.png")), tr("Kartica artikla"), this);
    addAction(itemHistory);

    connect(salesDocument, &QAction::triggered, this, &RetailMenu::showSalesDocument);
    connect(salesView, &QAction::triggered, this, &RetailMenu::showSalesView);
    connect(documentSearch, &QAction::triggered, this, &RetailMenu::showDocumentSearch);
    connect(storeStock, &QAction::triggered, this, &RetailMenu::showStoreStock);
    connect(itemStock, &QAction::triggered, this, &RetailMenu::showItemStock);
    connect(itemHistory, &QAction::triggered, this, &RetailMenu::showItemHistory);
}

RetailMenu::~RetailMenu() = default;

void RetailMenu::showSalesView()
{
    // The QPointer turns null by itself when the closed window is deleted, so a window that is
    // gone is not raised and the next call creates a new one.
    if (m_salesView) {
        m_salesView->activateWindow();
        m_salesView->raise();
        return;
    }
    m_salesView = new SalesForShiftForm(m_retailId);
    open(m_salesView);
}

void RetailMenu::showStoreStock()
{
    open(new StoreStockForm(m_retailId));
}

void RetailMenu::showSalesDocument()
{
    open(new DocumentForm);
}

void RetailMenu::showItemHistory()
{
    open(new ItemHistoryForm(m_retailId));
}

void RetailMenu::showDocumentSearch()
{
    open(new DocumentSearchForm);
}

void RetailMenu::showItemStock()
{
    open(new ItemStockForm);
}

// Setting the same id again emits nothing. A new id is used for windows opened from now on; those
// already open got theirs when they were created, and this method does not reach them.
void RetailMenu::setRetailId(int retailId)
{
    if (m_retailId == retailId)
        return;
    m_retailId = retailId;
    emit retailIdChanged(retailId);
}
