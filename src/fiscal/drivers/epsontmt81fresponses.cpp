/*
 * Takes a reply frame apart, acts on it by its command code and settles what becomes of the
 * command that was waiting for it. Control enters through read, which filters busy and repeated
 * frames, then runs one case of the switch; most cases fall through to finish, while receipt
 * status and printer errors choose their own ending. All state lives in the driver, and
 * printerLock is held just for short looks at its queue and current receipt. Every ending emits
 * fastRollCall after its state changes. The totals read by handleReportInfo are used later by
 * handleReport, so the report information has to arrive before the report itself.
 */
#include "epsontmt81fresponses.h"

#include "core/clock.h"
#include "core/money.h"
#include "fiscal/drivers/epsontmt81f.h"
#include "fiscal/drivers/epsontmt81freply.h"
#include "fiscal/fiscaltaxmodel.h"
#include "fiscal/fpreceipt.h"
#include "fiscal/printerlog.h"

#include <QChar>
#include <QLocale>
#include <QMutexLocker>
#include <QStringList>

using Reply = EpsonTMT81FReply;

EpsonTMT81FResponses::EpsonTMT81FResponses(EpsonTMT81F &driver)
    : m_driver(driver)
{
}

void EpsonTMT81FResponses::finish()
{
    // The waiting flag is cleared even when the queue turns out to be empty or its head has
    // changed, so a late reply does not leave the driver waiting.
    m_driver.setWaitingResponse(false);
    {
        // The lock ends with this block, before the signal below: a slot connected directly to
        // fastRollCall then runs without printerLock held.
        QMutexLocker lock(&m_driver.printerLock);
        if (m_driver.commands.isEmpty()) {
            qCWarning(lcPrinter).noquote() << m_driver.objectName() << "stigao zakasnjeli odgovor";
        } else {
            const FiscalPrinterCommand &head = m_driver.commands.first();
            // Code and data must both match the command that was sent. If the queue was cancelled
            // and filled again in the meantime, its new head has not been answered yet and must
            // stay.
            if (head.code == m_driver.currentCommand.code && head.data == m_driver.currentCommand.data) {
                m_driver.commands.removeFirst();
                if (m_driver.commands.isEmpty()) {
                    qCDebug(lcPrinter).noquote()
                        << m_driver.objectName() << "Izvrsena poslednja komanda " << m_driver.currentCommand
                        << " par: " << Reply::hex(m_driver.commandHistory);
                    // The history belongs to one run of the queue, so it is logged and emptied
                    // when the last command has gone.
                    m_driver.commandHistory.clear();
                }
            }
        }
    }
    emit m_driver.fastRollCall();
}

void EpsonTMT81FResponses::keepWaiting()
{
    // The command is not taken off the queue here, unlike in finish, so it remains the head.
    m_driver.setWaitingResponse(true);
    emit m_driver.fastRollCall();
}

void EpsonTMT81FResponses::cancel()
{
    // The queue is dealt with first, then the link's engine is told to drop its request, and only
    // then is the driver prompted to carry on.
    m_driver.cancelAll();
    m_driver.m_engine->cancel();
    emit m_driver.fastRollCall();
}

