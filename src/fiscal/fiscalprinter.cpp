/*
 * Common base of the fiscal printer drivers: it passes commands to the printer's own thread and
 * keeps the state that callers watch. A command such as zReport() hands a lambda to m_worker,
 * which calls the matching do method; the versions here mostly just report that the model lacks
 * the command. start() sets the state file, starts the worker, links the reports to
 * FiscalClosureModel and then queues selfInit(), whose timers drive onTimer(). Receipts, articles
 * and unresolved receipts are left to m_queue, m_articles and m_unresolved.
 */
#include "fiscalprinter.h"

#include "catalogue/item.h"
#include "catalogue/tax.h"
#include "core/prompt.h"
#include "fiscal/fiscalclosuremodel.h"
#include "fiscal/fiscalprinterform.h"
#include "fiscal/printerlog.h"
#include "fiscal/printerquestions.h"
#include "fiscal/receiptlayout.h"
#include "io/command.h"

#include <QLocale>
#include <QMetaType>
#include <QMutexLocker>
#include <QStringList>
#include <QTimer>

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
    // The worker is stopped first, so that nothing in the printer's thread uses taxModel while it
    // is deleted.
    stop();
    delete taxModel;
}

bool FiscalPrinter::stop(int ms)
{
    return m_worker.stop(ms);
}

// A repeated id replaces both value and name, so the two maps keep the same keys as long as ids
// enter through here.
void FiscalPrinter::defineStatus(int id, const QString &name, const QVariant &value)
{
    statusValues.insert(id, value);
    statusNames.insert(id, name);
}

// Goes through setLastError(), so the caller gets an error() signal. unsupported() below writes a
// log line and leaves the last error as it is.
void FiscalPrinter::notImplemented()
{
    setLastError(tr("Komanda nije implementirana za ovaj model stampaca"));
}

void FiscalPrinter::unsupported(const char *operation)
{
    qCWarning(lcPrinter).noquote() << objectName() << "Komanda nije podrzana za ovaj model fiskalnog stampaca"
                                   << QStringLiteral("(%1)").arg(QLatin1String(operation));
}

// The pattern of the commands that follow: arguments are captured by value, so they outlive the
// caller's own variables, and the work is done in the do method of the same name.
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

// The pointer is captured, not the receipt, so the receipt has to live until doLoadReceipt() has
// run.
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

// This fallback sends no zReportCompleted(), so the fiscal day in FiscalClosureModel stays open.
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

// The request ends without an answer here: itemReceived() is not called, so m_articles learns
// nothing from it.
void FiscalPrinter::doGetItem(uint)
{
    unsupported("getItem");
}

// Likewise itemProgrammed() is not called, neither for success nor for failure.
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
    m_queue.startTimeout();
}

// The ids and names stay; each value becomes invalid, which tells "not known" apart from a false
// that was read.
void FiscalPrinter::clearStatusValues()
{
    for (auto it = statusValues.begin(); it != statusValues.end(); ++it)
        it.value() = QVariant();
}

// A sale with a zero total is dropped with a warning and no command follows, so a caller must not
// wait for an answer to it.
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

// Non-fiscal text is collected in ticketText between opening and closing. Opening empties it, so
// text left from an earlier ticket is not carried over.
void FiscalPrinter::doOpenTicket()
{
    ticketText.clear();
}

void FiscalPrinter::doPrintTicketText(QString tekst)
{
    // Each call makes one line: "A" and then "B" give "A\r\nB\r\n".
    ticketText += tekst + QStringLiteral("\r\n");
}

// The base just logs the collected block. The text is kept until the next doOpenTicket().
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

// Logged without setting the last error, unlike the neighbouring fallbacks, so no error() goes out
// for the logo.
void FiscalPrinter::doSetLogo()
{
    qCWarning(lcPrinter) << objectName() << "Komanda nije podrzana za ovaj model fiskalnog stampaca";
}

// Also the slot of receiptTimer, so a receipt that outlasts its time ends up here.
void FiscalPrinter::cancelAll()
{
    m_work.cancelAll();
}

void FiscalPrinter::verifyItemId(int id)
{
    m_articles.verifyId(id);
}

void FiscalPrinter::verifyItem(Item *item)
{
    m_articles.verify(item);
}

void FiscalPrinter::verifyAllItems()
{
    m_articles.verifyAll();
}

void FiscalPrinter::printReceipt(FPReceipt *receipt)
{
    m_queue.offer(receipt);
}

void FiscalPrinter::loadReceiptEstimate(FPReceipt *receipt)
{
    // The lines are made before any command is queued, so the queued commands hold text and no
    // longer need the receipt.
    const QStringList lines = ReceiptLayout::lines(receipt, m_textSize);
    test();
    // The order has to stay open, lines, close: opening clears the text gathered so far, and
    // closing takes it as it stands.
    openTicket();
    for (const QString &line : lines)
        printTicketText(line);
    closeTicket();
}

