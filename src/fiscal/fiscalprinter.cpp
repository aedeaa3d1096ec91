#include "fiscalprinter.h"

#include "catalogue/item.h"
#include "catalogue/itemmodel.h"
#include "catalogue/tax.h"
#include "core/clock.h"
#include "core/money.h"
#include "core/prompt.h"
#include "database/baza.h"
#include "fiscal/fiscalclosuremodel.h"
#include "fiscal/fiscalprinterform.h"
#include "fiscal/printerlog.h"
#include "fiscal/printerquestions.h"
#include "fiscal/receiptlayout.h"
#include "fiscal/receiptrecord.h"
#include "io/command.h"
#include "registry/objectmodel.h"

#include <QCoreApplication>
#include <QFile>
#include <QLocale>
#include <QMetaType>
#include <QMutexLocker>
#include <QStringList>
#include <QThread>
#include <QTimer>
#include <QtGlobal>

#include <cmath>

namespace {

QString money(double value)
{
    return QString::number(value, 'f', 2);
}

QString shortest(double value)
{
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

} // namespace

FiscalPrinter::FiscalPrinter(QObject *parent)
    : CommandProcessor(parent)
    , taxModel(new FiscalTaxModel())
{
    // Queued deliveries between the printer's thread and its callers carry these.
    qRegisterMetaType<FPSale>("FPSale");
    qRegisterMetaType<FPItem>("FPItem");
    qRegisterMetaType<FPPayment>("FPPayment");
    qRegisterMetaType<FPReceipt *>("FPReceipt*");
    qRegisterMetaType<Item *>("Item*");
    qRegisterMetaType<QList<double>>("QList<double>");
}

FiscalPrinter::~FiscalPrinter()
{
    stop();
    delete taxModel;
}

bool FiscalPrinter::stop(int ms)
{
    return m_worker.stop(ms);
}

void FiscalPrinter::defineStatus(int id, const QString &name, const QVariant &value)
{
    statusValues.insert(id, value);
    statusNames.insert(id, name);
}

void FiscalPrinter::notImplemented()
{
    setLastError(tr("Komanda nije implementirana za ovaj model stampaca"));
}

void FiscalPrinter::unsupported(const char *operation)
{
    qCWarning(lcPrinter).noquote() << objectName() << "Komanda nije podrzana za ovaj model fiskalnog stampaca"
                                   << QStringLiteral("(%1)").arg(QLatin1String(operation));
}

void FiscalPrinter::zReport()
{
    m_worker.call([this]() { doZReport(); });
}

void FiscalPrinter::xReportInfo()
{
    m_worker.call([this]() { doXReportInfo(); });
}

void FiscalPrinter::xReport()
{
    m_worker.call([this]() { doXReport(); });
}

void FiscalPrinter::lastReceiptCopy()
{
    m_worker.call([this]() { doLastReceiptCopy(); });
}

void FiscalPrinter::deposit(double amount)
{
    m_worker.call([this, amount]() { doDeposit(amount); });
}

void FiscalPrinter::openDrawer()
{
    m_worker.call([this]() { doOpenDrawer(); });
}

void FiscalPrinter::test()
{
    m_worker.call([this]() { doTest(); });
}

void FiscalPrinter::setDateTime()
{
    m_worker.call([this]() { doSetDateTime(); });
}

void FiscalPrinter::sumReportByDate(QDateTime from, QDateTime to)
{
    m_worker.call([this, from, to]() { doSumReportByDate(from, to); });
}

void FiscalPrinter::detailReportByDate(QDateTime from, QDateTime to)
{
    m_worker.call([this, from, to]() { doDetailReportByDate(from, to); });
}

void FiscalPrinter::sumReportByNumber(uint from, uint to)
{
    m_worker.call([this, from, to]() { doSumReportByNumber(from, to); });
}

void FiscalPrinter::detailReportByNumber(uint from, uint to)
{
    m_worker.call([this, from, to]() { doDetailReportByNumber(from, to); });
}

void FiscalPrinter::displayFPSale(FPSale sale, double total)
{
    m_worker.call([this, sale, total]() { doDisplayFPSale(sale, total); });
}

void FiscalPrinter::clearDisplay()
{
    m_worker.call([this]() { doClearDisplay(); });
}

void FiscalPrinter::loadReceipt(FPReceipt *receipt)
{
    m_worker.call([this, receipt]() { doLoadReceipt(receipt); });
}

void FiscalPrinter::deleteAllItems()
{
    m_worker.call([this]() { doDeleteAllItems(); });
}

void FiscalPrinter::getItem(uint id)
{
    m_worker.call([this, id]() { doGetItem(id); });
}

void FiscalPrinter::setItem(FPItem fpitem)
{
    m_worker.call([this, fpitem]() { doSetItem(fpitem); });
}

void FiscalPrinter::openReceipt()
{
    m_worker.call([this]() { doOpenReceipt(); });
}

void FiscalPrinter::registerSale(int item, double quantity, double price, double discountPrice, double discountPercent)
{
    m_worker.call([this, item, quantity, price, discountPrice, discountPercent]() {
        doRegisterSale(item, quantity, price, discountPrice, discountPercent);
    });
}

void FiscalPrinter::registerPayment(double received, int type)
{
    m_worker.call([this, received, type]() { doRegisterPayment(received, type); });
}

void FiscalPrinter::cancelReceipt()
{
    m_worker.call([this]() { doCancelReceipt(); });
}

void FiscalPrinter::closeReceipt()
{
    m_worker.call([this]() { doCloseReceipt(); });
}

void FiscalPrinter::openTicket()
{
    m_worker.call([this]() { doOpenTicket(); });
}

void FiscalPrinter::printTicketText(QString tekst)
{
    m_worker.call([this, tekst]() { doPrintTicketText(tekst); });
}

void FiscalPrinter::closeTicket()
{
    m_worker.call([this]() { doCloseTicket(); });
}

void FiscalPrinter::writeKlenCommand(QString command)
{
    m_worker.call([this, command]() { doWriteKlenCommand(command); });
}

void FiscalPrinter::printKlen(QDateTime from, QDateTime to)
{
    m_worker.call([this, from, to]() { doPrintKlen(from, to); });
}

void FiscalPrinter::readKlen(QDateTime from, QDateTime to)
{
    m_worker.call([this, from, to]() { doReadKlen(from, to); });
}

void FiscalPrinter::getFiscalModuleNumber()
{
    m_worker.call([this]() { doGetFiscalModuleNumber(); });
}

void FiscalPrinter::getSerialNumber()
{
    m_worker.call([this]() { doGetSerialNumber(); });
}

void FiscalPrinter::getVatNumber()
{
    m_worker.call([this]() { doGetVatNumber(); });
}

void FiscalPrinter::getTaxRates()
{
    m_worker.call([this]() { doGetTaxRates(); });
}

void FiscalPrinter::getPayments()
{
    m_worker.call([this]() { doGetPayments(); });
}

void FiscalPrinter::setTaxRate(int id, double value)
{
    m_worker.call([this, id, value]() { doSetTaxRate(id, value); });
}

void FiscalPrinter::setTaxRates()
{
    m_worker.call([this]() { doSetTaxRates(); });
}

void FiscalPrinter::setLogo()
{
    m_worker.call([this]() { doSetLogo(); });
}

void FiscalPrinter::checkUnresolved(uint id, int expectedNumber)
{
    m_worker.call([this, id, expectedNumber]() { doCheckUnresolved(id, expectedNumber); });
}

void FiscalPrinter::sendHeader(QString text)
{
    m_worker.call([this, text]() { doSendHeader(text); });
}

void FiscalPrinter::sendFooter(QString text)
{
    m_worker.call([this, text]() { doSendFooter(text); });
}

void FiscalPrinter::getHeader()
{
    m_worker.call([this]() { doGetHeader(); });
}

void FiscalPrinter::getFooter()
{
    m_worker.call([this]() { doGetFooter(); });
}

void FiscalPrinter::doZReport()
{
    unsupported("zReport");
}

void FiscalPrinter::doXReportInfo()
{
    unsupported("xReportInfo");
}

void FiscalPrinter::doXReport()
{
    unsupported("xReport");
}

void FiscalPrinter::doLastReceiptCopy()
{
    unsupported("lastReceiptCopy");
}

void FiscalPrinter::doDeposit(double)
{
    unsupported("deposit");
}

void FiscalPrinter::doOpenDrawer()
{
    unsupported("openDrawer");
}

void FiscalPrinter::doTest()
{
    unsupported("test");
}

void FiscalPrinter::doSetDateTime()
{
    unsupported("setDateTime");
}

void FiscalPrinter::doSumReportByDate(QDateTime, QDateTime)
{
    unsupported("sumReportByDate");
}

void FiscalPrinter::doDetailReportByDate(QDateTime, QDateTime)
{
    unsupported("detailReportByDate");
}

void FiscalPrinter::doSumReportByNumber(uint, uint)
{
    unsupported("sumReportByNumber");
}

void FiscalPrinter::doDetailReportByNumber(uint, uint)
{
    unsupported("detailReportByNumber");
}

void FiscalPrinter::doDisplayFPSale(FPSale, double)
{
    unsupported("displayFPSale");
}

void FiscalPrinter::doClearDisplay()
{
    unsupported("clearDisplay");
}

void FiscalPrinter::doDeleteAllItems()
{
    unsupported("deleteAllItems");
}

void FiscalPrinter::doGetItem(uint)
{
    unsupported("getItem");
}

void FiscalPrinter::doSetItem(FPItem)
{
    unsupported("setItem");
}

void FiscalPrinter::doOpenReceipt()
{
    unsupported("openReceipt");
}

void FiscalPrinter::doRegisterSale(int, double, double, double, double)
{
    unsupported("registerSale");
}

void FiscalPrinter::doRegisterPayment(double, int)
{
    unsupported("registerPayment");
}

void FiscalPrinter::doCancelReceipt()
{
    unsupported("cancelReceipt");
}

void FiscalPrinter::doCloseReceipt()
{
    unsupported("closeReceipt");
}

void FiscalPrinter::startTimeout()
{
    if (m_receiptTimeout <= 0)
        return;
    if (receiptTimer)
        receiptTimer->setInterval(m_receiptTimeout);
    emit timeoutStarted();
    qCDebug(lcPrinter) << objectName() << "Pokrenut timeout za stampu racuna" << m_receiptTimeout;
}

void FiscalPrinter::clearStatusValues()
{
    for (auto it = statusValues.begin(); it != statusValues.end(); ++it)
        it.value() = QVariant();
}

void FiscalPrinter::registerFPSale(FPSale fps)
{
    if (fps.totalMoney().isZero()) {
        qCWarning(lcPrinter) << "Iznos stavke 0, stavka se ne fiskalizuje ";
        return;
    }
    registerSale(fps.item, fps.quantity, fps.price, fps.discountPrice, fps.discountPercent);
}

void FiscalPrinter::registerFPPayment(FPPayment fpp)
{
    registerPayment(fpp.received, fpp.type);
}

void FiscalPrinter::doOpenTicket()
{
    ticketText.clear();
}

void FiscalPrinter::doPrintTicketText(QString tekst)
{
    ticketText += tekst + QStringLiteral("\r\n");
}

void FiscalPrinter::doCloseTicket()
{
    qCDebug(lcPrinter).noquote() << objectName() << "Pripremljen nefiskalni blok\r\n" + ticketText;
}

void FiscalPrinter::doWriteKlenCommand(QString)
{
    notImplemented();
}

void FiscalPrinter::doPrintKlen(QDateTime, QDateTime)
{
    notImplemented();
}

void FiscalPrinter::doReadKlen(QDateTime, QDateTime)
{
    notImplemented();
}

void FiscalPrinter::doGetFiscalModuleNumber()
{
    notImplemented();
}

void FiscalPrinter::doGetSerialNumber()
{
    notImplemented();
}

void FiscalPrinter::doGetVatNumber()
{
    notImplemented();
}

void FiscalPrinter::doGetTaxRates()
{
    notImplemented();
}

void FiscalPrinter::doGetPayments()
{
    notImplemented();
}

void FiscalPrinter::doSetTaxRate(int, double)
{
    notImplemented();
}

void FiscalPrinter::doSetTaxRates()
{
    notImplemented();
}

void FiscalPrinter::doSetLogo()
{
    qCWarning(lcPrinter) << objectName() << "Komanda nije podrzana za ovaj model fiskalnog stampaca";
}

void FiscalPrinter::cancelAll()
{
    QList<QPointer<Command>> dropped;
    int count = 0;
    {
        QMutexLocker lock(&printerLock);
        count = commands.size() + CommandProcessor::commands.size();
        commands.clear();
        dropped.append(current);
        dropped.append(CommandProcessor::commands);
        CommandProcessor::commands.clear();
    }
    qCWarning(lcPrinter) << "Stampa prekinuta obrisano " << count << "naredbi";
    // Deleted outside the lock: a deleted command announces it.
    for (const QPointer<Command> &command : dropped)
        delete command.data();
    // One at a time, so that the summary comes once, after the last one.
    for (QMap<int, Item *> *pending : { &itemsToRead, &itemsToProgram }) {
        for (;;) {
            Item *item = nullptr;
            {
                QMutexLocker lock(&printerLock);
                if (pending->isEmpty())
                    break;
                item = pending->take(pending->firstKey());
            }
            notifyItemVerified(item, false);
        }
    }
    // A journal read dropped with the queue has ended too.
    m_readingJournal = false;
    completeReceipt(false);
    if (m_checking) {
        // The check of an unresolved receipt starts again a little later.
        m_checking = false;
        m_checkAgainAt = Clock::elapsed() + 5000;
    }
    setWaitingResponse(false);
    setLastError(QString());
}

void FiscalPrinter::verifyItemId(int id)
{
    Item *item = static_cast<Item *>(ItemModel::instance()->idMap.value(id));
    if (!item) {
        qCCritical(lcPrinter) << objectName() << "Preskocena verifikacija, artikal nije pronadjen " << id;
        return;
    }
    verifyItem(item);
}

void FiscalPrinter::verifyItem(Item *item)
{
    if (!item)
        return;
    const int id = item->fiscalId();
    bool reading = false;
    bool programming = false;
    bool known = false;
    FPItem stored;
    {
        QMutexLocker lock(&printerLock);
        reading = itemsToRead.contains(id);
        programming = itemsToProgram.contains(id);
        known = verifiedItems.contains(id);
        stored = verifiedItems.value(id);
    }
    if (reading) {
        qCDebug(lcPrinter) << objectName() << "Verifikacija artikla u toku, nije potrebna nova" << item->id()
                           << item->name();
        return;
    }
    if (programming) {
        qCDebug(lcPrinter) << objectName() << "Programiranje artikla u toku, nije potrebna novo" << item->id()
                           << item->name();
        return;
    }
    qCDebug(lcPrinter) << objectName() << "Provjera artikla " << item->id() << item->name();
    if (!known) {
        QMutexLocker lock(&printerLock);
        if (!itemsToProgram.contains(id))
            itemsToRead.insert(id, item);
        return;
    }
    const FPItem article = fpItem(item);
    bool changed = false;
    if (article.name != stored.name) {
        qCWarning(lcPrinter) << objectName() << "Naziv artikla promijenjen nakon provjere, u bazi "
                             << item->fiscalName() << ",  u stampacu" << stored.name;
        changed = true;
    }
    if (article.taxGroup != stored.taxGroup) {
        qCWarning(lcPrinter) << objectName() << "Poreska grupa artikla promijenjena nakon provjere, u bazi "
                             << article.taxGroup << ",  u stampacu" << stored.taxGroup;
        changed = true;
    }
    // Compared in cents: a difference below half a cent is no change.
    if (!m_canChangePrice && !Money::fromDecimals(stored.price - article.price).isZero()) {
        qCWarning(lcPrinter) << objectName() << "Cijena artikla promijenjena nakon provjere, u bazi "
                             << money(article.price) << ",  u stampacu" << money(stored.price);
        changed = true;
    }
    if (!changed) {
        qCDebug(lcPrinter) << objectName() << "Artikal ranije verifikovan " << stored;
        notifyItemVerified(item, true);
        return;
    }
    QMutexLocker lock(&printerLock);
    if (!itemsToRead.contains(id))
        itemsToProgram.insert(id, item);
}

void FiscalPrinter::verifyAllItems()
{
    {
        QMutexLocker lock(&printerLock);
        verifyErrors = 0;
    }
    qCInfo(lcPrinter) << objectName() << "Zapoceta verifikacija artikala na fiskalnom stampacu";
    ItemModel *model = ItemModel::instance();
    int count = 0;
    for (int row = 0; row < model->rowCount(); ++row) {
        Item *item = model->at(row);
        if (!item)
            continue;
        if (item->price() == 0) {
            qCDebug(lcPrinter) << objectName() << "Cijena artikla 0, preskocena verifikacija";
            continue;
        }
        verifyItem(item);
        ++count;
    }
    qCInfo(lcPrinter).noquote() << objectName() << tr("Ucitano %1 artikala za verifikaciju").arg(count);
}

void FiscalPrinter::printReceipt(FPReceipt *receipt)
{
    if (!receipt)
        return;
    if (lcPrinter().isDebugEnabled())
        qCDebug(lcPrinter).noquote() << objectName() << QStringLiteral("Štampa računa: \n") + receiptPreview(receipt);

    // The same object again belongs to the print already queued; another one with its id gets an answer.
    const auto offered = [this, receipt]() {
        QMutexLocker lock(&printerLock);
        if (receipt == currentReceipt || receiptQueue.contains(receipt))
            return 1;
        for (const FPReceipt *waiting : qAsConst(receiptQueue)) {
            if (waiting->id == receipt->id)
                return 2;
        }
        return 0;
    };
    const QString duplicate = QStringLiteral("Račun već postoji u nizu za štampu...");
    int state = offered();
    if (state != 0) {
        qCCritical(lcPrinter) << objectName() << duplicate << receipt;
        if (state == 2) {
            setLastError(duplicate);
            receipt->error = duplicate;
            receipt->notifyFailed();
        }
        return;
    }

    const QString limits = limitError(receipt->sales, receipt->fiscal);
    if (!limits.isEmpty()) {
        setLastError(limits);
        receipt->error = limits;
        receipt->notifyFailed();
        return;
    }
    const double sales = receipt->salesSum();
    const double payments = receipt->paymentsSum();
    if (receipt->fiscal && !(std::fabs(payments) <= 1e13)) {
        setLastError(tr("Iznos placanja %1 je van granica fiskalnog stampaca").arg(shortest(payments)));
        receipt->error = m_lastError;
        receipt->notifyFailed();
        return;
    }
    if (receipt->fiscal && Money::fromFiscalSale(100 * (sales - payments)) > Money()) {
        setLastError(tr("Nedovoljno placanje %1 za iznos %2").arg(shortest(payments), shortest(sales)));
        receipt->error = m_lastError;
        receipt->notifyFailed();
        return;
    }

    bool print = true;
    if (m_confirm) {
        const Prompt::Question question = PrinterQuestions::receipt(receipt->fiscal, sales, m_confirmTimeout);
        print = Prompt::askOnGuiThread(question).accepted;
        if (!print)
            qCWarning(lcPrinter) << objectName() << "Korisnik nije potvrdio stampanje računa";
        // The closed dialog is repainted away; without one the receipt goes on without waiting for repaints.
        QCoreApplication::processEvents();
    }
    if (!print) {
        setLastError(QStringLiteral("Simulacija greške računa"));
        receipt->error = m_lastError;
        receipt->notifyFailed();
        return;
    }

    // Its time-out runs from the hand-off, also while the printer is busy with something else.
    receipt->waitingSince = Clock::elapsed();
    receipt->error.clear();
    receipt->unresolved = false;
    // Flagged before the printer's thread can see it, so that its end is never overwritten.
    receipt->setQueued(true);
    {
        QMutexLocker lock(&printerLock);
        // Another caller may have queued the same id while the cashier was asked.
        state = offered();
        if (state == 0)
            receiptQueue.append(receipt);
    }
    if (state == 0) {
        // An idle worker takes the receipt up at once instead of at its next tick.
        if (m_worker.isRunning())
            QMetaObject::invokeMethod(this, &FiscalPrinter::fastRollCall, Qt::QueuedConnection);
        return;
    }
    qCCritical(lcPrinter) << objectName() << duplicate << receipt;
    // The same object queued meanwhile keeps its flags and signals for that print.
    if (state == 2) {
        receipt->setQueued(false);
        setLastError(duplicate);
        receipt->error = duplicate;
        receipt->notifyFailed();
    }
}

void FiscalPrinter::loadReceiptEstimate(FPReceipt *receipt)
{
    const QStringList lines = ReceiptLayout::lines(receipt, m_textSize);
    test();
    openTicket();
    for (const QString &line : lines)
        printTicketText(line);
    closeTicket();
}

void FiscalPrinter::fiscalClosure(double total, int number)
{
    qCInfo(lcPrinter) << objectName()
                      << QStringLiteral("Z izvjestaj %1 ukupno %2")
                             .arg(number)
                             .arg(QString::number(total, 'g', QLocale::FloatingPointShortest));
    emit zReportCompleted(total, number);
}

void FiscalPrinter::setLastError(QString arg)
{
    const QString prefix = current ? current->name() : QString();
    if (arg == m_lastError) {
        emit lastErrorRepeted(arg);
        // Clearing an error that is already clear is no error.
        if (!arg.isEmpty()) {
            qCWarning(lcPrinter) << objectName() << prefix + QStringLiteral(" Greska: ") << arg;
            emit error();
        }
        return;
    }
    if (!arg.isEmpty()) {
        qCCritical(lcPrinter) << objectName() << prefix + QStringLiteral(" Greska: ") << arg;
        emit error();
    }
    m_lastError = arg;
    emit lastErrorChanged(arg);
}

void FiscalPrinter::setLastErrorCode(int code)
{
    const auto text = errorTexts.constFind(code);
    if (text != errorTexts.constEnd())
        setLastError(QString::number(code) + QStringLiteral(" - ") + text.value());
    else if (code != 0)
        setLastError(QString::number(code) + QStringLiteral(" (nepoznata greska)"));
    else
        setLastError(QString());
}

void FiscalPrinter::setReceiptTimeout(int receiptTimeout)
{
    if (m_receiptTimeout == receiptTimeout)
        return;
    m_receiptTimeout = receiptTimeout;
    emit receiptTimeoutChanged(receiptTimeout);
}

void FiscalPrinter::setConfirm(bool confirm)
{
    if (m_confirm == confirm)
        return;
    m_confirm = confirm;
    emit confirmChanged(confirm);
}

void FiscalPrinter::setBusy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    if (busy) {
        qCDebug(lcPrinter) << objectName() << "Fiskalni stampac zauzet, blokirano dodavanje komandi";
        emit working();
    } else {
        qCDebug(lcPrinter) << objectName() << "Fiskalni stampac slobodan za novi racun";
        emit ready();
    }
    emit busyChanged(busy);
}

