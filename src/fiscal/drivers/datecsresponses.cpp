/*
 * Takes one reply at a time, refreshes the driver's status rows from it, and then either stops on
 * an error row or passes the data to the handler for its command code. The handlers act on the
 * driver by reference: they end the current command, ask for repair commands, cancel everything,
 * or report a result. Besides the reply they read the command that was sent, since its data say
 * which kind of answer this is. Two flags last between replies: one for a check of an unresolved
 * receipt, settled by a later test reply, and one that limits the writing of the operator name.
 */
#include "datecsresponses.h"

#include "core/money.h"
#include "fiscal/drivers/datecs.h"
#include "fiscal/drivers/datecsreply.h"
#include "fiscal/fpitem.h"
#include "fiscal/fpreceipt.h"
#include "fiscal/printerlog.h"

#include <QLatin1Char>
#include <QList>
#include <QMutexLocker>

// The driver is held by reference, so it must outlive this object.
DatecsResponses::DatecsResponses(Datecs &driver)
    : m_driver(driver)
{
}

// Sends nothing itself: handleTest uses up the flag when a test reply settles the question. A
// number of 0 means the receipt's number is not known.
void DatecsResponses::startCheck(int expectedNumber)
{
    m_checkNumber = expectedNumber;
    m_checkActive = true;
}

void DatecsResponses::commonEnding()
{
    // A reply can arrive with no command listed; then there is no head to remove, and the last
    // error is left standing.
    if (!m_driver.commands.isEmpty()) {
        m_driver.setLastError(QString());
        m_driver.removeHead();
    }
    // The waiting flag is cleared and the head removed before the signal, so a slot that runs
    // directly within the emit finds the driver ready for the next command.
    m_driver.setWaitingResponse(false);
    emit m_driver.fastRollCall();
}

