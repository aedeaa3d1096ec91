/*
 * Declares a device that runs its ccTalk exchange as a sequence of named sub-states and leaves the
 * bookkeeping of coins to a separate pocket book. Requests go out from the nextCommand family, and
 * replies come back through proccessAck and the decode slots, which feed the properties and
 * signals below. The book holds the pocket map and the chutes, while the class itself keeps the
 * device side: status, counts, the last coin list and the anti-pin values. The coin acceptor is a
 * second device that the sorter refers to but does not own, so it may vanish while the sorter
 * lives.
 */
#pragma once

#include "cash/banknote.h"
#include "cash/banknotestockinterface.h"
#include "cash/cctalkdevice.h"
#include "cash/coinacceptor.h"
#include "cash/escrowpocketbook.h"

#include <QByteArray>
#include <QMap>
#include <QPair>
#include <QPointer>
#include <QString>

// Only pointers to these two appear here, so forward declarations are enough; code that uses what
// they point to has to include their headers.
class BanknoteStock;
class QState;

// A ccTalk coin escrow sorter: coins from its coin acceptor wait in a magazine, each with its destination (a chute
// and the stock behind it, or the cash box), until the host's accept flushes them there or its reject ejects
// them to the customer. Every coin that comes, goes or turns up is booked between the stocks.
class EscrowSorter : public CCTalkDevice, public BanknoteStockInterface
{
    Q_OBJECT
    Q_INTERFACES(BanknoteStockInterface)
    Q_PROPERTY(QString coinAcceptor READ coinAcceptor WRITE setCoinAcceptor NOTIFY coinAcceptorChanged)
    Q_PROPERTY(uchar coinCount READ coinCount WRITE setCoinCount NOTIFY coinCountChanged)
    Q_PROPERTY(uchar status READ status WRITE setStatus NOTIFY statusChanged)
    Q_PROPERTY(bool ready READ ready WRITE setReady NOTIFY readyChanged)
    Q_PROPERTY(int position READ position WRITE setPosition NOTIFY positionChanged)
    Q_PROPERTY(QString statusFlags READ statusFlags WRITE setStatusFlags NOTIFY statusFlagsChanged)
    Q_PROPERTY(QString errorFlags READ errorFlags WRITE setErrorFlags NOTIFY errorFlagsChanged)
    Q_PROPERTY(Banknote currentCoin READ currentCoin WRITE setCurrentCoin NOTIFY currentCoinChanged)
    Q_PROPERTY(QString ejectType READ ejectType WRITE setEjectType NOTIFY ejectTypeChanged)
    Q_PROPERTY(uchar antiPinStatus READ antiPinStatus WRITE setAntiPinStatus NOTIFY antiPinStatusChanged)
    Q_PROPERTY(uchar antiPinError READ antiPinError WRITE setAntiPinError NOTIFY antiPinErrorChanged)
    Q_PROPERTY(uchar antiPinControl READ antiPinControl WRITE setAntiPinControl NOTIFY antiPinControlChanged)
    Q_PROPERTY(bool antiPinEnabled READ antiPinEnabled WRITE setAntiPinEnabled NOTIFY antiPinEnabledChanged)

public:
    using Entry = EscrowPocketBook::Entry;
    using PocketMap = EscrowPocketBook::PocketMap;

    // Invokable, so that the meta-object system can construct a sorter from its class information.
    Q_INVOKABLE explicit EscrowSorter(QObject *parent = nullptr);

    QString coinAcceptor() const { return m_coinAcceptorPath; }
    uchar coinCount() const { return m_coinCount; }
    uchar status() const { return m_status; }
    // The device's ready status; the recycler's ready() signal is another member.
    bool ready() const { return m_ready; }
    int position() const { return m_position; }
    QString statusFlags() const { return m_statusFlags; }
    QString errorFlags() const { return m_errorFlags; }
    Banknote currentCoin() const { return m_currentCoin; }
    QString ejectType() const { return m_ejectType; }
    uchar antiPinStatus() const { return m_antiPinStatus; }
    uchar antiPinError() const { return m_antiPinError; }
    uchar antiPinControl() const { return m_antiPinControl; }
    bool antiPinEnabled() const { return m_antiPinEnabled; }
    // True as long as the wanted control value differs from the last acknowledged one. A new
    // object compares 0 with 255, so its value counts as outdated before any exchange.
    bool antiPinControlOutdated() const { return m_antiPinControl != m_antiPinAcknowledged; }

    BanknoteStock *escrow() const { return m_escrow; }
    PocketMap pocketMap() const { return m_book.pocketMap(); }
    // Returns a copy of the map: changing it leaves the book as it was, but the pointers in it
    // still lead to the live stocks.
    QMap<int, BanknoteStock *> chutes() const { return m_book.chutes(); }
    QByteArray lastCoinList() const { return m_lastCoinList; }
    // Null when no acceptor is set and again once the acceptor has been destroyed, so test the
    // result before use.
    CoinAcceptor *acceptor() const { return m_acceptor; }