void FiscalPrinter::setConfirmTimeout(int confirmTimeout)
{
    if (m_confirmTimeout == confirmTimeout)
        return;
    m_confirmTimeout = confirmTimeout;
    emit confirmTimeoutChanged(confirmTimeout);
}

void FiscalPrinter::createForm()
{
    qCDebug(lcPrinter) << objectName() << "Kreiram formu za fiskalni";
    auto *form = new FiscalPrinterForm;
    form->setAttribute(Qt::WA_DeleteOnClose);
    form->connectPrinter(this);
    form->show();
}

void FiscalPrinter::prependLastCommand()
{
    if (commands.size() > 1)
        commands.prepend(commands.takeLast());
}

void FiscalPrinter::setTextSize(int textSize)
{
    if (m_textSize == textSize)
        return;
    m_textSize = textSize;
    emit textSizeChanged(textSize);
}

void FiscalPrinter::setPaused(bool paused)
{
    if (m_paused == paused)
        return;
    m_paused = paused;
    emit pausedChanged(paused);
}

void FiscalPrinter::completeReceipt(bool success)
{
    if (receiptTimer)
        receiptTimer->stop();
    FPReceipt *receipt = nullptr;
    const bool mayBePrinted = receiptMayBePrinted;
    const int number = receiptNumber;
    const bool numberUnknown = m_numberUnknown;
    receiptMayBePrinted = false;
    receiptNumber = 0;
    m_numberUnknown = false;
    {
        QMutexLocker lock(&printerLock);
        receipt = currentReceipt;
        currentReceipt = nullptr;
    }
    if (!receipt) {
        if (success)
            qCWarning(lcPrinter) << objectName() << "Odstampan racun blok BEZ DOKUMENTA";
        else
            qCWarning(lcPrinter) << objectName() << "Racun BEZ DOKUMENTA nije odstampan ";
        return;
    }
    restartWaiting();
    if (success) {
        if (receipt->fiscal && numberUnknown) {
            qCWarning(lcPrinter).noquote()
                << objectName() << tr("Odstampan racun %1, fiskalni broj nepoznat").arg(receipt->id);
            receipt->setFiscalId(-1);
        } else if (receipt->fiscal) {
            qCInfo(lcPrinter) << objectName() << "Odstampan racun " << receipt->id << "Fiskalni ID" << m_lastReceiptId;
            receipt->setFiscalId(m_lastReceiptId);
        }
        if (mayBePrinted && receipt->fiscal) {
            // Kept until the number is stored: a stop before that must not make the sale look unprinted.
            {
                QMutexLocker lock(&printerLock);
                m_record.keepOutcome(receipt->id, receipt->fiscalId());
            }
            saveReceiptState();
        }
        receipt->setPrinting(false);
        receipt->setQueued(false);
        receipt->notifyCompleted();
        return;
    }
    receipt->error = m_lastError;
    receipt->setFiscalId(0);
    receipt->setPrinting(false);
    if (mayBePrinted && receipt->fiscal) {
        // The closing command went out unanswered: printed or not, only the printer can tell.
        int count = 0;
        {
            QMutexLocker lock(&printerLock);
            m_record.addUnresolved(receipt->id, number);
            count = m_record.unresolvedCount();
        }
        qCCritical(lcPrinter).noquote()
            << objectName() << tr("Racun %1 je mozda odstampan, provjeravam fiskalni stampac").arg(receipt->id);
        receipt->unresolved = true;
        if (receipt->error.isEmpty())
            receipt->error = tr("Fiskalni stampac nije potvrdio racun %1").arg(receipt->id);
        saveReceiptState();
        emit unresolvedCountChanged(count);
    } else {
        if (mayBePrinted)
            saveReceiptState();
        qCCritical(lcPrinter).noquote() << tr("Racun nije odstampan %1").arg(receipt->id);
    }
    receipt->setQueued(false);
    receipt->notifyFailed();
}

