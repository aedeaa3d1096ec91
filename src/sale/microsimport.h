#pragma once

#include "sale/fiscalimport.h"

#include <QByteArray>
#include <QList>
#include <QString>

// One tagged item of a restaurant-system frame.
struct MicrosItem
{
    quint8 tag = 0;
    QByteArray value;
};

// Fiscal requests of restaurant POS systems in the binary tag protocol: init, check header, one detail per
// sale line or tender, summary and trailer build one receipt; the trailer prints it and the POS polls ("G")
// for the outcome. Every chunk from the port is one whole request.
class MicrosImport : public FiscalImport
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit MicrosImport(QObject *parent = nullptr);

    // The items from byte 1 on, up to the end of the frame or an item of tag 0; a value running past the end
    // is cut there.
    static QList<MicrosItem> items(const QByteArray &frame);
    // UTF-8 up to the first zero byte.
    static QString text(const QByteArray &value);
    // The message in UTF-8, cut to fit its length byte on a character boundary.
    static QByteArray messageBytes(const QString &message);
    // An answer frame; the message goes with a failure only, and only when it is not empty.
    static QByteArray response(char opcode, bool success, char finished, const QString &message);

    // 0 pending, 1 completed, -1 failed.
    int receiptState() const { return m_state; }

public slots:
    void receiptCompleted() override;
    void receiptFailed() override;
    void read(QByteArray data) override;
    void headerRequest(QByteArray data);
    void detailRequest(QByteArray data);
    void summaryRequest(QByteArray data);
    void trailerRequest(QByteArray data);
    void initRequest(QByteArray data);
    void writeResponse(char opcode, bool success, char finished = '1');

private:
    void unknownItem(const MicrosItem &item);

    int m_state = 0;
};