void EpsonTMT81FResponses::read(const QByteArray &frame)
{
    // Checked before the fixed positions 4 and 5 are read, because QByteArray::at needs a valid
    // index.
    if (frame.size() < EpsonTMT81FFrames::overhead)
        return;
    const quint8 cmd = uchar(frame.at(4));
    const quint8 length = uchar(frame.at(5));
    // The length byte decides how much is taken; if it claims more than the frame holds, mid stops
    // at the end, so the payload can be shorter than length says.
    const QByteArray payload = frame.mid(6, length);
    // A busy frame ends nothing: it pushes the deadline back and the command stays in flight. It
    // returns before lastReply is touched, so two identical busy frames in a row both extend the
    // deadline, and the last real reply stays known to the check below.
    if (cmd == 0x71) {
        qCDebug(lcPrinter).noquote() << m_driver.objectName() << "zauzet...";
        m_driver.replyDeadline = Clock::now().addMSecs(EpsonTMT81F::busyDelay);
        m_driver.printerBusy = true;
        return;
    }
    // Handling the same bytes twice would repeat side effects such as completing a receipt or
    // counting a Z report.
    if (frame == m_driver.lastReply) {
        qCDebug(lcPrinter).noquote() << m_driver.objectName() << "ponovljen odgovor";
        return;
    }
    // Stored before the switch, because several cases return early and their frames must be
    // recognised as repeats too.
    m_driver.lastReply = frame;
    if (frame == m_driver.txFrame)
        qCWarning(lcPrinter).noquote() << m_driver.objectName() << "Loopback " << Reply::hex(m_driver.txFrame);
    qCDebug(lcPrinter).noquote() << " <- " << Reply::hex(frame);

    switch (cmd) {
    case 0x10:
        qCWarning(lcPrinter).noquote() << m_driver.objectName() << payload.mid(8, 8) << payload.mid(0, 8);
        break;
    case 0x14:
        if (Reply::zeroWord(payload)) {
            qCCritical(lcPrinter).noquote() << m_driver.objectName() << " Uplata/Isplata NIJE IZVRSENA";
            m_driver.setLastError(QStringLiteral("Uplata/Isplata NIJE IZVRSENA"));
            // cancel is a complete ending, so the case returns; with a break, finish would run on
            // top of it.
            cancel();
            return;
        }
        qCWarning(lcPrinter).noquote() << m_driver.objectName() << " izvrsena Uplata/Isplata";
        break;
    case 0x15:
        m_driver.pib = Reply::pib(payload);
        qCWarning(lcPrinter).noquote() << m_driver.objectName() << " PIB = " << m_driver.pib;
        break;
    case 0x18:
        if (Reply::zeroWord(payload)) {
            qCWarning(lcPrinter).noquote() << m_driver.objectName() << " Komanda: Otvori tiket NIJE IZVRSENA";
            // The refusal carries no reason. The receipt status asked for here does, and
            // handleReceiptInfo then finishes or cancels by its error code.
            m_driver.getReceiptInfo();
        } else {
            qCDebug(lcPrinter).noquote() << m_driver.objectName() << " Otvoren tiket";
        }
        break;
    case 0x19:
        // Tested here as well as in taxRates, which returns an empty list for a wrong size:
        // passing that on would replace the known rates with none.
        if (payload.size() == 18) {
            m_driver.taxModel->replace(Reply::taxRates(payload));
        } else {
            qCWarning(lcPrinter).noquote()
                << m_driver.objectName() << "pogresni podaci za poreske stope" << Reply::hex(payload);
        }
        break;
    case 0x1A:
        handleOperator(payload);
        break;
    case 0x20:
        // The article id comes from the first four bytes of the command sent, and the second
        // argument is false when the reply starts with 00 00.
        m_driver.itemProgrammed(Reply::field(m_driver.currentCommand.data, 0, 4), !Reply::startsWithZeroWord(payload));
        break;
    case 0x22:
        handleItem(length, payload);
        break;
    case 0x23:
        handleReportInfo(payload);
        break;
    case 0x29:
        qCDebug(lcPrinter).noquote() << m_driver.objectName() << "Prikazan tekst na displeju";
        break;
    case 0x2A:
        qCDebug(lcPrinter).noquote() << m_driver.objectName() << "Operater prijavljen";
        break;
    case 0x2C:
        // Picks its own ending by the error code, hence the return instead of a break.
        handleReceiptInfo(payload);
        return;
    case 0x2D:
        if (Reply::allSet(payload))
            qCDebug(lcPrinter).noquote() << m_driver.objectName() << "Otvoren fiskalni blok ";
        else
            qCCritical(lcPrinter).noquote() << m_driver.objectName() << "Greska prilikom otvaranja fiskalnog bloka ";
        break;
    case 0x2E:
        // Only the start is compared, because a failure carries its error code in the two bytes
        // that follow; an exact match with 00 00 would miss it.
        if (Reply::startsWithZeroWord(payload)) {
            const QString text = QStringLiteral(" Komanda: 0x2E NIJE IZVRSENA, kod greske = 0x")
                + QString::fromLatin1(payload.mid(2, 2).toHex());
            m_driver.setLastError(text);
            qCWarning(lcPrinter).noquote() << m_driver.objectName() << text;
            cancel();
            return;
        }
        qCDebug(lcPrinter).noquote() << m_driver.objectName() << " Izvrsena transakcija " << Reply::hex(payload);
        break;
    case 0x2F:
        if (Reply::zeroWord(payload)) {
            qCWarning(lcPrinter).noquote() << m_driver.objectName() << " Komanda: Zatvori tiket NIJE IZVRSENA";
            m_driver.getReceiptInfo();
        } else {
            qCDebug(lcPrinter).noquote() << m_driver.objectName() << " Zatvoren tiket";
            // A confirmed close completes the receipt at once, without a receipt status request.
            m_driver.completeReceipt(true);
        }
        break;
    case 0x31:
        if (Reply::allSet(payload))
            qCDebug(lcPrinter).noquote() << m_driver.objectName() << "Otvorena fioka za novac";
        else
            qCWarning(lcPrinter).noquote()
                << m_driver.objectName() << "Fioka za novac NIJE otvorena, da li je otvoren fiskalni blok?";
        break;
    case 0x33:
        handleReport(payload);
        break;
    case 0x34:
        // A failed deletion is only logged; the command still counts as answered and leaves the
        // queue through finish.
        if (Reply::allSet(payload))
            qCInfo(lcPrinter).noquote() << m_driver.objectName() << "Artikli uspjesno obrisani";
        else
            qCWarning(lcPrinter).noquote() << m_driver.objectName() << "GRESKA BRISANJA ARTIKALA";
        break;
    case 0x36:
        if (Reply::allSet(payload))
            qCInfo(lcPrinter).noquote() << m_driver.objectName() << "Poreske stope uspjesno programirane";
        else
            qCWarning(lcPrinter).noquote() << m_driver.objectName() << "GRESKA PROGRAMIRANJA PORESKIH STOPA";
        break;
    case 0x39:
        // Success goes on to finish, while a failure also records the error text and cancels.
        if (Reply::zeroWord(payload)) {
            qCCritical(lcPrinter).noquote()
                << m_driver.objectName() << " Ljetnje/Zimsko racunaje vremena NIJE PODESENO";
            m_driver.setLastError(QStringLiteral("Ljetnje/Zimsko racunaje vremena NIJE PODESENO"));
            m_driver.getDatum();
            cancel();
            return;
        }
        qCWarning(lcPrinter).noquote() << m_driver.objectName() << " Podeseno Ljetnje/Zimsko racunaje vremena";
        m_driver.getDatum();
        break;
    case 0x3C:
        qCDebug(lcPrinter).noquote() << m_driver.objectName() << "Printer Model=" << Reply::field(payload, 0, 2)
                                     << payload.mid(2);
        break;
    case 0x3D:
        if (Reply::zeroWord(payload)) {
            qCCritical(lcPrinter).noquote() << m_driver.objectName() << "Datum i vrijeme NISU uspjesno podeseni";
            m_driver.getDatum();
        } else {
            qCWarning(lcPrinter).noquote() << m_driver.objectName() << "Podeseni datum i vrijeme";
        }
        break;
    case 0x3E:
        handleDate(payload);
        break;
    case 0x51:
        if (Reply::allSet(payload))
            qCDebug(lcPrinter).noquote() << m_driver.objectName() << "Odstampan duplikat racuna";
        else
            qCWarning(lcPrinter).noquote() << m_driver.objectName() << "Greska stampanja duplikata racuna ";
        break;
    case 0x6F:
        // The error code decides between waiting and cancelling, so finish must not run after it.
        handleError(payload);
        return;
    case 0x70:
        qCDebug(lcPrinter).noquote() << m_driver.objectName() << " spreman za rad";
        break;
    default:
        // An unknown code is logged with its data and still reaches finish, so it cannot hold up
        // the queue.
        qCCritical(lcPrinter).noquote() << m_driver.objectName() << " Komanda " << QString::number(cmd, 16)
                                        << " nije obradjena, broj podataka = " << length
                                        << ", podaci:" << Reply::hex(payload);
        break;
    }
    finish();
}

