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
    // A changer's poll reply holds at most this many bytes; a tube status and a setup hold more.
    static constexpr int maxPollReply = 16;

    QString currency() const { return m_currency; }
    Command *command() const;
    // The coins the changer last reported in the tube of the coin type; -1 before its first tube status.
    int tubeCount(int type) const { return type >= 0 && type < coinTypes ? m_tubeCounts[type] : -1; }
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

protected:
    // The stock of the coin type follows the changer's count n: a difference is booked once, from or to the lost
    // stock, with a warning.
    void reconcileTube(int type, int n);

    // The tube of a dispense whose payout is not yet known: a tube status leaves its stock alone, and coins the
    // changer reports into it meanwhile are counted, so that the payout can be told from the count.
    int m_unverifiedTube = -1;
    int m_unverifiedDeposits = 0;
    // The stocks agree with a tube status read since the last coin came in or went out.
    bool m_tubesFresh = false;

private:
    void send(const QString &name, const QByteArray &body, int retries = commandRetries);
    // The status code of a poll event: logged, or set as the last error and the recycler blocked.
    void statusEvent(int code);
    // Events a changer can give: not too long, and every coin of a type the setup declared.
    bool readableEvents(const QByteArray &data);
    static bool hasCoin(const QByteArray &data);

    CommandDevice *m_commandDevice;
    QString m_currency = QStringLiteral("EUR");
    int m_tubeCounts[coinTypes];
    // The last poll reply with events, acknowledged; empty once a poll brought none or the changer was reset.
    // The changer gives an event again when our acknowledge did not reach it, and then it is the same bytes.
    QByteArray m_lastEvents;
};