// The order matters: status rows first, then the error rows, then the match with the current
// command, and the data last. The handlers rely on statusValues already belonging to this reply.
void DatecsResponses::read(QPair<uchar, QByteArray> reply, QByteArray status)
{
    const uchar code = reply.first;
    const QByteArray &data = reply.second;
    if (m_driver.commands.isEmpty())
        qCWarning(lcPrinter) << m_driver.objectName() << "<< odgovor (BEZ KOMANDE!)" << int(code) << data;
    else
        qCDebug(lcPrinter) << m_driver.objectName() << "<< odgovor" << int(code) << data;
    // Six status bytes of eight bits make 48 ids. An id the driver has no name for is not written.
    for (int id = 0; id < 48; ++id)
        if (m_driver.statusNames.contains(id))
            m_driver.statusValues[id] = DatecsReply::statusBit(status, id);
    emit m_driver.statusChanged();
    qCDebug(lcPrinter) << m_driver.objectName() << "<< status" << status.toHex(' ');
    auto row = [this](int id) { return m_driver.statusValues.value(id).toBool(); };
    // Row 5 does not end the reading: it sets a general error and logs the other rows that are
    // set, and the rows tested below decide whether the reply goes further.
    if (row(5)) {
        m_driver.setLastError(tr("Opšta greška"));
        for (int id = 0; id < 48; ++id)
            if (id != 5 && m_driver.statusNames.contains(id) && row(id))
                qCWarning(lcPrinter) << m_driver.objectName() << m_driver.statusNames.value(id);
    }
    // Paper is tested before the refused command, so it wins when both are set. Status bytes 00 02
    // 01 set rows 9 and 16: the paper error is shown and cancelAll is not called. The command is
    // not ended here, and the waiting flag is left as it was.
    if (row(16)) {
        // Clearing first makes the new text a change even when the same error already stood.
        m_driver.setLastError(QString());
        m_driver.setLastError(tr("Nema papira"));
        qCWarning(lcPrinter) << m_driver.objectName() << m_driver.statusNames.value(16);
        return;
    }
    // Unlike missing paper or an open cover, a refused command gives up the whole list.
    if (row(9)) {
        m_driver.setLastError(QString());
        m_driver.setLastError(tr("Poslata komanda nije dozvoljena"));
        m_driver.cancelAll();
        return;
    }
    if (row(13)) {
        m_driver.setLastError(QString());
        m_driver.setLastError(tr("Otvoren poklopac"));
        qCWarning(lcPrinter) << m_driver.objectName() << m_driver.statusNames.value(13);
        return;
    }
    // An answer to some other command has already updated the status rows, but it must not go on:
    // its handler would read the wrong command's data and end a command that is still unanswered.
    if (code != m_driver.currentCommand.code) {
        qCWarning(lcPrinter) << "Na pitanje " << Datecs::loggable(m_driver.currentCommand)
                             << "stigao odgovor za drugo pitanje" << int(code) << data;
        return;
    }
    // A case that breaks is ended by commonEnding below. A case that returns has ended, repeated
    // or cancelled its command already, and running commonEnding as well could remove a second
    // command from the list.
    switch (char(code)) {
    // Not left to commonEnding, because the receipt has to be completed between removing the head
    // and the signal for the next command.
    case Datecs::CmdCloseTicket:
        m_driver.removeHead();
        m_driver.setWaitingResponse(false);
        // Only a ticket ends here: a fiscal receipt whose recovery closed a forgotten ticket is still to print.
        if (m_driver.currentReceipt && m_driver.currentReceipt->fiscal)
            qCDebug(lcPrinter) << m_driver.objectName() << "Zatvoren zaostali nefiskalni blok";
        else
            m_driver.completeReceipt(true);
        emit m_driver.fastRollCall();
        return;
    case Datecs::CmdOpenReceipt: {
        if (data.isEmpty()) {
            m_driver.setLastError(tr("Ne moze se otvoriti fiskalni blok"));
            m_driver.cancelAll();
            return;
        }
        // "12,345" logs 12 as the ticket and keeps 345 for the close. An unreadable second field
        // gives 0, which handleClose treats as no number.
        const QList<QByteArray> list = DatecsReply::fields(data);
        qCDebug(lcPrinter) << m_driver.objectName() << "Otvoren blok" << DatecsReply::field(list, 1)
                           << ", fiskalni blok" << DatecsReply::field(list, 2);
        // The number the receipt closes with, should the answer to its close be lost.
        if (m_driver.currentReceipt && m_driver.currentReceipt->fiscal)
            m_driver.receiptNumber = DatecsReply::field(list, 2).trimmed().toInt();
        break;
    }
    case Datecs::CmdPayment:
        handlePayment(data);
        // handlePayment has already set the error and cancelled everything; commonEnding would
        // clear that error.
        if (data.startsWith('F'))
            return;
        break;
    case Datecs::CmdCloseReceipt:
        handleClose(data);
        return;
    case Datecs::CmdTaxTotals:
        handleTaxTotals(data);
        break;
    case Datecs::CmdReport:
        handleReport(data);
        break;
    case Datecs::CmdDeposit:
        handleDeposit(data);
        break;
    case Datecs::CmdFiscalStatus:
        qCDebug(lcPrinter) << m_driver.objectName() << "Stampa u toku, prekidam";
        break;
    case Datecs::CmdTest:
        // The argument goes unused: the handler works from the status rows stored above.
        handleTest(status);
        return;
    case Datecs::CmdSetTaxRates:
        // Any answer but P is logged as a failure, yet the command still ends and the list moves
        // on.
        if (data.startsWith('P'))
            qCInfo(lcPrinter) << m_driver.objectName() << "Programiranje poreskih stopa uspjesno";
        else
            qCCritical(lcPrinter).noquote()
                << m_driver.objectName()
                << "Greska programiranja poreskih stopa\nda li ste napravili dnevni izvjestaj?";
        break;
    case Datecs::CmdGetTaxRates:
        handleTaxRates(data);
        break;
    case Datecs::CmdReceiptInfo:
        handleReceiptInfo(data);
        return;
    case Datecs::CmdItem:
        handleItem(data);
        return;
    case Datecs::CmdReadUser:
        handleUser(data);
        return;
    case Datecs::CmdKlen:
        handleKlen(data);
        break;
    // Nothing in these replies is read here, so arriving without an error row is enough to end the
    // command. Listing them keeps them out of the warning below.
    case Datecs::CmdDisplayLower:
    case Datecs::CmdOpenTicket:
    case Datecs::CmdTicketText:
    case Datecs::CmdDisplayUpper:
    case Datecs::CmdSale:
    case Datecs::CmdReceiptText:
    case Datecs::CmdCancelReceipt:
    case Datecs::CmdDetailByNumber:
    case Datecs::CmdSumByDate:
    case Datecs::CmdMonthReport:
    case Datecs::CmdBarCode:
    case Datecs::CmdDetailByDate:
    case Datecs::CmdSumByNumber:
    case Datecs::CmdWriteUser:
    case Datecs::CmdDrawer:
    case Datecs::CmdReceiptCopy:
        break;
    default:
        qCWarning(lcPrinter) << "KOMANDA " << int(code) << data << " NIJE OBRADJENA";
        break;
    }
    commonEnding();
}