void FiscalPrinter::noteClosing()
{
    receiptMayBePrinted = true;
    saveReceiptState();
}

void FiscalPrinter::saveReceiptState()
{
    if (m_record.file().isEmpty())
        return;
    // One writer at a time: the engine acknowledges from its own thread.
    QMutexLocker lock(&printerLock);
    writeReceiptState();
}

void FiscalPrinter::writeReceiptState()
{
    const bool closing = receiptMayBePrinted && currentReceipt && currentReceipt->fiscal;
    const QString failure = m_record.save(closing ? currentReceipt->id : 0, closing ? receiptNumber : 0);
    if (!failure.isEmpty())
        qCCritical(lcPrinter).noquote() << objectName() << failure;
}

void FiscalPrinter::setReceiptStateFile(QString receiptStateFile)
{
    // An empty setting is the default file, never no record at all.
    if (receiptStateFile.isEmpty() && m_worker.isRunning())
        receiptStateFile = defaultReceiptStateFile();
    if (m_record.file() == receiptStateFile)
        return;
    const ReceiptRecord::Contents kept = ReceiptRecord::read(receiptStateFile);
    // Taken in before the file is named, so that it is written once, with all of them.
    const QString previous = m_record.file();
    {
        QMutexLocker lock(&printerLock);
        m_record.setFile(QString());
    }
    for (const ReceiptRecord::Entry &receipt : kept.unresolved)
        addUnresolved(receipt.id, receipt.number);
    {
        QMutexLocker lock(&printerLock);
        for (auto it = kept.outcomes.constBegin(); it != kept.outcomes.constEnd(); ++it)
            m_record.keepOutcome(it.key(), it.value());
        m_record.setFile(receiptStateFile);
        writeReceiptState();
        // What the old file held is in the new one now: left behind, it would be checked a second time.
        if (!previous.isEmpty() && previous != receiptStateFile)
            QFile::remove(previous);
    }
    emit receiptStateFileChanged(receiptStateFile);
}