// The end of a Z report. The signal reaches closeCurrent(), linked in start(), which closes the
// open day with this total and number.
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
    // The same text again still counts as an error: error() goes out for each non-empty report, so
    // a command that fails twice in the same way is noticed twice. lastErrorChanged() is kept for
    // a real change.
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
    // Stored after error() and before lastErrorChanged(), so a slot that needs the new text
    // belongs on the latter.
    m_lastError = arg;
    emit lastErrorChanged(arg);
}

// A listed code wins, 0 included. Otherwise 57 gives "57 (nepoznata greska)", while 0 clears the
// error.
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
    // An unchanged value returns early, here and in the similar setters below, so two objects
    // bound to each other do not signal in circles.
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

// Only a change is signalled, so a second setBusy(false) does not announce a free printer twice.
// m_busy already holds the new state when working() or ready() goes out; busyChanged() comes last.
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

// The form is a widget, so this has to run in the GUI thread. It deletes itself when closed, which
// is why no pointer to it is kept.
void FiscalPrinter::createForm()
{
    qCDebug(lcPrinter) << objectName() << "Kreiram formu za fiskalni";
    auto *form = new FiscalPrinterForm;
    form->setAttribute(Qt::WA_DeleteOnClose);
    form->connectPrinter(this);
    form->show();
}

// Moves the command appended last to the front, so that it is taken next: A, B, C becomes C, A, B.
// With fewer than two there is nothing to move, and takeLast() must not be called on an empty
// list.
void FiscalPrinter::prependLastCommand()
{
    if (commands.size() > 1)
        commands.prepend(commands.takeLast());
}

// Passed to ReceiptLayout for both the estimate and the preview, so the two are laid out to the
// same size.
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
    m_queue.complete(success);
}

// The flag is set before the state is saved, so the save can record that the receipt may already
// be on paper. After a stop from here on it must not simply be printed again.
void FiscalPrinter::noteClosing()
{
    receiptMayBePrinted = true;
    m_unresolved.save();
}

// Takes noteClosing() back when the receipt is known not to have been closed. Without the flag
// nothing has changed, so the save is spared.
void FiscalPrinter::noteNotClosed()
{
    if (!receiptMayBePrinted)
        return;
    receiptMayBePrinted = false;
    m_unresolved.save();
}

// start() chooses the default file only when none is set, so a path of one's own has to be given
// before it.
void FiscalPrinter::setReceiptStateFile(QString receiptStateFile)
{
    m_unresolved.setFile(receiptStateFile);
}

QString FiscalPrinter::defaultReceiptStateFile() const
{
    return m_unresolved.defaultFile();
}

void FiscalPrinter::completeReceiptWithoutNumber()
{
    m_queue.completeWithoutNumber();
}

// The base has no way to ask the printer, so the check is settled at once with -1 instead of a
// receipt number.
void FiscalPrinter::doCheckUnresolved(uint, int)
{
    resolveReceipt(-1);
}

// dropCheck() runs with printerLock held; the other calls passed on to m_unresolved here take no
// lock of their own.
void FiscalPrinter::keepUnresolved()
{
    QMutexLocker lock(&printerLock);
    m_unresolved.dropCheck();
}

void FiscalPrinter::resolveReceipt(int fiscalId)
{
    m_unresolved.resolve(fiscalId);
}

QMap<uint, int> FiscalPrinter::resolvedOutcomes() const
{
    return m_unresolved.outcomes();
}

void FiscalPrinter::acknowledgeOutcome(uint id)
{
    m_unresolved.acknowledge(id);
}

QList<uint> FiscalPrinter::unresolvedReceipts() const
{
    return m_unresolved.ids();
}

bool FiscalPrinter::isUnresolved(uint id) const
{
    // Id 0 never counts as unresolved, whatever the list holds.
    return id != 0 && unresolvedReceipts().contains(id);
}

void FiscalPrinter::addUnresolved(uint id, int expectedNumber)
{
    m_unresolved.add(id, expectedNumber);
}

