#pragma once

#include <QObject>

class QSocketNotifier;

// Turns SIGTERM and SIGINT into an orderly end of the event loop. The handler only writes one byte to a
// socket pair; the rest happens in the event loop, where the socket's notifier fires.
class SignalWatcher : public QObject
{
    Q_OBJECT

public:
    explicit SignalWatcher(QObject *parent = nullptr);
    ~SignalWatcher() override;

    // False when the socket pair or the handlers could not be set up.
    bool isWatching() const { return m_notifier != nullptr; }

signals:
    void signalReceived(int number);

private:
    void takeSignal();

    QSocketNotifier *m_notifier = nullptr;
};
