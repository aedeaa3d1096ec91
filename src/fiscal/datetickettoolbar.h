#pragma once

#include <QDateTime>
#include <QString>
#include <QToolBar>

// Tool bar with one action: prints an admission ticket with a time-ticket barcode (item and time of
// issue) as a non-fiscal block on a fiscal printer.
class DateTicketToolBar : public QToolBar
{
    Q_OBJECT
    Q_PROPERTY(QString item READ item WRITE setItem NOTIFY itemChanged)
    Q_PROPERTY(QString printer READ printer WRITE setPrinter NOTIFY printerChanged)

public:
    Q_INVOKABLE explicit DateTicketToolBar(QWidget *parent = nullptr);

    QString item() const { return m_item; }
    QString printer() const { return m_printer; }

    // "T", the item, the time as yyMMddhhmm and the check letter.
    static QString barcode(const QString &item, const QDateTime &issued);
    // "A" plus the XOR of the low four bits of each character (0 for characters above 0xFF).
    static QChar checkLetter(const QString &text);

signals:
    void itemChanged(QString arg);
    void printerChanged(QString arg);

public slots:
    void setItem(QString arg);
    void setPrinter(QString arg);
    void printTicket();

private:
    QString m_item;
    QString m_printer;
};
