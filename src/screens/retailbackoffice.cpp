// The sales screen's shortcuts to the back-office windows.
#include "retail.h"

#include "gui/storestockform.h"
#include "sale/poscore.h"
#include "screens/documentform.h"
#include "screens/documentsearchform.h"
#include "screens/itemhistoryform.h"
#include "screens/salesforshiftform.h"

#include <QAction>
#include <QCoreApplication>
#include <QIcon>
#include <QMenu>

namespace {

// Every window here goes through this function, and no pointer to it is kept. Having no parent to
// delete it, a window would stay in memory after closing without the attribute that lets it delete
// itself.
void open(QWidget *window)
{
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
}

} // namespace

// The menu is returned without a parent, so the caller has to own or delete it. The actions are
// its children and go with it; a connection ends when its action or this screen is destroyed.
QMenu *Retail::newMenu()
{
    auto *menu = new QMenu(objectName());
    menu->setObjectName(QStringLiteral("menuProdaja"));
    auto action = [menu](const char *name, const char *text, const QString &icon) {
        // The texts are looked up in the MainWindow translation context, not in Retail's, so a
        // translation filed under Retail is not found here.
        auto *created = new QAction(QCoreApplication::translate("MainWindow", text), menu);
        created->setObjectName(QLatin1String(name));
        if (!icon.isEmpty())
            created->setIcon(QIcon(icon));
        return created;
    };
    QAction *salesView = action("actionSalesView", "Pregled prodaje", QStringLiteral(":/RES/Scenario.png"));
    QAction *documentSearch = action("actionDocumentSearch", "Pretraga dokumenata", QString());
    QAction *itemsStock = action("actionItemsStock", "Stanje artikala", QStringLiteral(":/RES/Details.png"));
    QAction *itemHistory = action("actionItemHistory", "Kartica artikla", QString());
    // Made, never added to the menu.
    QAction *salesDocument = action("actionSalesDocument", "Izaz robe", QString());
    salesDocument->setVisible(false);
    menu->addAction(salesView);
    menu->addAction(documentSearch);
    menu->addSeparator();
    menu->addAction(itemsStock);
    menu->addAction(itemHistory);
    connect(salesView, &QAction::triggered, this, &Retail::showSalesView);
    connect(documentSearch, &QAction::triggered, this, &Retail::showDocumentSearch);
    connect(itemsStock, &QAction::triggered, this, &Retail::showItemsStock);
    connect(itemHistory, &QAction::triggered, this, &Retail::showItemHistory);
    connect(salesDocument, &QAction::triggered, this, &Retail::showSalesDocument);
    return menu;
}

void Retail::showSalesView()
{
    bool isNumber = false;
    // With no engine isNumber stays false, and toInt clears it for an id that is not a whole
    // number; both open the form with store 0. An id of 12 opens it with 12.
    const int store = pos() ? pos()->storeId().toInt(&isNumber) : 0;
    open(new SalesForShiftForm(isNumber ? store : 0));
}

void Retail::showItemHistory()
{
    open(new ItemHistoryForm(0));
}

void Retail::showItemsStock()
{
    open(new StoreStockForm(0));
}

void Retail::showDocumentSearch()
{
    open(new DocumentSearchForm);
}

void Retail::showSalesDocument()
{
    open(new DocumentForm);
}
