/*
 * Fills a ticket template and hands the bytes on. Both printTicket() overloads decode the
 * template, put a row's values in place of the [key] marks and pass the result to write(), which
 * counts it and emits sent(). Whoever is connected to that signal does the printing: the port
 * chain, or rawPrint() once setLocalPrinter() has taken the signal over. Of the methods here only
 * rawPrint() reports how a ticket ended; the busy flag is announced but holds nothing back.
 */
#include "ticketprinter.h"
#include "fiscal/printerlog.h"

#include <QFile>
#include <QJsonValue>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlTableModel>
#include <QVariant>

namespace {

// Bytes that open printer commands (DLE, ESC, FS, GS); a value from outside must not carry them in.
bool isCommandByte(QChar c)
{
    const ushort code = c.unicode();
    return code == 0x10 || code == 0x1B || code == 0x1C || code == 0x1D;
}

QByteArray placeholder(const QString &key)
{
    return '[' + key.toUtf8() + ']';
}

} // namespace

TicketPrinter::TicketPrinter(QObject *parent)
    : QObject(parent)
{
}

QByteArray TicketPrinter::decodedTicket() const
{
    // "%1B" becomes the single byte 0x1B, so a percent sign meant for the paper has to be written
    // "%25".
    return QByteArray::fromPercentEncoding(m_ticketData, '%');
}

void TicketPrinter::setTicketData(QByteArray ticketData)
{
    if (m_ticketData == ticketData)
        return;
    m_ticketData = ticketData;
    emit ticketDataChanged(m_ticketData);
}

QByteArray TicketPrinter::getTicketData()
{
    return m_ticketData;
}

bool TicketPrinter::getBusy()
{
    return m_busy;
}

void TicketPrinter::testTicket()
{
    write(decodedTicket());
}

void TicketPrinter::createAndPrintTicket()
{
    QSqlDatabase db = QSqlDatabase::database();
    QSqlQuery insert(db);
    // The NULL id leaves the numbering to the database, and the number it gave is used to find the
    // row again.
    if (!insert.exec(QStringLiteral("INSERT INTO ticket (id) VALUES (NULL)"))) {
        qCWarning(lcPrinter) << objectName() << "ulaznica nije upisana" << insert.lastError().text();
        return;
    }
    const QVariant id = insert.lastInsertId();
    QSqlTableModel model(nullptr, db);
    model.setTable(QStringLiteral("ticket"));
    // A number, so the filter is the id's own digits; MySQL has no IS for numbers.
    model.setFilter(QStringLiteral("id = %1").arg(id.toLongLong()));
    if (!model.select() || model.rowCount() == 0) {
        qCWarning(lcPrinter) << objectName() << "ulaznica" << id.toLongLong() << "nije procitana"
                             << model.lastError().text();
        return;
    }
    qCDebug(lcPrinter) << objectName() << model.record(0);
}

void TicketPrinter::printTicket(QSqlRecord record)
{
    if (!m_enabled) {
        qCWarning(lcPrinter) << "Stampac je onemogucen";
        return;
    }
    QByteArray ticket = decodedTicket();
    // Each field fills all its marks in the ticket; a NULL field leaves an empty text there, and a
    // mark without a field stays as it is. Values go in as UTF-8, without the letter translation
    // of the JSON overload.
    for (int i = 0; i < record.count(); ++i)
        ticket.replace(placeholder(record.fieldName(i)), record.value(i).toString().toUtf8());
    write(ticket);
}

void TicketPrinter::printTicket(QJsonObject row)
{
    if (!m_enabled) {
        qCWarning(lcPrinter) << "Stampac je onemogucen";
        return;
    }
    QByteArray ticket = decodedTicket();
    bool stripped = false;
    // QJsonObject keeps its keys in ascending order.
    for (auto it = row.constBegin(); it != row.constEnd(); ++it) {
        // Numbers turn into their text; null, arrays and objects become empty.
        const QByteArray bytes = it.value().toVariant().toByteArray();
        QString text;
        for (const QChar c : QString::fromUtf8(bytes.constData())) {
            // Only the values are filtered: the commands written in the template itself must reach
            // the printer.
            if (isCommandByte(c))
                stripped = true;
            else
                text.append(c);
        }
        ticket.replace(placeholder(it.key()), translate(text));
    }
    if (stripped)
        qCWarning(lcPrinter) << objectName() << "uklonjeni kontrolni znakovi iz podataka ulaznice";
    write(ticket);
}

void TicketPrinter::setBusy(bool busy)
{
    if (m_busy == busy)
        return;
    qCDebug(lcPrinter).noquote() << objectName() + (busy ? " pocinje stampa" : " zavrsena stampa");
    m_busy = busy;
    emit busyChanged(m_busy);
}

void TicketPrinter::setEnabled(bool arg)
{
    if (m_enabled == arg)
        return;
    m_enabled = arg;
    emit enabledChanged(arg);
    if (arg)
        emit enabled();
    else
        emit disabled();
}

void TicketPrinter::setDisabled(bool arg)
{
    setEnabled(!arg);
}

void TicketPrinter::enable()
{
    setEnabled(true);
}

void TicketPrinter::disable()
{
    setEnabled(false);
}

void TicketPrinter::setLocalPrinter(QString arg)
{
    if (m_localPrinter == arg)
        return;
    if (!arg.isEmpty()) {
        // Drops every receiver of sent(), so a ticket no longer goes down the port chain as well,
        // and a change from one device to another does not print it twice.
        disconnect(this, SIGNAL(sent(QByteArray)), nullptr, nullptr);
        connect(this, SIGNAL(sent(QByteArray)), this, SLOT(rawPrint(QByteArray)));
    }
    m_localPrinter = arg;
    emit localPrinterChanged(arg);
}

// Opens the device anew for each ticket, by the name set at that moment. Completed means that the
// system accepted every byte, not that the paper is out; a short write or a failed flush counts as
// failed.
void TicketPrinter::rawPrint(QByteArray data)
{
    QFile device(m_localPrinter);
    if (!device.open(QIODevice::ReadWrite)) {
        qCCritical(lcPrinter) << objectName() << "Greska otvaranja" << m_localPrinter;
        emit ticketFailed();
        return;
    }
    if (device.write(data) == data.size() && device.flush()) {
        emit ticketCompleted();
    } else {
        qCCritical(lcPrinter) << objectName() << "Greska stampanja";
        emit ticketFailed();
    }
    device.close();
}

void TicketPrinter::read(QByteArray data)
{
    countRead(data);
    emit received(data);
}

void TicketPrinter::write(QByteArray data)
{
    countWrite(data);
    emit sent(data);
}

// Puts a one-byte sign in place of each listed letter, matched by position: "Čaša" becomes "^a{a".
// Both lists must keep the same order and length. No sign is itself a listed letter, so the order
// of replacing does not matter; other characters go out as UTF-8.
QByteArray TicketPrinter::translate(QString in)
{
    static const QString letters = QStringLiteral("ŠšĐđĆćČčŽž");
    static const char bytes[] = "[{\\|]}^~@`";
    QString out = in;
    for (int i = 0; i < letters.size(); ++i)
        out.replace(letters.at(i), QLatin1Char(bytes[i]));
    return out.toUtf8();
}