QString FiscalPrinter::defaultReceiptStateFile() const
{
    QString name = ObjectModel::instance()->pathOf(this);
    if (name.isEmpty())
        name = QString::fromLatin1(metaObject()->className());
    return ReceiptRecord::defaultFile(
        name, (Baza::dbType + QLatin1Char('\n') + Baza::dbHost + QLatin1Char('\n') + Baza::dbName).toUtf8());
}

void FiscalPrinter::completeReceiptWithoutNumber()
{
    m_numberUnknown = true;
    completeReceipt(true);
}

void FiscalPrinter::doCheckUnresolved(uint, int)
{
    resolveReceipt(-1);
}

void FiscalPrinter::resolveReceipt(int fiscalId)
{
    ReceiptRecord::Entry done;
    int count = 0;
    {
        QMutexLocker lock(&printerLock);
        m_checking = false;
        if (!m_record.hasUnresolved())
            return;
        done = m_record.takeFirstUnresolved();
        count = m_record.unresolvedCount();
        // Kept until acknowledged: an engine that connects later still learns it.
        m_record.keepOutcome(done.id, fiscalId);
    }
    if (fiscalId > 0)
        qCInfo(lcPrinter).noquote() << objectName()
                                    << tr("Racun %1 je odstampan, fiskalni broj %2").arg(done.id).arg(fiscalId);
    else if (fiscalId < 0)
        qCWarning(lcPrinter).noquote() << objectName()
                                       << tr("Racun %1 je odstampan, fiskalni broj nepoznat").arg(done.id);
    else
        qCWarning(lcPrinter).noquote() << objectName() << tr("Racun %1 nije odstampan").arg(done.id);
    saveReceiptState();
    restartWaiting();
    emit receiptResolved(done.id, fiscalId);
    emit unresolvedCountChanged(count);
}

