/*
 * Loads a stored document into a single receipt and sends that receipt to the bound fiscal
 * printer. The menu entries do not know their windows: each carries a form name that openForm
 * looks up in a process-wide table of factories, so a form has to be registered before its entry
 * is used. Printer, user and home are set by id, and each change is announced after the new state
 * is in place.
 */
#include "pointofsale.h"

#include "fiscal/fiscalprinter.h"
#include "fiscal/fpreceipt.h"
#include "sale/fiscalprinterlookup.h"
#include "sale/receipt.h"
#include "sale/salelog.h"

#include <QAction>
#include <QCoreApplication>
#include <QHash>
#include <QIcon>
#include <QMenu>
#include <QWidget>

namespace {

QHash<QString, PointOfSale::FormFactory> &factories()
{
    // Built on the first call, so a form may register from a static initializer, whatever order
    // those run in.
    static QHash<QString, PointOfSale::FormFactory> map;
    return map;
}

} // namespace

void PointOfSale::setFormFactory(const QString &form, FormFactory factory)
{
    factories().insert(form, std::move(factory));
}

PointOfSale::PointOfSale(QObject *parent)
    : QObject(parent)
    , m_receipt(new Receipt(this))
    , m_user(QStringLiteral("user"))
    , m_home(QStringLiteral("subject"))
{
}

PointOfSale::~PointOfSale() = default;

void PointOfSale::setFiscalPrinterId(const QString &fiscalPrinterId)
{
    // A printer that cannot be bound ends here too, and no change is announced.
    if (fiscalPrinterId == m_fiscalPrinterId
        || !FiscalPrinterLookup::bind(fiscalPrinterId, m_printer, m_fiscalPrinterId, lcSale))
        return;
    emit fiscalPrinterIdChanged(fiscalPrinterId);
}

void PointOfSale::setUserId(int userId)
{
    if (userId == m_userId)
        return;
    // The record is loaded before the signal goes out, so a slot that reacts to the new id finds
    // the matching user.
    m_user.load(userId);
    m_userId = userId;
    emit userIdChanged(userId);
}

void PointOfSale::setHomeId(int homeId)
{
    if (homeId == m_homeId)
        return;
    m_home.load(homeId);
    m_homeId = homeId;
    emit homeIdChanged(homeId);
}

void PointOfSale::loadDocument(int id)
{
    // Cleared first, so that nothing of the document loaded before stays in the receipt.
    m_receipt->clear();
    m_receipt->load(unsigned(id));
    emit documentChanged();
}

void PointOfSale::saveDocument() { }

void PointOfSale::createDocument() { }

void PointOfSale::finishDocument() { }

void PointOfSale::printFiscalReceipt()
{
    if (!m_printer)
        return;
    FPReceipt *fiscal = m_receipt->fpReceipt();
    // Refilling a receipt the printer still holds would change what it prints.
    if (fiscal->isQueued() || fiscal->isPrinting()) {
        qCWarning(lcSale) << objectName() << "Racun je vec poslat na stampu";
        return;
    }
    m_receipt->fpReceiptLoad();
    m_printer->printReceipt(fiscal);
}

QMenu *PointOfSale::newMenu()
{
    // The texts are looked up in the MainWindow context, the same one QT_TRANSLATE_NOOP marks them
    // for below; the two must stay equal or the translations are not found.
    const auto tr = [](const char *text) { return QCoreApplication::translate("MainWindow", text); };
    auto *menu = new QMenu();
    menu->setTitle(objectName());
    menu->setObjectName(QStringLiteral("menuProdaja"));
    menu->addSeparator();
    const auto entry = [&](const char *name, const char *text, const QString &icon, const QString &form, bool home) {
        QAction *action = menu->addAction(tr(text));
        action->setObjectName(QString::fromLatin1(name));
        if (!icon.isEmpty())
            action->setIcon(QIcon(icon));
        // The flag is captured, not the store: m_homeId is read when the entry is triggered, so a
        // menu built before setHomeId still opens the right store. Entries without the flag pass
        // 0.
        connect(action, &QAction::triggered, this, [this, form, home]() { openForm(form, home ? m_homeId : 0); });
    };
    entry("actionSalesView", QT_TRANSLATE_NOOP("MainWindow", "Pregled prodaje"), QStringLiteral(":/RES/Scenario.png"),
          QStringLiteral("SalesForShiftForm"), true);
    entry("actionDocumentSearch", QT_TRANSLATE_NOOP("MainWindow", "Pretraga dokumenata"), QString(),
          QStringLiteral("DocumentSearchForm"), false);
    menu->addSeparator();
    entry("actionItemsStock", QT_TRANSLATE_NOOP("MainWindow", "Stanje artikala"), QStringLiteral(":/RES/Details.png"),
          QStringLiteral("StoreStockForm"), true);
    entry("actionItemHistory", QT_TRANSLATE_NOOP("MainWindow", "Kartica artikla"), QString(),
          QStringLiteral("ItemHistoryForm"), true);
    return menu;
}

void PointOfSale::openForm(const QString &form, int storeId)
{
    // An unregistered name yields an empty function, which must not be called; it ends in the same
    // error as a factory that returns null.
    const FormFactory factory = factories().value(form);
    QWidget *window = factory ? factory(storeId) : nullptr;
    if (!window) {
        qCCritical(lcSale) << "Forma nije dostupna " << form;
        return;
    }
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
}