void EpsonTMT81FResponses::handleOperator(const QByteArray &payload)
{
    m_driver.operatorRecord = payload;
    qCDebug(lcPrinter).noquote() << m_driver.objectName() << "Operater id = " << Reply::field(payload, 18, 2)
                                 << payload.mid(2, 16) << " linija = " << Reply::field(payload, 0, 2);
    // A login record is used only at its full 20 bytes: 2 for the line, 16 for the name and 2 for
    // the id. The whole record is compared, so a changed name alone also queues a new login with
    // 0x2A.
    if (m_driver.loginRecord.size() == 20 && m_driver.loginRecord != payload) {
        qCDebug(lcPrinter).noquote() << m_driver.objectName() << "Prijavljujem novog operatera";
        m_driver.queue(0x2A, m_driver.loginRecord, EpsonTMT81F::defaultTimeout, 0, true);
    }
}

void EpsonTMT81FResponses::handleItem(quint8 length, const QByteArray &payload)
{
    // The id asked for, not the one the reply carries.
    const int id = Reply::field(m_driver.currentCommand.data, 0, 4);
    if (length <= 2) {
        // No record: an article the printer does not have.
        FPItem missing;
        // The answer for an unknown article is an item with nothing but its id set, which lets the
        // receiver tell which request it belongs to.
        missing.id = id;
        m_driver.itemReceived(missing);
        return;
    }
    const FPItem item = Reply::article(id, payload, m_driver.itemSize());
    // Kept as the printer sends it, counted from 1, for the log letter: 64 + 1 is A and 64 + 2 is
    // B. The item itself holds the group counted from 0.
    const int group = payload.size() > 16 ? uchar(payload.at(16)) : 0;
    qCDebug(lcPrinter).noquote() << m_driver.objectName() << "Ucitan artikal fiscal_id " << Reply::field(payload, 0, 4)
                                 << "/" << Reply::field(payload, 4, 4) << item.name << QChar(64 + group)
                                 << Reply::decimals(item.price) << Reply::field(payload, 8, 4) / 1000.0 << "+"
                                 << Reply::field(payload, 17 + m_driver.itemSize(), 4) / 1000.0;
    m_driver.itemReceived(item);
}