    Banknote pocketCoin(uchar pocket, uchar mode);
    BanknoteStock *pocketStock(uchar pocket, uchar mode);
    void updatePocketMap(const PocketMap &map);
    // The sub-state shown with the phase label, or null.
    QState *subState(const QString &name) const;

signals:
    void coinAcceptorChanged(QString coinAcceptor);
    void coinCountChanged(uchar coinCount);
    void statusChanged(uchar status);
    void readyChanged(bool ready);
    void positionChanged(int position);
    void statusFlagsChanged(QString statusFlags);
    void errorFlagsChanged(QString errorFlags);
    void currentCoinChanged(Banknote currentCoin);
    void ejectTypeChanged(QString ejectType);
    void antiPinStatusChanged(uchar antiPinStatus);
    void antiPinErrorChanged(uchar antiPinError);
    void antiPinControlChanged(uchar antiPinControl);
    void antiPinEnabledChanged(bool antiPinEnabled);

    // The signals from here on carry no value: a receiver that needs the count, the flags or the
    // coin list has to read them from the sorter.
    void restartAck();
    void statusReceived();
    void statusPowerOn();
    void statusRestart();
    void statusReady();
    void statusPopulated();
    void statusEmpty();
    void statusEmptyLost();
    void statusFull();
    void statusFlush();
    void statusInject();
    void statusEject();
    void statusStop();
    void statusError();
    void statusBusy();
    void coinCountUpdated();
    void coinListReceived();
    void coinListEmpty();
    void coinListPopulated();
    void full();
    void coinDetected();
    void coinInjected();
    void flushAck();
    void ejectAck();
    void flushRequired();
    void antiPinCoinAccepted();

public slots:
    int indexOfBanknote(Banknote banknote) override;
    void nextCommand() override;
    void proccessAck() override;

    void nextInitCommand();
    void nextEscrowCommand();
    void nextReturnCommand();

    void restart();
    void getStatus();
    void injectCoin(uchar coinId, uchar destination);
    void flushCoins();
    void ejectCoins(uchar destination, uchar allPockets);
    // The four shorthands differ in two bytes: the destination is 9 for reject and 0 for the cash
    // box, and the second byte is 1 instead of 0 when all pockets are meant.
    void ejectReject() { ejectCoins(9, 0); }
    void ejectRejectAllPockets() { ejectCoins(9, 1); }
    void ejectCashBox() { ejectCoins(0, 0); }
    void ejectCashBoxAllPockets() { ejectCoins(0, 1); }
    void stopEject();
    void continueEject();
    void getCoinCount();
    void getMagazineCoins();
    void activateMotorRejectEMR100();
    void setAntiPinControl();
    void setAntiPinStatus();
    void getAntiPinStatus();
    void getCoinList();
    void modifyCoin(uchar position, uchar coinIndex, uchar mode);
    void rejectLast(uchar count);

    void decodeStatus(uchar status);
    void decodeAntiPinStatus(QByteArray data);
    void decodeCoinList(QByteArray data);
    void emptyCoinList();
    void startFlush();

    void setChute(uchar chute, QString path);
    void setCoinAcceptor(QString path);
    void setCurrentCoin(Banknote currentCoin);
    uchar findBestChute(Banknote coin);
    void confirmEscrowReservations();
    void cancelEscrowReservations();

    void setCoinCount(uchar coinCount);
    void setStatus(uchar status);
    void setReady(bool ready);
    void setPosition(int position);
    void setStatusFlags(QString statusFlags);
    void setErrorFlags(QString errorFlags);
    void setEjectType(QString ejectType);
    void setAntiPinStatus(uchar antiPinStatus);
    void setAntiPinError(uchar antiPinError);
    void setAntiPinControl(uchar antiPinControl);
    void setAntiPinEnabled(bool antiPinEnabled);

private:
    QState *addState(QState *parent, const QString &name);
    // The name has to match one given to addState letter for letter; the compiler cannot catch a
    // mistyped one.
    bool active(const char *name) const;
    // Moves the sequence on when a reply of the sorter or its acceptor is handled.
    void stepOnReply();
    void goIdle();
    void releaseInjectPlace();

    // The book reaches the stocks the recycler keeps for its subclasses.
    friend class EscrowPocketBook;

    // Has no default, so the constructor must set it. Members are built in declaration order,
    // which puts this one ahead of m_book.
    BanknoteStock *m_escrow;
    // Held by value, so the book goes when the sorter goes.
    EscrowPocketBook m_book;
    QByteArray m_lastCoinList;
    // A QPointer does not own its target and turns null when that is deleted; m_coinAcceptorPath
    // is a separate string and does not follow by itself.
    QPointer<CoinAcceptor> m_acceptor;
    QString m_coinAcceptorPath;
    // One byte, so it holds 0 to 255; a count of 256 would wrap to 0.
    uchar m_coinCount = 0;
    uchar m_status = 0;
    // Starts true before any status has come in, so the initial value says nothing about the
    // device.
    bool m_ready = true;
    int m_position = 0;
    QString m_statusFlags;
    QString m_errorFlags;
    Banknote m_currentCoin;
    QString m_ejectType = QStringLiteral("RBT");
    uchar m_antiPinStatus = 0;
    uchar m_antiPinError = 0;
    uchar m_antiPinControl = 0;
    // Deliberately unequal to the starting 0 of m_antiPinControl: with both at 0, a control value
    // that was never sent would look acknowledged.
    uchar m_antiPinAcknowledged = 255;
    bool m_antiPinEnabled = false;
    // Pairs each label with its state for lookup. The list holds plain pointers and deletes
    // nothing when it is cleared.
    QList<QPair<QString, QState *>> m_states;
};
