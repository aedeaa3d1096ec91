/*
 * Declares a QObject that is also an IODevice: a ticket leaves as bytes through sent(), and bytes
 * from the printer come in through read() and go on as received(). The template, the two flags and
 * the local device are properties whose setters emit their change signal only when the value
 * differs, so properties bound to each other settle.
 */
#pragma once

#include "io/iodevice.h"

#include <QByteArray>
#include <QJsonObject>
#include <QObject>
#include <QSqlRecord>
#include <QString>

// Prints non-fiscal tickets from a percent-encoded byte template with [key] placeholders, down the port
// chain or straight into a local printer device.
class TicketPrinter : public QObject, public IODevice
{
    Q_OBJECT
    Q_INTERFACES(IODevice)
    Q_PROPERTY(QByteArray ticketData READ getTicketData WRITE setTicketData NOTIFY ticketDataChanged)
    Q_PROPERTY(bool busy READ getBusy WRITE setBusy NOTIFY busyChanged)
    Q_PROPERTY(bool enabled READ isEnabled WRITE setEnabled NOTIFY enabledChanged)
    Q_PROPERTY(QString localPrinter READ localPrinter WRITE setLocalPrinter NOTIFY localPrinterChanged)

public:
    Q_INVOKABLE explicit TicketPrinter(QObject *parent = nullptr);

    bool isEnabled() const { return m_enabled; }
    QString localPrinter() const { return m_localPrinter; }

    // The template with its percent escapes turned into bytes.
    QByteArray decodedTicket() const;

signals:
    void ticketDataChanged(QByteArray ticketData);
    // Emitted by rawPrint() for a local device; the buttons of TicketPrinterForm raise this and
    // the next one as well.
    void ticketCompleted();
    void ticketFailed();
    void busyChanged(bool busy);
    void enabledChanged(bool arg);
    void enabled();
    void disabled();
    // Signals that override IODevice's virtual functions: moc writes their bodies, so they must
    // not be defined by hand.
    void received(QByteArray data) override;
    void sent(QByteArray data) override;
    void localPrinterChanged(QString arg);

public slots:
    void setTicketData(QByteArray ticketData);
    QByteArray getTicketData();
    bool getBusy();
    void testTicket();
    void createAndPrintTicket();
    void printTicket(QSqlRecord record);
    void printTicket(QJsonObject row);
    void setBusy(bool busy);
    void setEnabled(bool arg);
    void setDisabled(bool arg);
    void enable();
    void disable();
    void setLocalPrinter(QString arg);
    void rawPrint(QByteArray data);
    void read(QByteArray data) override;
    void write(QByteArray data) override;
    QByteArray translate(QString in);

private:
    QByteArray m_ticketData;
    bool m_busy = false;
    // Checked by both printTicket() overloads, which then log a warning and emit nothing.
    bool m_enabled = true;
    QString m_localPrinter;
};
