/*
 * Decides for each article whether the printer's stored copy can be relied on, has to be read
 * back, or has to be programmed again. verify() puts an article into itemsToRead or
 * itemsToProgram; received() and programmed() take it out when the printer answers, and received()
 * may move it on to programming. Matching copies are kept in verifiedItems, which later calls
 * compare against without asking the printer. The maps and the error count belong to the printer
 * and are touched under printerLock, which is released before notify(), as notify() takes it
 * itself.
 */
#include "articlecheck.h"

#include "catalogue/item.h"
#include "catalogue/itemmodel.h"
#include "core/money.h"
#include "fiscal/fiscalprinter.h"
#include "fiscal/printerlog.h"

#include <QCoreApplication>
#include <QMutexLocker>

namespace {

QString money(double value)
{
    return QString::number(value, 'f', 2);
}

} // namespace

ArticleCheck::ArticleCheck(FiscalPrinter &printer)
    : m_printer(printer)
{
}

// Returns a bit mask, so several differences can be reported together: a changed name and price
// give 1 | 4 = 5, and 0 means the copy still matches.
int ArticleCheck::differences(const FPItem &catalogue, const FPItem &stored, bool canChangePrice)
{
    int found = Same;
    if (catalogue.name != stored.name)
        found |= Name;
    if (catalogue.taxGroup != stored.taxGroup)
        found |= TaxGroup;
    // Compared in cents: a difference below half a cent is no change.
    if (!canChangePrice && !Money::fromDecimals(stored.price - catalogue.price).isZero())
        found |= Price;
    return found;
}

void ArticleCheck::verifyId(int id)
{
    Item *item = static_cast<Item *>(ItemModel::instance()->idMap.value(id));
    if (!item) {
        qCCritical(lcPrinter) << m_printer.objectName() << "Preskocena verifikacija, artikal nije pronadjen " << id;
        return;
    }
    verify(item);
}

// Ends in one of four ways: nothing when the article is already queued, a read-back when the
// printer's copy is unknown, an immediate success when it matches, or a programming when it
// differs.
void ArticleCheck::verify(Item *item)
{
    if (!item)
        return;
    const QString name = m_printer.objectName();
    const int id = item->fiscalId();
    bool reading = false;
    bool programming = false;
    bool known = false;
    FPItem stored;
    {
        // The maps are read in one locked step so the flags and the stored copy belong to the same
        // moment. For an unknown article stored is a default value, and it is not used below.
        QMutexLocker lock(&m_printer.printerLock);
        reading = m_printer.itemsToRead.contains(id);
        programming = m_printer.itemsToProgram.contains(id);
        known = m_printer.verifiedItems.contains(id);
        stored = m_printer.verifiedItems.value(id);
    }
    // No outcome is announced here; that comes when the printer answers the request already
    // queued.
    if (reading) {
        qCDebug(lcPrinter) << name << "Verifikacija artikla u toku, nije potrebna nova" << item->id() << item->name();
        return;
    }
    if (programming) {
        qCDebug(lcPrinter) << name << "Programiranje artikla u toku, nije potrebna novo" << item->id() << item->name();
        return;
    }
    qCDebug(lcPrinter) << name << "Provjera artikla " << item->id() << item->name();
    if (!known) {
        QMutexLocker lock(&m_printer.printerLock);
        // Checked again because the lock was released since the flags were read. The check keeps
        // an article from waiting in both maps at once.
        if (!m_printer.itemsToProgram.contains(id))
            m_printer.itemsToRead.insert(id, item);
        return;
    }
    const FPItem article = m_printer.fpItem(item);
    const int changed = differences(article, stored, m_printer.canChangePrice());
    if (changed & Name)
        qCWarning(lcPrinter) << name << "Naziv artikla promijenjen nakon provjere, u bazi " << item->fiscalName()
                             << ",  u stampacu" << stored.name;
    if (changed & TaxGroup)
        qCWarning(lcPrinter) << name << "Poreska grupa artikla promijenjena nakon provjere, u bazi " << article.taxGroup
                             << ",  u stampacu" << stored.taxGroup;
    if (changed & Price)
        qCWarning(lcPrinter) << name << "Cijena artikla promijenjena nakon provjere, u bazi " << money(article.price)
                             << ",  u stampacu" << money(stored.price);
    // Nothing has to be sent, so the outcome is announced straight away.
    if (changed == Same) {
        qCDebug(lcPrinter) << name << "Artikal ranije verifikovan " << stored;
        notify(item, true);
        return;
    }
    QMutexLocker lock(&m_printer.printerLock);
    // The same second look as for the read-back: a read-back queued in the meantime goes first,
    // and its answer decides about programming.
    if (!m_printer.itemsToRead.contains(id))
        m_printer.itemsToProgram.insert(id, item);
}

