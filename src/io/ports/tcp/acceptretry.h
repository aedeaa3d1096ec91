#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QTimer;

// A server's accepting after a failure: the platform stops accepting for good after a failed accept (no
// descriptor left, say), so it is resumed every RetryInterval ms, with one warning when it stops and one
// when it works again.
class AcceptRetry : public QObject
{
    Q_OBJECT

public:
    static constexpr int RetryInterval = 500;

    // resume is called on the server's thread each time accepting may work again.
    AcceptRetry(QObject *server, std::function<void()> resume);

    // An accept failed; error is the server's error text.
    void failed(const QString &error);
    // A client came in.
    void accepted();

private:
    QObject *m_server;
    QTimer *m_timer;
    bool m_failing = false;
};