// Settles a pending receipt check and repairs what the rows show, in this order: open fiscal
// receipt, open ticket, clock. Each repair branch asks for its command and then calls
// prependLastCommand, and returns without commonEnding. A check not settled by row 19 stays active
// through ticket and clock repairs, until a test reply finds nothing to repair.
void DatecsResponses::handleTest(const QByteArray &)
{
    bool repairing = false;
    if (m_checkActive && m_driver.statusValues.value(19).toBool()) {
        // Still open: the close never took. Said at once, so that a stop during the cancel below cannot make
        // the cancelled receipt look printed; the recovery cancels it before anything else prints.
        m_checkActive = false;
        m_driver.resolveReceipt(0);
    }
    // Tested apart from the check above, because an open receipt has to be recovered whether or
    // not a check was waiting. The receipt is not cancelled yet: handleReceiptInfo decides that
    // from its amount.
    if (m_driver.statusValues.value(19).toBool()) {
        qCWarning(lcPrinter).noquote() << m_driver.objectName() + " zaostao otvoren fiskalni blok. Ucitavam blok...";
        m_driver.readReceiptInfo();
        m_driver.prependLastCommand();
        repairing = true;
    }
    if (m_driver.statusValues.value(21).toBool()) {
        qCWarning(lcPrinter).noquote() << m_driver.objectName() + " zaostao otvoren nefiskalni blok. Zatvaram blok...";
        m_driver.doCloseTicket();
        m_driver.prependLastCommand();
        repairing = true;
    }
    // The clock branch makes its own return, so it also covers the case where an earlier repair
    // was requested in the same reply.
    if (m_driver.statusValues.value(2).toBool()) {
        qCWarning(lcPrinter).noquote() << m_driver.objectName() + " sat nije podesen. Postavljam sat...";
        m_driver.doSetDateTime();
        m_driver.prependLastCommand();
        m_driver.setWaitingResponse(false);
        emit m_driver.fastRollCall();
        return;
    }
    if (repairing) {
        m_driver.setWaitingResponse(false);
        emit m_driver.fastRollCall();
        return;
    }
    if (m_checkActive) {
        // Nothing open: the close took, and the receipt has the number it was opened with.
        m_checkActive = false;
        // The steps of commonEnding are written out here because the receipt must be resolved
        // before the signal lets the next command go.
        if (!m_driver.commands.isEmpty()) {
            m_driver.setLastError(QString());
            m_driver.removeHead();
        }
        m_driver.setWaitingResponse(false);
        if (m_checkNumber > 0)
            m_driver.setLastReceiptId(m_checkNumber);
        // The check ends in one of three values: 0 when the receipt was still open, its number
        // when the close took, and -1 when the close took but no number is known. startCheck(345)
        // thus leads to 345, and startCheck(0) to -1.
        m_driver.resolveReceipt(m_checkNumber > 0 ? m_checkNumber : -1);
        emit m_driver.fastRollCall();
        return;
    }
    if (m_driver.commands.isEmpty()) {
        m_driver.setWaitingResponse(false);
        emit m_driver.fastRollCall();
        return;
    }
    commonEnding();
}

