#pragma once

#include "cash/banknote.h"
#include "cash/cctalkdevice.h"

#include <QByteArray>
#include <QMap>
#include <QString>

class QState;

// A ccTalk coin acceptor: reads its coin ids, sets its master inhibit and inhibit mask, and turns its buffered
// credit and error events into the current coin or an error text. Alone it polls itself; under an escrow sorter
// the sorter calls its phase operations.
class CoinAcceptor : public CCTalkDevice
{
    Q_OBJECT
    Q_PROPERTY(bool enabled READ enabled WRITE setEnabled NOTIFY enabledChanged)
    Q_PROPERTY(QString enabledMask READ enabledMask WRITE setEnabledMask NOTIFY enabledMaskChanged)
    Q_PROPERTY(uchar eventCounter READ eventCounter WRITE setEventCounter NOTIFY eventCounterChanged)
    Q_PROPERTY(QByteArray eventList READ eventList WRITE setEventList NOTIFY eventListChanged)
    Q_PROPERTY(QString lastError READ lastError WRITE setLastError NOTIFY lastErrorChanged)
    Q_PROPERTY(Banknote currentCoin READ currentCoin WRITE setCurrentCoin NOTIFY currentCoinChanged)

public:
    Q_INVOKABLE explicit CoinAcceptor(QObject *parent = nullptr);

    bool enabled() const { return m_enabled; }
    QString enabledMask() const { return m_enabledMask; }
    uchar eventCounter() const { return m_eventCounter; }
    QByteArray eventList() const { return m_eventList; }
    // The acceptor's own error text, not the recycler's.
    QString lastError() const { return m_lastError; }
    Banknote currentCoin() const { return m_currentCoin; }

    // Coin id texts by position, as the acceptor reported them.
    QMap<int, QString> coinIds() const { return m_coinIds; }
    // The mask text with '1' at each position 1..16 that has a defined coin.
    QString definedMask() const;
    // The two inhibit bytes of a mask text; both 0 for a text that is not binary.
    static QByteArray maskBytes(const QString &mask);
    static QString maskText(const QByteArray &bytes);

    QState *coinTableState() const { return m_coinTable; }
    QState *masterInhibitState() const { return m_masterInhibit; }
    QState *writeMaskState() const { return m_writeMask; }
    QState *readMaskState() const { return m_readMask; }

signals:
    void enabledChanged(bool enabled);
    void enabledMaskChanged(QString enabledMask);
    void eventCounterChanged(uchar eventCounter);
    void eventListChanged(QByteArray eventList);
    void lastErrorChanged(QString lastError);
    void currentCoinChanged(Banknote currentCoin);

    void coinMapReceived();
    void enabledReceived();
    void maskSet();
    void maskReceived();
    void coinDetected(Banknote coin);

public slots:
    void nextCommand() override;
    void proccessAck() override;

    void nextInitCommand();
    void nextReturnCommand();
    void nextEscrowCommand();
    void decodeEvents(QByteArray data);
    void processEvent(uchar a, uchar b);

    void getCoin(uchar id);
    void getCoin() { getCoin(0); }
    void setCoin(uchar id, QString code);
    void setCoin(uchar id);
    void getEnabled();
    void setEnabled();
    void getEvents();
    void getEnabledMask();
    void setEnabledMask();
    void selfCheck();

    void setEnabled(bool enabled);
    void setEnabledMask(QString enabledMask);
    void setEventCounter(uchar eventCounter);
    void setEventList(QByteArray eventList);
    void setLastError(QString lastError);
    void setCurrentCoin(Banknote currentCoin);
    void setCurrentCoin(QString currentCoin);

private:
    void goIdle();

    bool m_enabled = false;
    QString m_enabledMask;
    uchar m_eventCounter = 0;
    QByteArray m_eventList;
    QString m_lastError;
    Banknote m_currentCoin;
    QMap<int, QString> m_coinIds;
    QState *m_coinTable;
    QState *m_masterInhibit;
    QState *m_writeMask;
    QState *m_readMask;
};
