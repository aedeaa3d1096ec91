/*
 * Base for fiscal printers: it holds the settings, the status table, the queued work and the
 * receipt being printed, and announces changes by signals. Device operations it cannot carry out
 * mostly end in notImplemented, which reports through setLastError. A receipt's outcome goes
 * through completeReceipt, which releases the receipt before telling it the result; cancelAll uses
 * the same path to fail the current receipt after dropping the commands and items.
 */
#include "fiscalprinter.h"

#include "io/command.h"
#include "pos/item.h"
#include "pos/tax.h"
#include "printer/fiscalprinterform.h"
#include "printer/printerlog.h"

#include <QLocale>
#include <QMetaType>
#include <QStringList>
#include <QTimer>
#include <QtGlobal>

// The tax model gets no parent here, so the destructor has to delete it.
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
    delete taxModel;
}

// Defining an id again replaces both its value and its name; the two maps must keep the same ids.
void FiscalPrinter::defineStatus(int id, const QString &name, const QVariant &value)
{
    statusValues.insert(id, value);
    statusNames.insert(id, name);
}

// Goes through setLastError, so each call emits error(), even when the same text is already set.
void FiscalPrinter::notImplemented()
{
    setLastError(tr("Komanda nije implementirana za ovaj model stampaca"));
}

void FiscalPrinter::startTimeout()
{
    // Zero or a negative value turns the timeout off: no interval is set and no signal is sent.
    if (m_receiptTimeout <= 0)
        return;
    if (receiptTimer)
        receiptTimer->setInterval(m_receiptTimeout);
    emit timeoutStarted();
    qCDebug(lcPrinter) << objectName() << "Pokrenut timeout za stampu racuna" << m_receiptTimeout;
}

// Empties the values but keeps the ids and names, so the table of known statuses survives.
void FiscalPrinter::clearStatusValues()
{
    for (auto it = statusValues.begin(); it != statusValues.end(); ++it)
        it.value() = QVariant();
}

void FiscalPrinter::registerFPSale(FPSale fps)
{
    const double total = fps.total();
    // qFuzzyCompare is useless against zero, so both sides are raised by 1. A quantity of 1 at
    // 2.00 with a 2.00 discount totals 0 and is skipped, while a total of 0.01 compares 1.01 with
    // 1 and is registered.
    if (qFuzzyCompare(total + 1, 1.0)) {
        qCWarning(lcPrinter) << "Iznos stavke 0, stavka se ne fiskalizuje ";
        return;
    }
    registerSale(fps.item, fps.quantity, fps.price, fps.discountPrice, fps.discountPercent);
}

void FiscalPrinter::registerFPPayment(FPPayment fpp)
{
    registerPayment(fpp.received, fpp.type);
}

// Starts a non-fiscal ticket: printTicketText then adds lines and closeTicket writes the gathered
// text to the log. Without this call the new lines would follow the previous ticket's.
void FiscalPrinter::openTicket()
{
    ticketText.clear();
}

void FiscalPrinter::printTicketText(QString tekst)
{
    ticketText += tekst + QStringLiteral("\r\n");
}

void FiscalPrinter::closeTicket()
{
    qCDebug(lcPrinter).noquote() << objectName() << "Pripremljen nefiskalni blok\r\n" + ticketText;
}

// Stands in for printers without this command, as do the similar methods below: the caller sees an
// error instead of silence.
void FiscalPrinter::writeKlenCommand(QString)
{
    notImplemented();
}

void FiscalPrinter::printKlen(QDateTime, QDateTime)
{
    notImplemented();
}

void FiscalPrinter::readKlen(QDateTime, QDateTime)
{
    notImplemented();
}

void FiscalPrinter::getFiscalModuleNumber()
{
    notImplemented();
}

void FiscalPrinter::getSerialNumber()
{
    notImplemented();
}

void FiscalPrinter::getVatNumber()
{
    notImplemented();
}

void FiscalPrinter::getTaxRates()
{
    notImplemented();
}

void FiscalPrinter::getPayments()
{
    notImplemented();
}

void FiscalPrinter::setTaxRate(int, double)
{
    notImplemented();
}

void FiscalPrinter::setTaxRates()
{
    notImplemented();
}

// Leaves a warning in the log only; the last error stays as it was and error() is not emitted.
void FiscalPrinter::setLogo()
{
    qCWarning(lcPrinter) << objectName() << "Komanda nije podrzana za ovaj model fiskalnog stampaca";
}