QMap<uint, int> FiscalPrinter::resolvedOutcomes() const
{
    QMutexLocker lock(const_cast<QRecursiveMutex *>(&printerLock));
    return m_record.outcomes();
}

void FiscalPrinter::acknowledgeOutcome(uint id)
{
    QMutexLocker lock(&printerLock);
    if (m_record.acknowledge(id))
        saveReceiptState();
}

QList<uint> FiscalPrinter::unresolvedReceipts() const
{
    QMutexLocker lock(const_cast<QRecursiveMutex *>(&printerLock));
    QList<uint> ids;
    for (const ReceiptRecord::Entry &receipt : m_record.unresolved())
        ids.append(receipt.id);
    return ids;
}

bool FiscalPrinter::isUnresolved(uint id) const
{
    return id != 0 && unresolvedReceipts().contains(id);
}

void FiscalPrinter::addUnresolved(uint id, int expectedNumber)
{
    int count = 0;
    {
        QMutexLocker lock(&printerLock);
        if (!m_record.addUnresolved(id, expectedNumber))
            return;
        count = m_record.unresolvedCount();
    }
    saveReceiptState();
    qCWarning(lcPrinter).noquote() << objectName()
                                   << tr("Racun %1 je mozda odstampan, provjeravam fiskalni stampac").arg(id);
    emit unresolvedCountChanged(count);
}

