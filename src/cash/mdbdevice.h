#pragma once

#include "cash/cashrecycler.h"

#include <QByteArray>
#include <QString>

class Command;
class CommandDevice;

// A coin changer on an MDB layer: its bus commands through one reusable command, the setup that binds the coin
// types, the tube status checked against the recycler stocks and the poll events that book every accepted coin.
// Which command goes next is the concrete flow's choice.
class MDBDevice : public CashRecycler
{
    Q_OBJECT
    Q_PROPERTY(QString currency READ currency WRITE setCurrency NOTIFY currencyChanged)

public:
    explicit MDBDevice(QObject *parent = nullptr);

    static constexpr int commandTimeoutMs = 2000;
    // Not a limit: the MDB layer only asks whether it is zero and, since it is not, re-queues an unanswered
    // command at the head without end.
    static constexpr int commandRetries = 5;
    static constexpr int maxDispense = 15;
    // Coin types 0 to 15: four bits in the events and the dispense request.
    static constexpr int coinTypes = 16;

    QString currency() const { return m_currency; }
    Command *command() const;
    // The coin text of a credit in cents: "0.05 EUR".
    QString coinText(int credit) const;

signals:
    void resetExecuted();
    void resetReceived();
    void setupReceived();
    void tubeStatusReceived();
    void coinTypeExecuted();
    void dispenseExecuted();
    void currencyChanged(QString currency);

public slots:
    void setReset();
    void getSetup();
    void getTubeStatus();
    void getEvents();
    void setCoinTypeAll();
    void setCoinTypeNone();
    void setDispense(uchar type, uchar count);
    void setDispense(uchar type) { setDispense(type, 1); }

    void commandComplete();
    void checkResponse();
    void decodeSetup();
    void decodeTubeStatus();
    void decodeEvents();
    void setCurrency(QString currency);

private:
    void send(const QString &name, const QByteArray &body);
    // The status code of a poll event: logged, or set as the last error and the recycler blocked.
    void statusEvent(int code);

    CommandDevice *m_commandDevice;
    QString m_currency = QStringLiteral("EUR");
};