void FiscalPrinter::cancelAll()
{
    // Two lists carry this name, the class's own and the one inherited from CommandProcessor, so
    // both sizes are added.
    qCWarning(lcPrinter) << "Stampa prekinuta obrisano " << commands.size() + CommandProcessor::commands.size()
                         << "naredbi";
    commands.clear();
    delete current.data();
    while (!CommandProcessor::commands.isEmpty())
        delete CommandProcessor::commands.takeFirst().data();
    // The maps are copied and emptied before the signals go out, so a slot that queues an item
    // again adds to a fresh map and does not disturb the loops.
    const QMap<int, Item *> toRead = itemsToRead;
    const QMap<int, Item *> toProgram = itemsToProgram;
    itemsToRead.clear();
    itemsToProgram.clear();
    for (Item *item : toRead)
        notifyItemVerified(item, false);
    for (Item *item : toProgram)
        notifyItemVerified(item, false);
    // Reports failure to the receipt in progress; with none, it just logs a warning.
    completeReceipt(false);
    setWaitingResponse(false);
    // Comes last, so an error text set by a slot during the cancelling is cleared too.
    setLastError(QString());
}

void FiscalPrinter::verifyItemId(int)
{
    // Article checks run with the printer's worker.
}

void FiscalPrinter::verifyItem(Item *)
{
    // Article checks run with the printer's worker.
}

void FiscalPrinter::verifyAllItems()
{
    // Article checks run with the printer's worker.
}

void FiscalPrinter::printReceipt(FPReceipt *receipt)
{
    // Without the worker no receipt can be queued: the filler hears that at once.
    notImplemented();
    // Without a receipt there is nobody to tell, and the error set above is the whole answer.
    if (receipt)
        receipt->notifyFailed();
}

void FiscalPrinter::loadReceiptEstimate(FPReceipt *)
{
    notImplemented();
}

void FiscalPrinter::fiscalClosure(double total, int number)
{
    // The shortest form writes just the digits needed to read the same double back: 1250.5 is
    // logged as 1250.5, without padding.
    qCInfo(lcPrinter) << objectName()
                      << QStringLiteral("Z izvjestaj %1 ukupno %2")
                             .arg(number)
                             .arg(QString::number(total, 'g', QLocale::FloatingPointShortest));
    emit zReportCompleted(total, number);
}

void FiscalPrinter::setLastError(QString arg)
{
    // The running command's name goes before the text in the log, but not into the stored error.
    const QString prefix = current ? current->name() : QString();
    // A repeated text changes no property, so lastErrorRepeated tells listeners that it occurred
    // again.
    if (arg == m_lastError) {
        if (!arg.isEmpty())
            qCWarning(lcPrinter) << objectName() << prefix + QStringLiteral(" Greska: ") << arg;
        emit lastErrorRepeted(arg);
        emit error();
        return;
    }
    if (!arg.isEmpty()) {
        qCCritical(lcPrinter) << objectName() << prefix + QStringLiteral(" Greska: ") << arg;
        // Sent before the new text is stored; a slot that needs the text should use
        // lastErrorChanged, which follows the assignment.
        emit error();
    }
    m_lastError = arg;
    emit lastErrorChanged(arg);
}

// The table is asked first, so even code 0 is reported if it has a text there. Otherwise 0 clears
// the error, and a code such as 7 without a text becomes "7 (nepoznata greska)".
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

// Like the other setters with this check, it ends on an equal value, so a widget bound to the
// property can write the value back without starting an endless round of signals.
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

// The flag is stored before working() or ready() goes out, so a slot that reads it sees the new
// state; busyChanged follows them.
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

// The form has no parent and frees itself when closed. As it creates a widget, this must run on
// the GUI thread.
void FiscalPrinter::createForm()
{
    qCDebug(lcPrinter) << objectName() << "Kreiram formu za fiskalni";
    auto *form = new FiscalPrinterForm;
    form->setAttribute(Qt::WA_DeleteOnClose);
    form->connectPrinter(this);
    form->show();
}

// Moves the newest command to the front: A, B, C becomes C, A, B. With fewer than two there is
// nothing to move.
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

