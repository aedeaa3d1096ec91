#include "epson.h"
#include "fiscal/printerlog.h"

#include <QTimer>

namespace {

const QByteArray statusQuery("\x10\x04\x01", 3); // DLE EOT 1: transmit printer status
const QByteArray paperQuery("\x1D\x72\x01", 3); // GS r 1: transmit paper status
const char onlineReady = 0x16;

} // namespace

Epson::Epson(QObject *parent)
    : TicketPrinter(parent)
    , m_timer(new QTimer(this))
{
    m_timer->setSingleShot(true);
    m_timer->setInterval(responseTimeout);
    connect(m_timer, &QTimer::timeout, this, &Epson::timeout);
}

void Epson::timeout()
{
    qCCritical(lcPrinter).noquote() << objectName() + " timeout";
    if (!m_pending)
        return;
    dropTicket();
    qCCritical(lcPrinter).noquote() << objectName() + " ponistena ulaznica";
    setBusy(false);
    emit ticketFailed();
}

void Epson::newStatus() { }

// Not on the request engine: the printer answers in single bytes told apart by their bit patterns, and an
// answer may come between the four bytes of an automatic status block, which goes on after it; a status other
// than ready fails a waiting ticket whichever query it answers, and nothing is ever sent again, each query has
// one 5 s wait. The engine's replies are whole frames in a row, so the printer keeps its own wait.
void Epson::readChar(char ch)
{
    const auto byte = static_cast<unsigned char>(ch);
    if ((byte & 0x93) == 0x12) {
        if (ch != onlineReady) {
            qCCritical(lcPrinter).noquote() << objectName() + " nije spreman za rad";
            // With no ticket pending there is nothing to end.
            if (!m_pending)
                return;
            m_timer->stop();
            dropTicket();
            emit ticketFailed();
            setBusy(false);
            return;
        }
        qCDebug(lcPrinter) << objectName() << "Stampac online";
        // A second ready answer while printing must not print the ticket twice.
        if (m_pending && !m_printing) {
            qCDebug(lcPrinter) << objectName() << "nastavljam stampu ulaznice";
            m_ticket.append(paperQuery);
            m_printing = true;
            TicketPrinter::write(m_ticket);
            m_timer->start();
        }
        return;
    }
    if ((byte & 0x93) == 0x10) {
        m_status[0] = ch;
        m_statusIndex = 1;
        return;
    }
    if ((byte & 0x90) == 0) {
        if (m_statusIndex != 0) {
            m_status[m_statusIndex] = ch;
            if (m_statusIndex == 3) {
                m_statusIndex = 0;
                newStatus();
            } else {
                ++m_statusIndex;
            }
            return;
        }
        // Before the ticket went out this is no answer to it: the ticket waits for the status.
        if (m_pending && !m_printing)
            return;
        m_timer->stop();
        if (m_pending) {
            dropTicket();
            emit ticketCompleted();
        }
        setBusy(false);
    }
}

void Epson::read(QByteArray data)
{
    TicketPrinter::read(data);
    for (char ch : data)
        readChar(ch);
}

void Epson::write(QByteArray data)
{
    setBusy(true);
    // A new ticket replaces one still waiting: that one is reported as not printed.
    if (m_pending) {
        qCCritical(lcPrinter).noquote() << objectName() + " ponistena ulaznica";
        emit ticketFailed();
    }
    m_ticket = data;
    m_pending = true;
    m_printing = false;
    TicketPrinter::write(statusQuery);
    m_timer->start();
}

void Epson::dropTicket()
{
    m_ticket.clear();
    m_pending = false;
    m_printing = false;
}
