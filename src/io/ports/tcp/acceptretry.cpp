/*
 * Warns once per outage when a server cannot accept clients, and calls resume after each reported
 * failure until accepted() ends the outage.
 */
#include "acceptretry.h"
#include "io/iolog.h"

#include <QTimer>

AcceptRetry::AcceptRetry(QObject *server, std::function<void()> resume)
    : QObject(server)
    , m_server(server)
    , m_timer(new QTimer(this))
{
    m_timer->setSingleShot(true);
    m_timer->setInterval(RetryInterval);
    connect(m_timer, &QTimer::timeout, this, std::move(resume));
}

void AcceptRetry::failed(const QString &error)
{
    if (!m_failing)
        qCWarning(lcIo) << m_server->objectName() << "Cannot accept a client:" << error << "- trying again every"
                        << RetryInterval << "ms";
    m_failing = true;
    // One shot per failure: if accepting fails again after resume, a further call to failed() arms
    // the timer anew.
    m_timer->start();
}

void AcceptRetry::accepted()
{
    if (!m_failing)
        return;
    qCWarning(lcIo) << m_server->objectName() << "Accepting clients again";
    m_failing = false;
}
