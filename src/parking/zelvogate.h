#pragma once

#include <QObject>
#include <QString>

#include <memory>

class SingleGPIO;
class TarvoDatabase;
class Timer;
class WorkerThread;

// A bus-station passage: every code presented is checked out at the bus-ticket service (over HTTP, or through
// its database) by a voiding task in the global thread pool, and the gate allows or denies the passenger.
class ZelvoGate : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int waitTime READ waitTime WRITE setWaitTime NOTIFY waitTimeChanged)
    Q_PROPERTY(int pulseTime READ pulseTime WRITE setPulseTime NOTIFY pulseTimeChanged)
    Q_PROPERTY(int gpio READ gpio WRITE setGpio NOTIFY gpioChanged)
    Q_PROPERTY(QString currentCard READ currentCard WRITE setCurrentCard NOTIFY currentCardChanged)
    Q_PROPERTY(int location READ location WRITE setLocation NOTIFY locationChanged)
    Q_PROPERTY(QString url READ url WRITE setUrl NOTIFY urlChanged)
    Q_PROPERTY(bool unsafe READ unsafe WRITE setUnsafe NOTIFY unsafeChanged)

public:
    Q_INVOKABLE explicit ZelvoGate(QObject *parent = nullptr);
    ~ZelvoGate() override;

    // A checkout still open after this many wait times is aborted: one hung request cannot stall the gate.
    static constexpr int checkoutWaits = 10;
    // Destroying the gate waits at most this long for its voiding task and its own thread.
    static constexpr int stopMs = 1000;

    int waitTime() const;
    int pulseTime() const;
    int gpio() const { return m_gpio; }
    QString currentCard() const { return m_currentCard; }
    int location() const;
    QString url() const;
    bool unsafe() const { return m_unsafe; }
    TarvoDatabase *connector() const;
    SingleGPIO *output() const { return m_output; }
    // The voiding task is running.
    bool isVoiding() const;

    // The checkout address for a card, and the form body carrying its JSON document.
    static QString checkoutUrl(const QString &url, int location, const QString &card);
    static QByteArray checkoutBody(int location, const QString &card);
    // Reads the service's checkout reply, logging under the name: true only for a JSON true "success".
    static bool checkoutAllows(const QByteArray &reply, const QString &name);

signals:
    void waitTimeChanged(int waitTime);
    void pulseTimeChanged(int pulseTime);
    void gpioChanged(int gpio);
    void currentCardChanged(QString currentCard);
    void locationChanged(int location);
    void urlChanged(QString url);
    void unsafeChanged(bool unsafe);
    void allowed();
    void denied();

public slots:
    void checkCard(QString code);
    void allow(QString card);
    void deny(QString card);
    void voidCard(QString card);
    void cardVoiderTask();
    void open();
    void dbConnect();
    void start();
    void setWaitTime(int waitTime);
    void setPulseTime(int pulseTime);
    void setGpio(int gpio);
    void setCurrentCard(QString currentCard);
    void setLocation(int location);
    void setUrl(QString url);
    void setUnsafe(bool unsafe);

private:
    // What the voiding task shares with the gate, under one lock; the task holds it, so it may outlive the gate.
    struct Voids;
    // Voids queued cards until the queue is empty; a pooled task marks itself finished under the queue's lock.
    static void voidQueued(const std::shared_ptr<Voids> &voids, bool pooled);
    static void checkout(const std::shared_ptr<Voids> &voids, const QString &card);
    // An answer reaches allow or deny on the gate's thread, while there is a gate.
    static void answer(const std::shared_ptr<Voids> &voids, bool allowed, const QString &card);
    void endWait();
    // Ends the running checkout and waits for the voiding task, within stopMs.
    void stopVoiding();

    QString m_currentCard;
    Timer *m_waitTimer;
    Timer *m_pulseTimer;
    std::shared_ptr<Voids> m_voids;
    std::unique_ptr<WorkerThread> m_worker;
    bool m_unsafe = false;
    bool m_pass = false;
    SingleGPIO *m_output;
    int m_gpio = 0;
    // A check is under way (also after a deny emptied the current card), an answer came, the wait runs.
    bool m_checking = false;
    bool m_answered = false;
    bool m_waiting = false;
};
