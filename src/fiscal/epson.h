#pragma once

#include "fiscal/ticketprinter.h"

#include <QByteArray>
#include <QObject>

class QTimer;

// ESC/POS ticket printer: asks for the printer status before a ticket, sends it when the printer is ready
// and takes the paper-status answer that follows the ticket as the end of printing.
class Epson : public TicketPrinter
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit Epson(QObject *parent = nullptr);

    static constexpr int responseTimeout = 5000;

public slots:
    void timeout();
    void newStatus();
    void readChar(char ch);
    void read(QByteArray data) override;
    void write(QByteArray data) override;

private:
    void dropTicket();

    QByteArray m_ticket;
    // A ticket waits for its outcome (its bytes may be empty).
    bool m_pending = false;
    // The ticket went out after the ready answer; only now a paper-status answer ends it.
    bool m_printing = false;
    int m_statusIndex = 0;
    char m_status[4] = {};
    QTimer *m_timer;
};