void FiscalPrinter::expireWaiting()
{
    if (m_receiptTimeout <= 0)
        return;
    const qint64 now = Clock::elapsed();
    QList<FPReceipt *> expired;
    {
        QMutexLocker lock(&printerLock);
        // Behind a receipt in print they wait for its end, which has a time-out of its own.
        if (currentReceipt)
            return;
        for (int i = 0; i < receiptQueue.size();) {
            FPReceipt *receipt = receiptQueue.at(i);
            if (now - receipt->waitingSince >= m_receiptTimeout)
                expired.append(receiptQueue.takeAt(i));
            else
                ++i;
        }
    }
    for (FPReceipt *receipt : qAsConst(expired)) {
        if (m_lastError.isEmpty())
            setLastError(tr("Fiskalni stampac ne odgovara"));
        receipt->error = m_lastError;
        qCCritical(lcPrinter).noquote() << objectName()
                                        << tr("Racun %1 nije zapocet za %2 ms").arg(receipt->id).arg(m_receiptTimeout);
        qCCritical(lcPrinter).noquote() << tr("Racun nije odstampan %1").arg(receipt->id);
        receipt->setFiscalId(0);
        receipt->setQueued(false);
        receipt->notifyFailed();
    }
}

void FiscalPrinter::setReadingJournal(bool reading)
{
    m_readingJournal = reading;
    // A long journal is no dead printer: the time-out of what waits behind it counts from its last line.
    if (reading)
        restartWaiting();
}

void FiscalPrinter::restartWaiting()
{
    const qint64 now = Clock::elapsed();
    QMutexLocker lock(&printerLock);
    for (FPReceipt *receipt : qAsConst(receiptQueue))
        receipt->waitingSince = qMax(receipt->waitingSince, now);
}

QString FiscalPrinter::limitError(const QList<FPSale> &sales, bool fiscal)
{
    return ReceiptLayout::limitError(sales, fiscal);
}

void FiscalPrinter::setVerifyItems(bool verifyItems)
{
    if (m_verifyItems == verifyItems)
        return;
    m_verifyItems = verifyItems;
    emit verifyItemsChanged(verifyItems);
}

void FiscalPrinter::setPrintEmpty(bool printEmpty)
{
    if (m_printEmpty == printEmpty)
        return;
    m_printEmpty = printEmpty;
    emit printEmptyChanged(printEmpty);
}

void FiscalPrinter::setItemCount(int itemCount)
{
    if (m_itemCount == itemCount)
        return;
    m_itemCount = itemCount;
    emit itemCountChanged(itemCount);
}

void FiscalPrinter::setItemSize(int itemSize)
{
    if (m_itemSize == itemSize)
        return;
    m_itemSize = itemSize;
    emit itemSizeChanged(itemSize);
}

void FiscalPrinter::setPrintBarCode(int printBarCode)
{
    if (m_printBarCode == printBarCode)
        return;
    m_printBarCode = printBarCode;
    emit printBarCodeChanged(printBarCode);
}

void FiscalPrinter::setDisplaySize(int displaySize)
{
    if (m_displaySize == displaySize)
        return;
    m_displaySize = displaySize;
    emit displaySizeChanged(displaySize);
}