// Answers the question handleTest asks about an open fiscal receipt. "1,1250" cancels the receipt,
// "0,1250" stops everything with an error because an amount remains that cannot be cancelled, and
// "0,0" simply ends the command. Empty data count as flag and amount zero, so they end it too.
void DatecsResponses::handleReceiptInfo(const QByteArray &data)
{
    const char flag = data.isEmpty() ? '\0' : data.at(0);
    const Money total = Money::fromCents(DatecsReply::receiptInfoHundredths(data));
    if (flag == '1') {
        qCWarning(lcPrinter) << m_driver.objectName() << "Ponistavam iznos " << total.toDouble();
        m_driver.doCancelReceipt();
        m_driver.prependLastCommand();
        m_driver.setWaitingResponse(false);
        emit m_driver.fastRollCall();
        return;
    }
    if (!total.isZero()) {
        m_driver.setLastError(QStringLiteral("NE MOZE SE PONISTITI IZNOS ") + total.toString()
                              + QStringLiteral(", OBRATITE SE SERVISERU"));
        m_driver.cancelAll();
        return;
    }
    qCDebug(lcPrinter) << m_driver.objectName() << "Nema prethodno zapocetih racuna";
    commonEnding();
}

// The first letter of the command that was sent, not of the reply, tells whether an article was
// programmed (P), read (R) or deleted (D).
void DatecsResponses::handleItem(const QByteArray &data)
{
    const bool failed = data.startsWith('F');
    if (failed)
        qCWarning(lcPrinter) << m_driver.objectName() << "Komanda neuspjesna!!!";
    const char sub = m_driver.currentCommand.data.isEmpty() ? '\0' : m_driver.currentCommand.data.at(0);
    if (sub == 'P') {
        // The id follows the first two characters of the command and runs to the comma:
        // "PB42,1.50,Kafa" gives 42. A refusal is passed on as false, and the command ends either
        // way, so one bad article does not stop the rest.
        const int id = DatecsReply::fields(m_driver.currentCommand.data.mid(2)).value(0).toInt();
        m_driver.itemProgrammed(id, !failed);
        m_driver.setWaitingResponse(false);
        m_driver.removeHead();
        emit m_driver.fastRollCall();
        return;
    }
    if (sub == 'R') {
        bool missing = false;
        // The id comes from the command, "R42" giving 42. A missing article is still handed over,
        // as an item with just its id, so the receiver gets an answer for each read that
        // completes.
        const FPItem item
            = DatecsReply::article(m_driver.currentCommand.data.mid(1).toInt(), data, m_driver.itemSize(), &missing);
        if (missing)
            qCWarning(lcPrinter) << m_driver.objectName() << "Artikal nije pronadjen";
        m_driver.itemReceived(item);
        m_driver.setWaitingResponse(false);
        m_driver.removeHead();
        emit m_driver.fastRollCall();
        return;
    }
    if (sub == 'D') {
        // A failed delete cancels the whole list, where a failed P command is only reported.
        if (failed) {
            m_driver.setLastError(QStringLiteral("Artikal ne može da se obriše, provjerite status stampača"));
            m_driver.cancelAll();
            return;
        }
        qCDebug(lcPrinter) << m_driver.objectName() << "Artikal uspjesno obrisan";
    } else {
        qCWarning(lcPrinter) << m_driver.objectName() << "nije obradjena pod komanda za programiranje artikla " << data;
    }
    commonEnding();
}

// Compares the name in the printer with the driver's and, on the first difference, writes it and
// calls prependLastCommand. The flag stops a printer that stores the name differently from causing
// writes without end; newReceipt allows one write again.
void DatecsResponses::handleUser(const QByteArray &data)
{
    const QString name = DatecsReply::operatorName(data);
    // Only the first 24 characters are compared, although the full name is passed on for writing.
    // A longer name would otherwise differ from a stored 24-character one on each read.
    const QString expected = m_driver.operatorName.left(24);
    if (name != expected && m_userWritten) {
        // The printer does not keep this name (a letter outside its code page): once is enough.
        qCWarning(lcPrinter) << m_driver.objectName() << "Ime operatera se ne slaze" << name << expected;
    } else if (name != expected) {
        m_userWritten = true;
        qCWarning(lcPrinter) << m_driver.objectName() << "Azururam ime operatera" << name << "u" << expected;
        m_driver.writeUserInfo(m_driver.currentCommand.data.toInt(), m_driver.operatorName);
        m_driver.prependLastCommand();
        m_driver.setWaitingResponse(false);
        emit m_driver.fastRollCall();
        return;
    } else {
        qCDebug(lcPrinter) << m_driver.objectName() << "Ime operatera je" << name;
    }
    commonEnding();
}

