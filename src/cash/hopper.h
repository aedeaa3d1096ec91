#pragma once

#include "cash/banknotestockinterface.h"
#include "cash/cctalkdevice.h"

#include <QByteArray>
#include <QString>

class BanknoteStock;
class QState;

// A ccTalk coin hopper of one denomination that pays out behind a PIN and a cipher key. Its own coin stock holds
// the coins it can pay; it pays exactly what the change calculation reserved there and books each payout.
class Hopper : public CCTalkDevice, public BanknoteStockInterface
{
    Q_OBJECT
    Q_INTERFACES(BanknoteStockInterface)
    Q_PROPERTY(QString banknote READ banknote WRITE setBanknote NOTIFY banknoteChanged)
    Q_PROPERTY(QByteArray pin READ pin WRITE setPin NOTIFY pinChanged)
    Q_PROPERTY(QByteArray cypherKey READ cypherKey WRITE setCypherKey NOTIFY cypherKeyChanged)
    Q_PROPERTY(uchar eventCounter READ eventCounter WRITE setEventCounter NOTIFY eventCounterChanged)
    Q_PROPERTY(uint dispenseCount READ dispenseCount WRITE setDispenseCount NOTIFY dispenseCountChanged)
    Q_PROPERTY(bool pinEnabled READ pinEnabled WRITE setPinEnabled NOTIFY pinEnabledChanged)
    Q_PROPERTY(bool pinRequired READ pinRequired WRITE setPinRequired NOTIFY pinRequiredChanged)
    Q_PROPERTY(bool resetRequired READ resetRequired WRITE setResetRequired NOTIFY resetRequiredChanged)
    Q_PROPERTY(bool payoutEnabled READ payoutEnabled WRITE setPayoutEnabled NOTIFY payoutEnabledChanged)
    Q_PROPERTY(int lastPaid READ lastPaid WRITE setLastPaid NOTIFY lastPaidChanged)
    Q_PROPERTY(int lastUnpaid READ lastUnpaid WRITE setLastUnpaid NOTIFY lastUnpaidChanged)
    Q_PROPERTY(int remaining READ remaining WRITE setRemaining NOTIFY remainingChanged)

public:
    Q_INVOKABLE explicit Hopper(QObject *parent = nullptr);

    QString banknote() const { return m_banknote; }
    QByteArray pin() const { return m_pin; }
    QByteArray cypherKey() const { return m_cypherKey; }
    uchar eventCounter() const { return m_eventCounter; }
    uint dispenseCount() const { return m_dispenseCount; }
    bool pinEnabled() const { return m_pinEnabled; }
    bool pinRequired() const { return m_pinRequired; }
    bool resetRequired() const { return m_resetRequired; }
    bool payoutEnabled() const { return m_payoutEnabled; }
    int lastPaid() const { return m_lastPaid; }
    int lastUnpaid() const { return m_lastUnpaid; }
    int remaining() const { return m_remaining; }

    BanknoteStock *coinStock() const { return m_stock; }
    // The sub-state shown with the phase label, or null.
    QState *subState(const QString &label) const;

signals:
    void banknoteChanged(QString banknote);
    void pinChanged(QByteArray pin);
    void cypherKeyChanged(QByteArray cypherKey);
    void eventCounterChanged(uchar eventCounter);
    void dispenseCountChanged(uint dispenseCount);
    void pinEnabledChanged(bool pinEnabled);
    void pinRequiredChanged(bool pinRequired);
    void resetRequiredChanged(bool resetRequired);
    void payoutEnabledChanged(bool payoutEnabled);
    void lastPaidChanged(int lastPaid);
    void lastUnpaidChanged(int lastUnpaid);
    void remainingChanged(int remaining);

    void dispenseFinished();
    // The hopper's own step signal; the recycler's ready() is another one.
    void ready();
    void tryReset();
    void payoutEnabledReceived();
    void pinEnteredReceived();
    void cypherKeyReceived();
    void dispenseReceived();
    // Nothing was left to pay out when the dispense was due.
    void dispenseCancelled();
    void dispenseSuccess();
    void dispenseFailed();
    void dispenseCountReceived();

public slots:
    void demo() override;
    void nextCommand() override;
    void proccessAck() override;

    void decodeStatus(QByteArray data);
    void decodeTest(QByteArray data);
    void decodeHighLow(QByteArray data);

    void getCypherKey();
    void test();
    void enablePayout();
    void disablePayout();
    void getStatus();
    void dispense(uchar count);
    void dispense() { dispense(1); }
    void getDispenseCount();
    void getCoinType();
    void emergencyStop();
    void getHighLow();
    void enterPin();
    void setPin();
    void disablePin();
    void manualAddCoin(int count);
    void manualAddCoin() { manualAddCoin(1); }
    void manualSetCoinCount(int count);

    void setBanknote(QString banknote);
    void setPin(QByteArray pin);
    void setCypherKey(QByteArray cypherKey);
    void setEventCounter(uchar eventCounter);
    void setDispenseCount(uint dispenseCount);
    void setPinEnabled(bool pinEnabled);
    void setPinRequired(bool pinRequired);
    void setResetRequired(bool resetRequired);
    void setPayoutEnabled(bool payoutEnabled);
    void setLastPaid(int lastPaid);
    void setLastUnpaid(int lastUnpaid);
    void setRemaining(int remaining);

private:
    void goIdle();
    QState *addState(QState *parent, const QString &label);
    // The payout being made is kept in the database beside the coin stock until it is booked, so that a
    // payout that ends while the program is down is booked at the next start.
    QString markerName() const;
    bool storeMarker(int count);
    bool readMarker();
    void clearMarker();

    int m_markerCount = 0;
    uchar m_markerCounter = 0;
    bool m_markerRead = false;

    BanknoteStock *m_stock;
    QString m_banknote;
    QByteArray m_pin;
    QByteArray m_cypherKey;
    uchar m_eventCounter = 0;
    uint m_dispenseCount = 0;
    bool m_pinEnabled = false;
    bool m_pinRequired = false;
    bool m_resetRequired = false;
    bool m_payoutEnabled = false;
    int m_lastPaid = 0;
    int m_lastUnpaid = 0;
    int m_remaining = 0;
    bool m_dispenseCheck = false;
    QList<QPair<QString, QState *>> m_states;
};