void FiscalPrinter::setReadingJournal(bool reading)
{
    // No test for an unchanged value, unlike in the setters: each call with true has to restart
    // the waiting time, even when reading was already on.
    m_readingJournal = reading;
    // A long journal is no dead printer: the time-out of what waits behind it counts from its last line.
    if (reading)
        m_queue.restartWaiting();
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

// Takes effect at the next fpItem(); articles made earlier keep their names as they were cut.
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

// Runs every 50 ms from workTimer and at once on fastRollCall(). A pause skips the work but leaves
// the timer running, so work goes on at the next tick after it ends.
void FiscalPrinter::onTimer()
{
    if (m_paused)
        return;
    m_work.step();
    rollCall();
}

void FiscalPrinter::setLastReceiptId(int lastReceiptId)
{
    if (m_lastReceiptId == lastReceiptId)
        return;
    m_lastReceiptId = lastReceiptId;
    emit lastReceiptIdChanged(lastReceiptId);
}

// Copies what the printer needs out of the catalogue item, so the result does not depend on the
// item's lifetime. A null item gives a default article, which the caller has to recognise.
FPItem FiscalPrinter::fpItem(Item *item)
{
    FPItem article;
    if (!item)
        return article;
    article.id = item->fiscalId();
    // Cut by characters, not bytes: with a size of 5, "Coffee" becomes "Coffe".
    article.name = item->fiscalName().left(m_itemSize);
    article.price = item->price();
    const Tax *tax = item->tax();
    // An item without a tax gets group 0, the same number that TremolReply::article() gives to the
    // letter A.
    article.taxGroup = tax ? tax->fiscalId() : 0;
    return article;
}

// The text ends at the first zero byte and the rest is dropped: the bytes 'A', 'B', 0, 0 give
// "AB". Without a zero byte the whole array is read.
QString FiscalPrinter::translate(QByteArray data)
{
    const int end = data.indexOf('\0');
    return QString::fromUtf8(end < 0 ? data : data.left(end));
}

// The way back to bytes. Both directions use UTF-8, so a driver with another encoding has to
// change them together.
QByteArray FiscalPrinter::translate(QString text)
{
    return text.toUtf8();
}

void FiscalPrinter::itemReceived(FPItem fpitem)
{
    m_articles.received(fpitem);
}

void FiscalPrinter::itemProgrammed(int fpid, bool success)
{
    m_articles.programmed(fpid, success);
}

// A Z report closes the fiscal day, so the user is asked first; a refusal sends nothing to the
// printer.
void FiscalPrinter::zReportUser()
{
    if (Prompt::askOnGuiThread(PrinterQuestions::zReport(objectName())).accepted)
        zReport();
}

void FiscalPrinter::xReportUser()
{
    // Any answer other than the two choices below, such as a cancelled question, sends nothing.
    const int choice = Prompt::askOnGuiThread(PrinterQuestions::xReport(objectName())).choice;
    if (choice == PrinterQuestions::XPrint)
        xReport();
    else if (choice == PrinterQuestions::XReadOnly)
        xReportInfo();
}

void FiscalPrinter::notifyItemVerified(Item *item, bool success)
{
    m_articles.notify(item, success);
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
    // A header made of line breaks alone counts as empty, because SkipEmptyParts drops them, while
    // a line of blanks passes. A refused header leaves m_header as it was.
    if (header.split(QLatin1Char('\n'), Qt::SkipEmptyParts).isEmpty()) {
        qCCritical(lcPrinter) << objectName() << "Header ne moze biti prazan";
        return;
    }
    if (m_header == header)
        return;
    m_header = header;
    emit headerChanged(header);
    // The new header is stored and signalled before the printer has seen it, so headerChanged() is
    // no proof that it was accepted.
    sendHeader(header);
}

void FiscalPrinter::setFooter(QString footer)
{
    // After the fallback doSendFooter() m_footer holds its message, so setting the same footer
    // again counts as a change and is tried once more.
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

// Runs through the worker so that the timers are created in the printer's thread; a QTimer can be
// started and stopped only from the thread it lives in.
void FiscalPrinter::selfInit()
{
    setPaused(false);
    setObjectName(QStringLiteral("Fiskalni stampac"));
    // These calls overwrite values given earlier, so settings that differ have to be applied after
    // this has run.
    setTextSize(16);
    setReceiptTimeout(60000);
    setConfirmTimeout(20000);
    {
        // currentReceipt is shared with other threads, so even clearing it takes the lock.
        QMutexLocker lock(&printerLock);
        currentReceipt = nullptr;
    }
    receiptTimer = new QTimer(this);
    receiptTimer->setObjectName(QStringLiteral("ReceiptTimerFP"));
    receiptTimer->setSingleShot(true);
    // The overload without arguments uses the interval the timer already has, so that has to be
    // set before timeoutStarted() goes out.
    connect(this, &FiscalPrinter::timeoutStarted, receiptTimer, QOverload<>::of(&QTimer::start));
    connect(receiptTimer, &QTimer::timeout, this, &FiscalPrinter::cancelAll);
    workTimer = new QTimer(this);
    workTimer->setObjectName(QStringLiteral("WorkTimerFP"));
    workTimer->setInterval(50);
    connect(workTimer, &QTimer::timeout, this, &FiscalPrinter::onTimer);
    // Slots run in the order of their connection: the work is done first, then the 50 ms start
    // anew, so a regular tick does not follow right behind.
    connect(this, &FiscalPrinter::fastRollCall, this, &FiscalPrinter::onTimer);
    connect(this, &FiscalPrinter::fastRollCall, workTimer, QOverload<>::of(&QTimer::start));
    workTimer->start();
}

void FiscalPrinter::start()
{
    // A second start would run selfInit() again and replace the pointers to timers that are still
    // running.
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
    if (m_unresolved.file().isEmpty())
        setReceiptStateFile(defaultReceiptStateFile());
    // A worker that did not start leaves nothing connected or queued.
    if (!m_worker.start())
        return;
    // Linked before selfInit() is queued, and so before its timers run, so that a report driven by
    // them finds the model listening.
    FiscalClosureModel *closures = FiscalClosureModel::instance();
    connect(this, &FiscalPrinter::xReportCompleted, closures, &FiscalClosureModel::updateCurrent);
    connect(this, &FiscalPrinter::zReportCompleted, closures, &FiscalClosureModel::closeCurrent);
    m_worker.call(&FiscalPrinter::selfInit);
}