// Reads the journal as a chain: each line received asks for the next, until a reply is empty or
// starts with F. It returns to read(), where commonEnding ends the command in all cases, so it
// must not do that itself.
void DatecsResponses::handleKlen(const QByteArray &data)
{
    const bool failed = data.startsWith('F');
    if (failed)
        qCWarning(lcPrinter) << m_driver.objectName() << "nema vise klen podataka!!!";
    const char sub = m_driver.currentCommand.data.isEmpty() ? '\0' : m_driver.currentCommand.data.at(0);
    if (sub == 'R' || sub == 'N') {
        if (!failed && data.isEmpty()) {
            // No line and no end mark: asking on would ask for ever.
            qCWarning(lcPrinter) << m_driver.objectName() << "nema vise klen podataka!!!";
            m_driver.setReadingJournal(false);
        } else if (!failed) {
            // The first two characters are not part of the line: "P,TEXT" is passed on as "TEXT"
            // and a newline. A reply of just "P," is a blank line, not the end, and reading goes
            // on.
            emit m_driver.receivedKlen(QString::fromUtf8(data.mid(2)) + QLatin1Char('\n'));
            qCDebug(lcPrinter) << m_driver.objectName() << "Citam sledecu liniju klen";
            m_driver.setReadingJournal(true);
            m_driver.readKlenNext();
            emit m_driver.fastRollCall();
        } else {
            m_driver.setReadingJournal(false);
        }
    } else if (sub == 'P') {
        if (failed)
            qCWarning(lcPrinter) << m_driver.objectName() << "Komanda za stampanje zurnala ODBIJENA";
        else
            qCDebug(lcPrinter) << m_driver.objectName() << "Komanda za stampanje zurnala prihvacena";
    } else {
        qCWarning(lcPrinter) << m_driver.objectName() << "Komanda klen nije do kraja zavrsena " << data
                             << Datecs::loggable(m_driver.currentCommand);
    }
}

// The reply is a letter and an amount in hundredths: "D1250" leaves 12.50 to pay, "D0" means paid
// in full, and "R500" is 5.00 too much. Just F changes the driver; the other results are logged
// and read() ends the command.
void DatecsResponses::handlePayment(const QByteArray &data)
{
    const char result = data.isEmpty() ? '\0' : data.at(0);
    const double rest = data.mid(1).toDouble() / 100;
    switch (result) {
    case 'D':
        if (rest > 0)
            qCDebug(lcPrinter) << m_driver.objectName() << "Iznos djelimicno placen, preostalo" << rest;
        else
            qCDebug(lcPrinter) << m_driver.objectName() << "Iznos potpuno placen" << rest;
        break;
    case 'R':
        qCDebug(lcPrinter) << m_driver.objectName() << "Iznos preplacen za" << rest;
        break;
    case 'E':
        qCWarning(lcPrinter) << m_driver.objectName() << "Iznos je negativan //TODO:" << rest;
        break;
    case 'I':
        qCWarning(lcPrinter) << m_driver.objectName() << "Porez je negativan //TODO:" << rest;
        break;
    case 'F':
        m_driver.setLastError(tr("Placanje nije izvrseno"));
        m_driver.cancelAll();
        break;
    default:
        qCWarning(lcPrinter) << m_driver.objectName() << "Placanje nije obradjeno //TODO:" << rest;
        break;
    }
}

