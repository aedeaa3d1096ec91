#pragma once

#include "cash/cashhostframer.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QPair>
#include <QPointer>
#include <QString>

class CashRecycler;

// The host program's side of a recycler: JSON requests that start, answer and report transactions, the questions
// waiting for the host's answer, and the status report every answer carries.
class CashHostProtocol
{
public:
    explicit CashHostProtocol(CashRecycler &recycler);

    // The indented JSON answer to one request; the recycler has acted on the command by then.
    QByteArray answer(const QByteArray &request);
    // The answers to the requests that bytes from one client of the port complete, one for each, in order; a
    // request split over chunks is answered once its end arrives.
    QList<QByteArray> answerStream(const QByteArray &bytes, qulonglong client = 0);
    QJsonObject status() const;
    // Queues the question for the host; the asker gets the host's accept or reject.
    void ask(CashRecycler *asker, const QString &question);
    // The first asked first; an asker that is gone is null.
    QList<QPair<CashRecycler *, QString>> questions() const;
    // Requests that arrive on the port are answered on it. False (logged) when no object has the path.
    bool connectPort(const QString &hostPort);

private:
    // Carries out one command; false when it is refused, message then saying why.
    bool run(const QString &command, bool hasAmount, double amount, QString &message);

    CashRecycler &m_recycler;
    QList<QPair<QPointer<CashRecycler>, QString>> m_questions;
    // The requests each client has begun, by client number (numbers grow, so the first is the oldest).
    QMap<qulonglong, CashHostFramer> m_framers;
};
