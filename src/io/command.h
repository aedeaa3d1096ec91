#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QString>

// One request to a device and its answer, with the state of the exchange as a processor runs it.
class Command : public QObject
{
    Q_OBJECT
    Q_PROPERTY(Command::State state READ state WRITE setState NOTIFY stateChanged)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)

public:
    enum State { Init, Ready, Queued, WaitEcho, WaitAck, WaitResponse, WaitTimeout, Error, Finished };
    Q_ENUM(State)

    explicit Command(QObject *parent = nullptr);
    explicit Command(QByteArray body, QObject *parent = nullptr);

    virtual QByteArray request();
    virtual QByteArray response();

    State state() const { return m_state; }
    QString name() const { return m_name; }

    // Empties the command for reuse; the time stamps stay.
    void clear();

    QByteArray requestHeader;
    QByteArray requestBody;
    QByteArray responseHeader;
    QByteArray responseBody;
    qint32 maxRetries = 0;
    qint32 timeout = 0;
    QDateTime sentAt;
    QDateTime answeredAt;

signals:
    void stateChanged(Command::State state);
    void finished();
    void nameChanged(QString name);

public slots:
    void setState(Command::State state);
    void setName(QString name);

private:
    State m_state = Init;
    QString m_name;
};