// Finds the number of the closed receipt in the reply, or else takes the one kept when it was
// opened. "12,345" gives 345; a bare "12" gives 0 and falls back on receiptNumber. If that is not
// positive either, the receipt is completed without a number.
void DatecsResponses::handleClose(const QByteArray &data)
{
    if (data.startsWith('F')) {
        // Refused, or a repeat the printer no longer knows after a restart: its status tells which.
        m_driver.setLastError(tr("Fiskalni stampac nije zatvorio racun"));
        m_driver.cancelAll();
        return;
    }
    int number = DatecsReply::closeNumber(data);
    if (number == 0) {
        qCWarning(lcPrinter) << m_driver.objectName() << "Pogresan broj fiskalnog dokumenta " << data;
        number = m_driver.receiptNumber;
    }
    m_driver.removeHead();
    m_driver.setWaitingResponse(false);
    if (number > 0) {
        // The id is set before the completion, so whatever runs on completion already finds the
        // new number.
        m_driver.setLastReceiptId(number);
        m_driver.completeReceipt(true);
    } else {
        m_driver.completeReceiptWithoutNumber();
    }
    emit m_driver.fastRollCall();
}

void DatecsResponses::handleTaxTotals(const QByteArray &data)
{
    const QList<double> totals = DatecsReply::taxTotals(data);
    // Added up as Money and not as doubles, where 0.1 + 0.2 is not exactly 0.3.
    Money sum;
    for (int k = 0; k < totals.size(); ++k) {
        const Money value = Money::fromDecimals(totals.at(k));
        qCDebug(lcPrinter).noquote() << m_driver.objectName() << "Tax Value " + QString(QChar('A' + k))
                                     << value.toString();
        sum += value;
    }
    emit m_driver.xReportCompleted(sum.toDouble());
}

// The first field is the report number and the second the total in hundredths: "57,125000" is
// report 57 with 1250.00. With fewer than two fields neither the signal nor the closure follows,
// so no total is made up.
void DatecsResponses::handleReport(const QByteArray &data)
{
    const QList<QByteArray> list = DatecsReply::fields(data);
    if (list.size() < 2) {
        m_driver.setLastError(tr("X/Z izvjestaj - pogresan odgovor"));
        return;
    }
    const int number = DatecsReply::field(list, 1).trimmed().toInt();
    const double total = DatecsReply::field(list, 2).trimmed().toDouble() / 100;
    // The kind of report is taken from the command that was sent: data starting with 2 only report
    // a total, and anything else is recorded as a fiscal closure.
    if (m_driver.currentCommand.data.startsWith('2')) {
        qCInfo(lcPrinter) << m_driver.objectName() << "Presjek stanja " << number << " Ukupno " << total;
        // The day's turnover so far, for the comparison with the program's own total.
        emit m_driver.xReportCompleted(total);
    } else {
        m_driver.fiscalClosure(total, number);
    }
}

// Logs the outcome and changes nothing in the driver; a refusal or malformed answer returns early,
// and read() still ends the command.
void DatecsResponses::handleDeposit(const QByteArray &data)
{
    if (data.isEmpty() || data.at(0) != 'P') {
        qCWarning(lcPrinter) << m_driver.objectName() << "Depozit novca nije uspjesno izvrsiti";
        return;
    }
    // Skips the P and its comma: "P,10000,5000,200" gives three fields, the first being 100.00.
    const QList<QByteArray> list = DatecsReply::fields(data.mid(2));
    if (list.size() != 3) {
        qCWarning(lcPrinter) << m_driver.objectName() << " Nepravilan odgovor";
        return;
    }
    // The amount sent is already in whole units, so it is not divided by 100 like the reply's. Its
    // sign tells money taken out from money put in.
    const double sent = m_driver.currentCommand.data.toDouble();
    const double rest = DatecsReply::field(list, 1).trimmed().toDouble() / 100;
    if (sent < 0)
        qCWarning(lcPrinter) << m_driver.objectName() << "Izlaz gotovine " << sent << " preostalo " << rest;
    else
        qCWarning(lcPrinter) << m_driver.objectName() << "Ulaz  gotovine " << sent << " ukupno " << rest;
}

void DatecsResponses::handleTaxRates(const QByteArray &data)
{
    qCDebug(lcPrinter) << m_driver.objectName() << "Ucitavanje poreskih stopa" << data;
    // Hands the model the full list in reply order, unreadable rates included as 0.
    m_driver.taxModel->replace(DatecsReply::taxRates(data));
}