// Ends the receipt in progress with the given result. Callers must have set m_lastReceiptId before
// reporting success, because a fiscal receipt takes its number from there.
void FiscalPrinter::completeReceipt(bool success)
{
    // Stopped before anything else, so the timeout cannot fire for a receipt that is already
    // finished.
    if (receiptTimer)
        receiptTimer->stop();
    FPReceipt *receipt = currentReceipt;
    if (!receipt) {
        if (success)
            qCWarning(lcPrinter) << objectName() << "Odstampan racun blok BEZ DOKUMENTA";
        else
            qCWarning(lcPrinter) << objectName() << "Racun BEZ DOKUMENTA nije odstampan ";
        return;
    }
    // Cleared before the receipt is notified, so a listener may start the next one, and a second
    // call cannot finish this one twice.
    currentReceipt = nullptr;
    if (success) {
        if (receipt->fiscal) {
            qCInfo(lcPrinter) << objectName() << "Odstampan racun " << receipt->id << "Fiskalni ID" << m_lastReceiptId;
            receipt->setFiscalId(m_lastReceiptId);
        }
        // Both flags are lowered before the notification, so a listener finds the receipt free to
        // be queued again.
        receipt->setPrinting(false);
        receipt->setQueued(false);
        receipt->notifyCompleted();
        return;
    }
    qCCritical(lcPrinter).noquote() << tr("Racun nije odstampan %1").arg(receipt->id);
    // Zero marks the receipt as having no fiscal number, whatever it held before.
    receipt->setFiscalId(0);
    receipt->setPrinting(false);
    receipt->setQueued(false);
    receipt->notifyFailed();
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
    // Pausing skips the roll call but leaves the timer ticking, so work resumes with the next
    // tick.
    if (m_paused)
        return;
    rollCall();
}

void FiscalPrinter::setLastReceiptId(int lastReceiptId)
{
    if (m_lastReceiptId == lastReceiptId)
        return;
    m_lastReceiptId = lastReceiptId;
    emit lastReceiptIdChanged(lastReceiptId);
}

// Builds the printer's view of an article. A null item gives a default FPItem, and an item without
// a tax gets tax group 0.
FPItem FiscalPrinter::fpItem(Item *item)
{
    FPItem article;
    if (!item)
        return article;
    article.id = item->fiscalId();
    // Cut to the longest name allowed: with a size of 3, "Kafa" becomes "Kaf".
    article.name = item->fiscalName().left(m_itemSize);
    article.price = item->price();
    const Tax *tax = item->tax();
    article.taxGroup = tax ? tax->fiscalId() : 0;
    return article;
}

// Text from the device ends at the first zero byte, if there is one: the bytes A, B, 0, C give
// "AB". The overload below goes the other way and adds no zero byte.
QString FiscalPrinter::translate(QByteArray data)
{
    const int end = data.indexOf('\0');
    return QString::fromUtf8(end < 0 ? data : data.left(end));
}

QByteArray FiscalPrinter::translate(QString text)
{
    return text.toUtf8();
}

void FiscalPrinter::itemReceived(FPItem)
{
    // Article checks run with the printer's worker.
}

void FiscalPrinter::itemProgrammed(int, bool)
{
    // Article checks run with the printer's worker.
}

void FiscalPrinter::zReportUser()
{
    notImplemented();
}

void FiscalPrinter::xReportUser()
{
    notImplemented();
}

// Turns a verdict into one of two signals, so cancelAll can fail queued items just as a finished
// check would.
void FiscalPrinter::notifyItemVerified(Item *item, bool success)
{
    if (success)
        emit itemVerified(item);
    else
        emit itemFailed(item);
}

QString FiscalPrinter::receiptPreview(FPReceipt *)
{
    return QString();
}

void FiscalPrinter::setCanChangePrice(bool canChangePrice)
{
    if (m_canChangePrice == canChangePrice)
        return;
    m_canChangePrice = canChangePrice;
    emit canChangePriceChanged(canChangePrice);
}

void FiscalPrinter::verifyItemsFromFile() { }

void FiscalPrinter::sendHeader(QString)
{
    notImplemented();
}

void FiscalPrinter::sendFooter(QString)
{
    // Not compared: the service form shows that the footer never reached the printer.
    m_footer = QStringLiteral("Komanda sendFooter nije implementirana");
    qCWarning(lcPrinter) << objectName() << m_footer;
    emit footerChanged(m_footer);
}

void FiscalPrinter::setHeader(QString header)
{
    // Empty lines are dropped before the test, so a header of nothing but line breaks is refused;
    // a line holding a blank still counts.
    if (header.split(QLatin1Char('\n'), Qt::SkipEmptyParts).isEmpty()) {
        qCCritical(lcPrinter) << objectName() << "Header ne moze biti prazan";
        return;
    }
    if (m_header == header)
        return;
    m_header = header;
    emit headerChanged(header);
    // Sent last, when the property already holds the new text and listeners know it.
    sendHeader(header);
}

void FiscalPrinter::setFooter(QString footer)
{
    if (m_footer == footer)
        return;
    m_footer = footer;
    emit footerChanged(footer);
    // The sendFooter above then replaces the text with its notice, so footerChanged is emitted a
    // second time.
    sendFooter(footer);
}

void FiscalPrinter::getHeader()
{
    notImplemented();
}

void FiscalPrinter::getFooter()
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

void FiscalPrinter::selfInit() { }

void FiscalPrinter::start()
{
    notImplemented();
}
