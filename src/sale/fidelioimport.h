#pragma once

#include "sale/fiscalimport.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

// One record of a hotel system's fiscal request: the texts of its elements by name, and all its text.
struct FidelioRecord
{
    QMap<QString, QString> fields;
    QString text;
};

// A parsed request document: its records in document order, or the parser's complaint.
struct FidelioRequest
{
    QList<FidelioRecord> records;
    bool ok = true;
    qint64 line = 0;
    qint64 column = 0;
    QString error;
};

// Fiscal requests of hotel systems: one HTTP request (not parsed; one chunk is one request) with a
// FidelioFiscal XML body of charges and payments becomes one receipt; the answer is an XML attachment with
// status OK and a fiscal number (the time of the answer), or Greska and the reason.
class FidelioImport : public FiscalImport
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit FidelioImport(QObject *parent = nullptr);

    // The records of a request starting at its root element.
    static FidelioRequest parse(const QByteArray &document);
    // Latin-1 bytes of the text read as UTF-8, up to a zero byte: undoes a double UTF-8 encoding.
    static QString decodeName(const QString &text);
    // The answer documents; the message is escaped for XML.
    static QByteArray successBody(const QDateTime &moment);
    static QByteArray failureBody(const QString &message);
    static QByteArray httpAnswer(const QByteArray &body);

public slots:
    void receiptCompleted() override;
    void receiptFailed() override;
    void read(QByteArray data) override;
    void addPayment(int code, int kind);
    void writeHtml(QByteArray body);
    void testRead();

private:
    void refuse(const QString &message);
};