void FiscalPrinter::setWaitingResponse(bool waitingResponse)
{
    if (m_waitingResponse == waitingResponse)
        return;
    m_waitingResponse = waitingResponse;
    emit waitingResponseChanged(waitingResponse);
}

void FiscalPrinter::setSerialNumber(QString serialNumber)
{
    if (m_serialNumber == serialNumber)
        return;
    m_serialNumber = serialNumber;
    emit serialNumberChanged(serialNumber);
}

void FiscalPrinter::setVatNumber(QString vatNumber)
{
    if (m_vatNumber == vatNumber)
        return;
    m_vatNumber = vatNumber;
    emit vatNumberChanged(vatNumber);
}

void FiscalPrinter::onTimer()
{
    if (m_paused)
        return;
    expireWaiting();
    enum Step { Nothing, Check, Read, Program, Idle, Print } step = Nothing;
    int id = 0;
    Item *item = nullptr;
    FPReceipt *receipt = nullptr;
    int waiting = 0;
    ReceiptRecord::Entry unresolved;
    {
        QMutexLocker lock(&printerLock);
        if (commands.isEmpty() && CommandProcessor::commands.isEmpty() && !currentReceipt) {
            if (m_record.hasUnresolved()) {
                // Nothing else prints before the printer tells what became of the receipt.
                if (!m_checking && !m_waitingResponse && Clock::elapsed() >= m_checkAgainAt) {
                    step = Check;
                    m_checking = true;
                    unresolved = m_record.firstUnresolved();
                }
            } else if (!itemsToRead.isEmpty()) {
                if (!m_waitingResponse) {
                    step = Read;
                    id = itemsToRead.firstKey();
                    m_readingId = id;
                }
            } else if (!itemsToProgram.isEmpty()) {
                if (!m_waitingResponse) {
                    step = Program;
                    id = itemsToProgram.firstKey();
                    item = itemsToProgram.first();
                }
            } else if (receiptQueue.isEmpty()) {
                step = Idle;
            } else {
                step = Print;
                waiting = receiptQueue.size();
                receipt = receiptQueue.takeFirst();
                currentReceipt = receipt;
            }
        }
    }
    switch (step) {
    case Check:
        qCDebug(lcPrinter).noquote() << objectName()
                                     << tr("Provjera racuna %1 na fiskalnom stampacu").arg(unresolved.id);
        checkUnresolved(unresolved.id, unresolved.number);
        break;
    case Read:
        qCDebug(lcPrinter) << objectName() << "Provjera artikla (getItem)" << id;
        getItem(uint(id));
        break;
    case Program: {
        const FPItem article = fpItem(item);
        qCDebug(lcPrinter) << objectName() << "Programiranje artikla  (setItem)" << id;
        setItem(article);
        break;
    }
    case Idle:
        setBusy(false);
        break;
    case Print:
        receiptMayBePrinted = false;
        receiptNumber = 0;
        m_numberUnknown = false;
        receipt->setPrinting(true);
        qCDebug(lcPrinter) << objectName() << waiting
                           << " racuna u buffer-u, zapocinjem stampu racuna: " << receipt->id;
        setBusy(true);
        if (receipt->fiscal)
            loadReceipt(receipt);
        else
            loadReceiptEstimate(receipt);
        startTimeout();
        break;
    case Nothing:
        break;
    }
    rollCall();
}

void FiscalPrinter::setLastReceiptId(int lastReceiptId)
{
    if (m_lastReceiptId == lastReceiptId)
        return;
    m_lastReceiptId = lastReceiptId;
    emit lastReceiptIdChanged(lastReceiptId);
}

FPItem FiscalPrinter::fpItem(Item *item)
{
    FPItem article;
    if (!item)
        return article;
    article.id = item->fiscalId();
    article.name = item->fiscalName().left(m_itemSize);
    article.price = item->price();
    const Tax *tax = item->tax();
    article.taxGroup = tax ? tax->fiscalId() : 0;
    return article;
}

QString FiscalPrinter::translate(QByteArray data)
{
    const int end = data.indexOf('\0');
    return QString::fromUtf8(end < 0 ? data : data.left(end));
}

QByteArray FiscalPrinter::translate(QString text)
{
    return text.toUtf8();
}

void FiscalPrinter::itemReceived(FPItem fpitem)
{
    Item *item = nullptr;
    {
        QMutexLocker lock(&printerLock);
        // A printer without the article may answer it without its number: it is the one asked for last.
        if (fpitem.isEmpty() && fpitem.id == 0 && itemsToRead.contains(m_readingId))
            fpitem.id = m_readingId;
        item = itemsToRead.take(fpitem.id);
    }
    if (!item) {
        qCWarning(lcPrinter) << objectName() << "Izvrseno RUCNO citanje artikla " << fpitem;
        return;
    }
    const FPItem article = fpItem(item);
    if (fpitem.isEmpty()) {
        qCWarning(lcPrinter) << objectName() << "Artikal nije pronadjen, potrebno je programiranje" << fpitem;
    } else if (fpitem.id == article.id && fpitem.name == article.name && fpitem.taxGroup == article.taxGroup) {
        qCInfo(lcPrinter) << objectName() << "Artikal verifikovan na fiskalnom " << fpitem;
        {
            QMutexLocker lock(&printerLock);
            verifiedItems.insert(fpitem.id, fpitem);
        }
        notifyItemVerified(item, true);
        return;
    } else {
        qCWarning(lcPrinter).noquote() << "Artikal se razlikuje, potrebno programiranje"
                                       << "\nu aplikaciji: " << article << "\nu fiskalnom:  " << fpitem;
    }
    QMutexLocker lock(&printerLock);
    itemsToProgram.insert(article.id, item);
}