void ArticleCheck::verifyAll()
{
    {
        // The count must be cleared before the loop, because verify() can reach notify(), which
        // reads the count and may print the summary.
        QMutexLocker lock(&m_printer.printerLock);
        m_printer.verifyErrors = 0;
    }
    const QString name = m_printer.objectName();
    qCInfo(lcPrinter) << name << "Zapoceta verifikacija artikala na fiskalnom stampacu";
    ItemModel *model = ItemModel::instance();
    int count = 0;
    for (int row = 0; row < model->rowCount(); ++row) {
        Item *item = model->at(row);
        if (!item)
            continue;
        // An article with price 0 is neither checked nor counted.
        if (item->price() == 0) {
            qCDebug(lcPrinter) << name << "Cijena artikla 0, preskocena verifikacija";
            continue;
        }
        verify(item);
        ++count;
    }
    qCInfo(lcPrinter).noquote()
        << name << QCoreApplication::translate("FiscalPrinter", "Ucitano %1 artikala za verifikaciju").arg(count);
}

// Handles a read-back answer. Taking the article out of itemsToRead also tells a requested answer
// from one read by hand, which finds no entry and is just logged.
void ArticleCheck::received(FPItem fpitem)
{
    Item *item = nullptr;
    {
        QMutexLocker lock(&m_printer.printerLock);
        // An empty answer may lack the number. If article 42 was asked for and is still waiting,
        // an empty answer with id 0 is counted as the answer for 42.
        if (fpitem.isEmpty() && fpitem.id == 0 && m_printer.itemsToRead.contains(m_readingId))
            fpitem.id = m_readingId;
        item = m_printer.itemsToRead.take(fpitem.id);
    }
    const QString name = m_printer.objectName();
    if (!item) {
        qCWarning(lcPrinter) << name << "Izvrseno RUCNO citanje artikla " << fpitem;
        return;
    }
    const FPItem article = m_printer.fpItem(item);
    if (fpitem.isEmpty()) {
        // Price is not part of this comparison. The printer's own price is stored with the copy,
        // and a later verify() weighs it in differences().
        qCWarning(lcPrinter) << name << "Artikal nije pronadjen, potrebno je programiranje" << fpitem;
    } else if (fpitem.id == article.id && fpitem.name == article.name && fpitem.taxGroup == article.taxGroup) {
        qCInfo(lcPrinter) << name << "Artikal verifikovan na fiskalnom " << fpitem;
        {
            QMutexLocker lock(&m_printer.printerLock);
            m_printer.verifiedItems.insert(fpitem.id, fpitem);
        }
        notify(item, true);
        return;
    } else {
        qCWarning(lcPrinter).noquote() << "Artikal se razlikuje, potrebno programiranje"
                                       << "\nu aplikaciji: " << article << "\nu fiskalnom:  " << fpitem;
    }
    // Both a missing and a differing article end up here. Nothing is announced yet, since the
    // outcome depends on the programming that follows.
    QMutexLocker lock(&m_printer.printerLock);
    m_printer.itemsToProgram.insert(article.id, item);
}

// Handles the result of a programming. A number with no entry in itemsToProgram was programmed by
// hand and changes no state here.
void ArticleCheck::programmed(int fpid, bool success)
{
    Item *item = nullptr;
    {
        QMutexLocker lock(&m_printer.printerLock);
        item = m_printer.itemsToProgram.take(fpid);
    }
    const QString name = m_printer.objectName();
    if (!item) {
        if (success)
            qCWarning(lcPrinter) << name << "Izvrseno RUCNO programiranje artikla fp:" << fpid;
        else
            qCCritical(lcPrinter) << name << "RUCNO programiranje artikla fp:" << fpid << "NIJE izvrseno";
        return;
    }
    const FPItem article = m_printer.fpItem(item);
    // The answer carries just a number and a result, so the catalogue's own data are remembered as
    // what the printer now holds. After a failure verifiedItems stays as it was, and the article
    // is out of the queue until verify() is called again.
    if (success) {
        {
            QMutexLocker lock(&m_printer.printerLock);
            m_printer.verifiedItems.insert(article.id, article);
        }
        qCInfo(lcPrinter) << name << "Izvrseno programiranje artikla " << article;
    } else {
        qCCritical(lcPrinter) << name << "Programiranje artikla " << article << "NIJE izvrseno";
    }
    notify(item, success);
}

// The article must already be out of both maps when this is called after a printer answer, or the
// round could not be seen as finished.
void ArticleCheck::notify(Item *item, bool success)
{
    // Emitted without the lock, so a directly connected slot may call back into code that takes
    // it.
    if (success)
        emit m_printer.itemVerified(item);
    else
        emit m_printer.itemFailed(item);
    bool done = false;
    int errors = 0;
    {
        // Counting the error, testing for the end and clearing the count happen in one locked
        // step. Two failures and then a last success therefore report 2 once, and the next round
        // starts from 0.
        QMutexLocker lock(&m_printer.printerLock);
        if (!success)
            ++m_printer.verifyErrors;
        done = m_printer.itemsToRead.isEmpty() && m_printer.itemsToProgram.isEmpty();
        errors = m_printer.verifyErrors;
        if (done)
            m_printer.verifyErrors = 0;
    }
    if (!done)
        return;
    if (errors <= 0)
        qCInfo(lcPrinter) << m_printer.objectName() << "Verifikacija artikala zavrsena uspjesno";
    else
        qCCritical(lcPrinter) << m_printer.objectName() << "Verifikacija artikala zavrsena, broj gresaka: " << errors;
}