void EpsonTMT81FResponses::handleReportInfo(const QByteArray &payload)
{
    // The last field starts at 195 and is 2 bytes long, which makes 197. A shorter reply leaves
    // the stored total and Z number as they were and emits no xReportCompleted.
    if (payload.size() < 197) {
        qCWarning(lcPrinter).noquote() << m_driver.objectName() << "Presjek stanja: prekratak odgovor"
                                       << Reply::hex(payload);
        return;
    }
    // The step may be larger than the 5 bytes of an amount. The payments in and out below
    // alternate: in at 115, 125 and so on, out at 120, 130 and so on up to 190, whose amount ends
    // just before the Z number at 195.
    const auto list = [&payload](int offset, int step, int count) {
        QStringList values;
        for (int k = 0; k < count; ++k)
            values.append(Reply::amount(payload, offset + step * k).toString());
        return values.join(QStringLiteral(", "));
    };
    // Kept in the driver because the reply to the report command brings no totals that
    // handleReport reads: it takes the sum and the last number from here.
    m_driver.reportTotal = Reply::reportTotal(payload);
    m_driver.lastZNumber = Reply::field(payload, 195, 2);
    qCInfo(lcPrinter).noquote() << m_driver.objectName() << "Presjek stanja:"
                                << "Broj kupaca: " << Reply::field(payload, 0, 2)
                                << "Broj popusta: " << Reply::field(payload, 2, 2)
                                << "Broj doplata: " << Reply::field(payload, 4, 2)
                                << "Broj povracaja: " << Reply::field(payload, 6, 2)
                                << "Broj storniranja: " << Reply::field(payload, 8, 2)
                                << "Report status: " << QString::number(Reply::field(payload, 10, 2), 16)
                                << "Iznos popusta: " << Reply::amount(payload, 12).toString()
                                << "Iznos doplata: " << Reply::amount(payload, 17).toString()
                                << "Iznos povracaja: " << Reply::amount(payload, 22).toString()
                                << "Iznos storniranja: " << Reply::amount(payload, 27).toString()
                                << "Promet po placanjima: " << list(32, 5, 8)
                                << "Ukupno (sa depozitom): " << Reply::amount(payload, 72).toString()
                                << "Broj reprogramiranja: " << Reply::field(payload, 77, 4)
                                << "Promet po poreskim st0pama: " << list(81, 5, 6)
                                << "Broj uplata:  " << Reply::field(payload, 111, 2)
                                << "Broj isplata: " << Reply::field(payload, 113, 2)
                                << "Uplate po vrsti placanja: " << list(115, 10, 8)
                                << "Isplate po vrsti placanja: " << list(120, 10, 8)
                                << "Broj zadnjeg z izvjestaja: " << m_driver.lastZNumber;
    emit m_driver.xReportCompleted(m_driver.reportTotal);
}

