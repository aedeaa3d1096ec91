#pragma once

#include <QDateTime>
#include <QTimer>

class QEventLoop;

// A QTimer whose running state is a writable property and that can block its caller until it times out.
class Timer : public QTimer
{
    Q_OBJECT
    Q_PROPERTY(bool singleShot READ getSingleShot WRITE setSingleShot)
    Q_PROPERTY(int interval READ getInterval WRITE setInterval)
    Q_PROPERTY(bool active READ getActive WRITE setActive)

public:
    Q_INVOKABLE explicit Timer(QObject *parent = nullptr);

    bool getSingleShot() const { return isSingleShot(); }
    int getInterval() const { return interval(); }
    bool getActive() const { return isActive(); }
    void setActive(bool active);

    // Runs a local event loop until timeout() or stopWaiting().
    void wait();
    // The last wait() was ended by stopWaiting(), not by the time-out.
    bool stoppedEarly() const { return m_stoppedEarly; }

    // The time of construction from Clock; the timer never changes it again, its users keep a moment here.
    QDateTime dateTime;

public slots:
    void stopWaiting();

private:
    QEventLoop *m_loop = nullptr;
    bool m_stoppedEarly = false;
};
