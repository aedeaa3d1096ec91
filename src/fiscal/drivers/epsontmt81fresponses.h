#pragma once

#include <QByteArray>

class EpsonTMT81F;

// What an Epson TM-T81F reply frame does: a busy or repeated frame only delays or is dropped, every other one
// is logged and decoded by its code (receipt status, reports, articles, operator, errors) and then ends the
// command in flight one of three ways: finished, kept waiting for a resend, or everything cancelled.
class EpsonTMT81FResponses
{
public:
    explicit EpsonTMT81FResponses(EpsonTMT81F &driver);

    // One frame the link accepted.
    void read(const QByteArray &frame);

private:
    // The three ends of a reply.
    void finish();
    void keepWaiting();
    void cancel();

    void handleOperator(const QByteArray &payload);
    void handleItem(quint8 length, const QByteArray &payload);
    void handleReportInfo(const QByteArray &payload);
    void handleReport(const QByteArray &payload);
    void handleReceiptInfo(const QByteArray &payload);
    void handleDate(const QByteArray &payload);
    void handleError(const QByteArray &payload);

    EpsonTMT81F &m_driver;
};