void EpsonTMT81FResponses::handleReport(const QByteArray &payload)
{
    // Only the first byte tells success, so an empty payload counts as failure. The caller runs
    // finish afterwards in either case.
    if (payload.isEmpty() || uchar(payload.at(0)) != 0xFF) {
        qCCritical(lcPrinter).noquote() << m_driver.objectName() << "Komanda nije izvrsena X/Z izvjestaj";
        return;
    }
    QByteArray headData;
    bool hasHead = false;
    {
        // The data is copied under the lock and used after it is released, so fiscalClosure and
        // the logging below do not run while the queue is locked.
        QMutexLocker lock(&m_driver.printerLock);
        if (!m_driver.commands.isEmpty()) {
            hasHead = true;
            headData = m_driver.commands.first().data;
        }
    }
    if (!hasHead) {
        qCWarning(lcPrinter).noquote() << m_driver.objectName() << "X/Z izvjestaj bez komande";
        return;
    }
    // The reply looks alike for both reports; the command still at the head of the queue tells
    // them apart, with FF as its first data byte for a Z report. This works because finish removes
    // that command only after this method returns.
    if (!headData.isEmpty() && uchar(headData.at(0)) == 0xFF) {
        // Raised before the call, so the closure is recorded under its own number: after 41 it
        // becomes 42.
        ++m_driver.lastZNumber;
        m_driver.fiscalClosure(m_driver.reportTotal, m_driver.lastZNumber);
    } else {
        // An X report shows the number the next closure would get but leaves the counter alone.
        qCInfo(lcPrinter).noquote() << m_driver.objectName() << "Presjek stanja: " << m_driver.lastZNumber + 1
                                    << Reply::decimals(m_driver.reportTotal);
    }
}