void FiscalPrinter::itemProgrammed(int fpid, bool success)
{
    Item *item = nullptr;
    {
        QMutexLocker lock(&printerLock);
        item = itemsToProgram.take(fpid);
    }
    if (!item) {
        if (success)
            qCWarning(lcPrinter) << objectName() << "Izvrseno RUCNO programiranje artikla fp:" << fpid;
        else
            qCCritical(lcPrinter) << objectName() << "RUCNO programiranje artikla fp:" << fpid << "NIJE izvrseno";
        return;
    }
    const FPItem article = fpItem(item);
    if (success) {
        {
            QMutexLocker lock(&printerLock);
            verifiedItems.insert(article.id, article);
        }
        qCInfo(lcPrinter) << objectName() << "Izvrseno programiranje artikla " << article;
    } else {
        qCCritical(lcPrinter) << objectName() << "Programiranje artikla " << article << "NIJE izvrseno";
    }
    notifyItemVerified(item, success);
}

void FiscalPrinter::zReportUser()
{
    if (Prompt::askOnGuiThread(PrinterQuestions::zReport(objectName())).accepted)
        zReport();
}

void FiscalPrinter::xReportUser()
{
    const int choice = Prompt::askOnGuiThread(PrinterQuestions::xReport(objectName())).choice;
    if (choice == PrinterQuestions::XPrint)
        xReport();
    else if (choice == PrinterQuestions::XReadOnly)
        xReportInfo();
}

void FiscalPrinter::notifyItemVerified(Item *item, bool success)
{
    if (success)
        emit itemVerified(item);
    else
        emit itemFailed(item);
    bool done = false;
    int errors = 0;
    {
        QMutexLocker lock(&printerLock);
        if (!success)
            ++verifyErrors;
        done = itemsToRead.isEmpty() && itemsToProgram.isEmpty();
        errors = verifyErrors;
        if (done)
            verifyErrors = 0;
    }
    if (!done)
        return;
    if (errors <= 0)
        qCInfo(lcPrinter) << objectName() << "Verifikacija artikala zavrsena uspjesno";
    else
        qCCritical(lcPrinter) << objectName() << "Verifikacija artikala zavrsena, broj gresaka: " << errors;
}

QString FiscalPrinter::receiptPreview(FPReceipt *r)
{
    return ReceiptLayout::preview(r, m_textSize);
}

void FiscalPrinter::setCanChangePrice(bool canChangePrice)
{
    if (m_canChangePrice == canChangePrice)
        return;
    m_canChangePrice = canChangePrice;
    emit canChangePriceChanged(canChangePrice);
}

void FiscalPrinter::verifyItemsFromFile() { }

void FiscalPrinter::doSendHeader(QString)
{
    notImplemented();
}

void FiscalPrinter::doSendFooter(QString)
{
    // Not compared: the service form shows that the footer never reached the printer.
    m_footer = QStringLiteral("Komanda sendFooter nije implementirana");
    qCWarning(lcPrinter) << objectName() << m_footer;
    emit footerChanged(m_footer);
}

void FiscalPrinter::setHeader(QString header)
{
    if (header.split(QLatin1Char('\n'), Qt::SkipEmptyParts).isEmpty()) {
        qCCritical(lcPrinter) << objectName() << "Header ne moze biti prazan";
        return;
    }
    if (m_header == header)
        return;
    m_header = header;
    emit headerChanged(header);
    sendHeader(header);
}

void FiscalPrinter::setFooter(QString footer)
{
    if (m_footer == footer)
        return;
    m_footer = footer;
    emit footerChanged(footer);
    sendFooter(footer);
}

void FiscalPrinter::doGetHeader()
{
    notImplemented();
}

void FiscalPrinter::doGetFooter()
{
    notImplemented();
}

void FiscalPrinter::setDiscountFormat(int discountFormat)
{
    if (m_discountFormat == discountFormat)
        return;
    m_discountFormat = discountFormat;
    emit discountFormatChanged(discountFormat);
}

void FiscalPrinter::selfInit()
{
    setPaused(false);
    setObjectName(QStringLiteral("Fiskalni stampac"));
    setTextSize(16);
    setReceiptTimeout(60000);
    setConfirmTimeout(20000);
    {
        QMutexLocker lock(&printerLock);
        currentReceipt = nullptr;
    }
    receiptTimer = new QTimer(this);
    receiptTimer->setObjectName(QStringLiteral("ReceiptTimerFP"));
    receiptTimer->setSingleShot(true);
    connect(this, &FiscalPrinter::timeoutStarted, receiptTimer, QOverload<>::of(&QTimer::start));
    connect(receiptTimer, &QTimer::timeout, this, &FiscalPrinter::cancelAll);
    workTimer = new QTimer(this);
    workTimer->setObjectName(QStringLiteral("WorkTimerFP"));
    workTimer->setInterval(50);
    connect(workTimer, &QTimer::timeout, this, &FiscalPrinter::onTimer);
    connect(this, &FiscalPrinter::fastRollCall, this, &FiscalPrinter::onTimer);
    connect(this, &FiscalPrinter::fastRollCall, workTimer, QOverload<>::of(&QTimer::start));
    workTimer->start();
}

void FiscalPrinter::start()
{
    if (m_worker.isRunning()) {
        qCWarning(lcPrinter) << objectName() << "start(): stampac vec radi";
        return;
    }
    // The timers go in the printer's thread, before it leaves that thread.
    m_worker.setCleanup([this]() {
        delete receiptTimer;
        receiptTimer = nullptr;
        delete workTimer;
        workTimer = nullptr;
    });
    // Always kept: a sale whose receipt went out just before a stop must not be printed again after it.
    if (m_record.file().isEmpty())
        setReceiptStateFile(defaultReceiptStateFile());
    if (!m_worker.start())
        return;
    FiscalClosureModel *closures = FiscalClosureModel::instance();
    connect(this, &FiscalPrinter::xReportCompleted, closures, &FiscalClosureModel::updateCurrent);
    connect(this, &FiscalPrinter::zReportCompleted, closures, &FiscalClosureModel::closeCurrent);
    m_worker.call(&FiscalPrinter::selfInit);
}