void EpsonTMT81FResponses::handleReceiptInfo(const QByteArray &payload)
{
    // The last field read is 4 bytes at 37, so 41 bytes are needed. A short reply still finishes
    // its command, or the queue would stop here.
    if (payload.size() < 41) {
        qCWarning(lcPrinter).noquote() << m_driver.objectName() << "Status Racuna: prekratak odgovor"
                                       << Reply::hex(payload);
        finish();
        return;
    }
    const int code = Reply::field(payload, 0, 2);
    const QString text = Reply::receiptErrorText(code);
    // The last error is set only for a real code; a status without an error does not overwrite an
    // earlier text with the one for code 0.
    if (code != 0)
        m_driver.setLastError(text);
    // Stored before the logging and completion below, which read it back through lastReceiptId.
    m_driver.setLastReceiptId(Reply::field(payload, 29, 4));
    const auto flag = [&payload](int offset) {
        return QString::fromLatin1(Reply::field(payload, offset, 2) ? "true " : "false ")
            + QString::fromLatin1(Reply::hex(payload.mid(offset, 2)));
    };
    // Logs the amount beside its five raw bytes, so a doubtful value can be checked against the
    // frame.
    const auto sum = [&payload](int offset) {
        return Reply::amount(payload, offset).toString() + QLatin1Char(' ')
            + QString::fromLatin1(Reply::hex(payload.mid(offset, 5)));
    };
    const Money receiptAmount = Reply::amount(payload, 22);
    qCDebug(lcPrinter).noquote() << m_driver.objectName() << "Status Racuna"
                                 << "Greska: " << text << "Otvoran bon: " << flag(2) << "Zatvoren bon: " << flag(4)
                                 << "Poslednja komanda: " << Reply::field(payload, 6, 2)
                                 << Reply::hex(payload.mid(6, 2))
                                 << "Poslednji kod: " << QString::number(Reply::field(payload, 8, 2), 16)
                                 << "Broj transakcija: " << Reply::field(payload, 10, 2)
                                 << "Suma posl. trans.: " << sum(12) << "Ukupno za placanje: " << sum(17)
                                 << "Iznos racuna: " << sum(22)
                                 << "Br. fiskal. isjecaka: " << Reply::field(payload, 27, 2)
                                 << "Br. nefisk. isjecaka: " << m_driver.lastReceiptId()
                                 << "Br. unesenih artikala: " << Reply::field(payload, 33, 4)
                                 << "Kapacitet artikala: " << Reply::field(payload, 37, 4);
    // Only the low byte of the last command is compared. The receipt is settled from this reply
    // only if that command was a 0x2E transaction; after another command the status is merely
    // logged.
    if ((Reply::field(payload, 6, 2) & 0xFF) == 0x2E) {
        // The field at 4 is the closed flag: non-zero completes the receipt as successful, zero as
        // failed.
        if (Reply::field(payload, 4, 2) != 0) {
            uint id = 0;
            bool current = false;
            {
                // The pointer is checked and the id copied under one lock, so the receipt cannot
                // be swapped between the two steps by code that honours printerLock.
                // completeReceipt is called after the release.
                QMutexLocker lock(&m_driver.printerLock);
                if (m_driver.currentReceipt) {
                    current = true;
                    id = m_driver.currentReceipt->id;
                }
            }
            if (current)
                qCDebug(lcPrinter).noquote() << "Zavrsen fiskalni racun racun " << id << ", fiscal_id "
                                             << m_driver.lastReceiptId() << " iznos " << receiptAmount.toString();
            else
                qCWarning(lcPrinter).noquote()
                    << "Zavrsen fiskalni racun BEZ BROJA"
                    << ", fiscal_id " << m_driver.lastReceiptId() << " iznos " << receiptAmount.toString();
            m_driver.completeReceipt(true);
        } else {
            qCWarning(lcPrinter).noquote() << "TODO racun nije zavrsen"
                                           << " iznos " << receiptAmount.toString();
            m_driver.completeReceipt(false);
        }
    }
    // The error decides the ending independently of the receipt's outcome above: a receipt can be
    // completed and the remaining commands still be cancelled.
    if (code == 0)
        finish();
    else
        cancel();
}

void EpsonTMT81FResponses::handleDate(const QByteArray &payload)
{
    qCWarning(lcPrinter).noquote() << m_driver.objectName() + QStringLiteral(" datum: ")
            + QLocale::system().toString(Reply::date(payload), QLocale::LongFormat)
            + (Reply::summerTime(payload) ? QStringLiteral(" Ljetnje vrijeme") : QStringLiteral(" Zimsko vrijeme"));
}

void EpsonTMT81FResponses::handleError(const QByteArray &payload)
{
    // An empty payload gives code 0, which the table lacks, so it is reported as unknown and
    // cancels.
    const int code = payload.isEmpty() ? 0 : uchar(payload.at(0));
    const QString text = Reply::printerErrorText(code);
    // Missing paper and a missing display can be put right at the printer, so these two codes keep
    // the command; any other code drops the whole queue.
    const bool wait = code == 2 || code == 5;
    if (wait)
        m_driver.replyDeadline = Clock::now().addMSecs(EpsonTMT81F::errorDelay);
    qCWarning(lcPrinter).noquote() << m_driver.objectName() << " Komanda 0x6F greska = " << text;
    m_driver.setLastError(text);
    if (wait)
        keepWaiting();
    else
        cancel();
}
