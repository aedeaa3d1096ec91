/*
 * Declares the host side of a banknote device as Qt state plus slots. Host settings live in fields
 * that omnibusBytes packs into every request, replies reach the decode slots as raw bytes, and the
 * device's condition is kept as an array of booleans read through the is... getters. Settings and
 * flags are Qt properties with change signals, while the toggle, index maps, action times and
 * notes still owed are plain members that announce nothing. One command is under way at a time, so
 * isBusy matters before a new one is filled in, and nextCommand is the one slot marked virtual,
 * where a subclass decides the order.
 */
#pragma once

#include "cash/banknote.h"
#include "cash/cashrecycler.h"

#include <QByteArray>
#include <QDateTime>
#include <QMap>
#include <QPointer>

// Forward declarations are enough for the pointers held here. Code that dereferences a stock taken
// from recyclerStockMap, or the result of command(), must include the full class itself.
class BanknoteStock;
class Command;
class CommandDevice;

// A note validator or recycler on an EBDS layer: one command at a time with the host's omnibus bytes, the ACK
// toggle checked on every reply, the device's status as flags and the notes it reports booked between stocks.
// Which command goes next is the concrete device's choice (nextCommand).
class EBDSDevice : public CashRecycler
{
    Q_OBJECT
    Q_PROPERTY(bool accepting READ accepting WRITE setAccepting NOTIFY acceptingChanged)
    Q_PROPERTY(int acceptingMask READ acceptingMask WRITE setAcceptingMask NOTIFY acceptingMaskChanged)
    Q_PROPERTY(bool escrowEnabled READ escrowEnabled WRITE setEscrowEnabled NOTIFY escrowEnabledChanged)
    Q_PROPERTY(char powerUpPolicy READ powerUpPolicy WRITE setPowerUpPolicy NOTIFY powerUpPolicyChanged)
    Q_PROPERTY(HostAction hostAction READ hostAction WRITE setHostAction NOTIFY hostActionChanged)
    Q_PROPERTY(
        uchar banknoteMovingCode READ banknoteMovingCode WRITE setBanknoteMovingCode NOTIFY banknoteMovingCodeChanged)
    Q_PROPERTY(int actionTimeout READ actionTimeout WRITE setActionTimeout NOTIFY actionTimeoutChanged)
    Q_PROPERTY(QDateTime actionTime READ actionTime WRITE setActionTime NOTIFY actionTimeChanged)
    Q_PROPERTY(bool isIdling READ isIdling WRITE setIsIdling NOTIFY isIdlingChanged)
    Q_PROPERTY(bool isAccepting READ isAccepting WRITE setIsAccepting NOTIFY isAcceptingChanged)
    Q_PROPERTY(bool isEscrowed READ isEscrowed WRITE setIsEscrowed NOTIFY isEscrowedChanged)
    Q_PROPERTY(bool isStacking READ isStacking WRITE setIsStacking NOTIFY isStackingChanged)
    Q_PROPERTY(bool isStacked READ isStacked WRITE setIsStacked NOTIFY isStackedChanged)
    Q_PROPERTY(bool isReturning READ isReturning WRITE setIsReturning NOTIFY isReturningChanged)
    Q_PROPERTY(bool isReturned READ isReturned WRITE setIsReturned NOTIFY isReturnedChanged)
    Q_PROPERTY(bool isCheated READ isCheated WRITE setIsCheated NOTIFY isCheatedChanged)
    Q_PROPERTY(bool isRejected READ isRejected WRITE setIsRejected NOTIFY isRejectedChanged)
    Q_PROPERTY(bool isJammed READ isJammed WRITE setIsJammed NOTIFY isJammedChanged)
    Q_PROPERTY(bool isStackerFull READ isStackerFull WRITE setIsStackerFull NOTIFY isStackerFullChanged)
    Q_PROPERTY(bool isCashBoxPresent READ isCashBoxPresent WRITE setIsCashBoxPresent NOTIFY isCashBoxPresentChanged)
    Q_PROPERTY(bool isPaused READ isPaused WRITE setIsPaused NOTIFY isPausedChanged)
    Q_PROPERTY(bool isCalibrating READ isCalibrating WRITE setIsCalibrating NOTIFY isCalibratingChanged)
    Q_PROPERTY(bool isPoweringUp READ isPoweringUp WRITE setIsPoweringUp NOTIFY isPoweringUpChanged)
    Q_PROPERTY(bool isCommandInvalid READ isCommandInvalid WRITE setIsCommandInvalid NOTIFY isCommandInvalidChanged)
    Q_PROPERTY(bool isFailure READ isFailure WRITE setIsFailure NOTIFY isFailureChanged)
    Q_PROPERTY(bool isTransportOpen READ isTransportOpen WRITE setIsTransportOpen NOTIFY isTransportOpenChanged)
    Q_PROPERTY(bool isStalled READ isStalled WRITE setIsStalled NOTIFY isStalledChanged)
    Q_PROPERTY(bool isFlashing READ isFlashing WRITE setIsFlashing NOTIFY isFlashingChanged)
    Q_PROPERTY(bool isPreStack READ isPreStack WRITE setIsPreStack NOTIFY isPreStackChanged)
    Q_PROPERTY(bool isDisabled READ isDisabled WRITE setIsDisabled NOTIFY isDisabledChanged)
    Q_PROPERTY(bool isBanknoteMoving READ isBanknoteMoving WRITE setIsBanknoteMoving NOTIFY isBanknoteMovingChanged)
    Q_PROPERTY(bool isBanknoteDispensed READ isBanknoteDispensed WRITE setIsBanknoteDispensed NOTIFY
                   isBanknoteDispensedChanged)
    Q_PROPERTY(bool isBanknoteRetreived READ isBanknoteRetreived WRITE setIsBanknoteRetreived NOTIFY
                   isBanknoteRetreivedChanged)
    Q_PROPERTY(bool isUnknownBanknoteDetecet READ isUnknownBanknoteDetecet WRITE setIsUnknownBanknoteDetecet NOTIFY
                   isUnknownBanknoteDetecetChanged)
    Q_PROPERTY(bool isMissingReportReady READ isMissingReportReady WRITE setIsMissingReportReady NOTIFY
                   isMissingReportReadyChanged)
    Q_PROPERTY(bool isEscrowReportReady READ isEscrowReportReady WRITE setIsEscrowReportReady NOTIFY
                   isEscrowReportReadyChanged)
    Q_PROPERTY(bool isEscrowEmpty READ isEscrowEmpty WRITE setIsEscrowEmpty NOTIFY isEscrowEmptyChanged)
    Q_PROPERTY(bool isEscrowFull READ isEscrowFull WRITE setIsEscrowFull NOTIFY isEscrowFullChanged)

public:
    // A single field holds the action, so two can never be pending together. Its value travels in
    // the host bytes of every request, not in a request of its own.
    enum HostAction {
        NoAction = 0,
        Stack = 1,
        Return = 2,
        StackToRecycler = 3,
        StackToCashBox = 4,
        StackToEscrow = 5,
        StoreEscrow = 6,
        ReturnEscrow = 7
    };
    // Registers the names with the meta-object, so QML and debug output can use them. Flag has no
    // such registration, which is why flagName exists.
    Q_ENUM(HostAction)
    enum Flag {
        // The values double as indexes into m_flags, counted from 0: IsIdling is 0, IsAccepting 1,
        // IsEscrowFull 29. Each is an independent boolean, so nothing in the type stops IsStacking
        // and IsStacked from being true together.
        IsIdling,
        IsAccepting,
        IsEscrowed,
        IsStacking,
        IsStacked,
        IsReturning,
        IsReturned,
        IsCheated,
        IsRejected,
        IsJammed,
        IsStackerFull,
        IsCashBoxPresent,
        IsPaused,
        IsCalibrating,
        IsPoweringUp,
        IsCommandInvalid,
        IsFailure,
        IsTransportOpen,
        IsStalled,
        IsFlashing,
        IsPreStack,
        IsDisabled,
        IsBanknoteMoving,
        IsBanknoteDispensed,
        IsBanknoteRetreived,
        IsUnknownBanknoteDetecet,
        IsMissingReportReady,
        IsEscrowReportReady,
        IsEscrowEmpty,
        IsEscrowFull,
        // Must stay last, because it sizes m_flags: 30 flags give 30 elements, with valid indexes
        // 0 to 29. A new flag goes before it and also needs its property, getter, setter, signal
        // and name.
        FlagCount
    };

    explicit EBDSDevice(QObject *parent = nullptr);

    // Returns, escrow actions and dispensing are refused this long after the last one.
    static constexpr qint64 inhibitMs = 5000;
    // In milliseconds. Two time-outs of one command, 4000 ms, still fit inside the 5000 ms inhibit
    // of a timed action.
    static constexpr int commandTimeoutMs = 2000;
    // Not a limit: the EBDS layer never reads it and re-sends an unanswered command at each time-out without end.
    static constexpr int commandRetries = 5;

    // What the host asks for, as opposed to isAccepting, which is the device's status. The two can
    // differ: accepting may already be true while the device has not yet reported that it accepts.
    bool accepting() const { return m_accepting; }
    int acceptingMask() const { return m_acceptingMask; }
    bool escrowEnabled() const { return m_escrowEnabled; }
    char powerUpPolicy() const { return m_powerUpPolicy; }
    HostAction hostAction() const { return m_hostAction; }
    uchar banknoteMovingCode() const { return m_banknoteMovingCode; }
    int actionTimeout() const { return m_actionTimeout; }
    QDateTime actionTime() const { return m_actionTime; }
    // The status getters read the stored array and send nothing, so they are only as fresh as the
    // last update of the flags.
    bool isIdling() const { return m_flags[IsIdling]; }
    bool isAccepting() const { return m_flags[IsAccepting]; }
    bool isEscrowed() const { return m_flags[IsEscrowed]; }
    bool isStacking() const { return m_flags[IsStacking]; }
    bool isStacked() const { return m_flags[IsStacked]; }
    bool isReturning() const { return m_flags[IsReturning]; }
    bool isReturned() const { return m_flags[IsReturned]; }
    bool isCheated() const { return m_flags[IsCheated]; }
    bool isRejected() const { return m_flags[IsRejected]; }
    bool isJammed() const { return m_flags[IsJammed]; }
    bool isStackerFull() const { return m_flags[IsStackerFull]; }
    bool isCashBoxPresent() const { return m_flags[IsCashBoxPresent]; }
    bool isPaused() const { return m_flags[IsPaused]; }
    bool isCalibrating() const { return m_flags[IsCalibrating]; }
    bool isPoweringUp() const { return m_flags[IsPoweringUp]; }
    bool isCommandInvalid() const { return m_flags[IsCommandInvalid]; }
    bool isFailure() const { return m_flags[IsFailure]; }
    bool isTransportOpen() const { return m_flags[IsTransportOpen]; }
    bool isStalled() const { return m_flags[IsStalled]; }
    bool isFlashing() const { return m_flags[IsFlashing]; }
    bool isPreStack() const { return m_flags[IsPreStack]; }
    bool isDisabled() const { return m_flags[IsDisabled]; }
    bool isBanknoteMoving() const { return m_flags[IsBanknoteMoving]; }
    bool isBanknoteDispensed() const { return m_flags[IsBanknoteDispensed]; }
    bool isBanknoteRetreived() const { return m_flags[IsBanknoteRetreived]; }
    bool isUnknownBanknoteDetecet() const { return m_flags[IsUnknownBanknoteDetecet]; }
    bool isMissingReportReady() const { return m_flags[IsMissingReportReady]; }
    bool isEscrowReportReady() const { return m_flags[IsEscrowReportReady]; }
    bool isEscrowEmpty() const { return m_flags[IsEscrowEmpty]; }
    bool isEscrowFull() const { return m_flags[IsEscrowFull]; }
    // There is no range check: FlagCount is a value of the same enum, and passing it would read
    // one element past the array.
    bool flag(Flag flag) const { return m_flags[flag]; }
    // Static, so a flag can be named in a log without a device at hand. Keep it in step with the
    // enum when a flag is added.
    static const char *flagName(Flag flag);

    // The three host bytes of every request: accepted denominations, escrow and host action, power-up policy.
    QByteArray omnibusBytes() const;
    // The object is reused: sendExtended empties and refills it, so a pointer kept by a caller
    // shows the later request, not the one it was fetched for.
    Command *command() const;
    // Notes of the denomination a dispense asked for that the device has not reported paid.
    int unreportedDispense(const Banknote &banknote) const { return m_unreported.value(banknote); }
    // A command has gone to the layer and its reply has not been handled yet.
    bool isBusy() const { return m_busy; }

    // From here down to lastRequestBody the members are public and written directly. No signal
    // tells of a change, so a watcher has to read them again.
    bool ackToggle = false;
    uchar deviceBits = 1;
    int nakCount = 0;
    Banknote currentBanknote;
    Banknote lastBanknote;
    // Leads from a note to its recycler index. Since value() gives 0 for a note that is not in the
    // map, test with contains() where a missing note must be told from index 0.
    QMap<Banknote, int> recyclerIndexMap;
    // The stocks are not owned. QPointer turns null when a stock is destroyed but the entry stays
    // in the map, so finding the key does not prove there is a stock: check the pointer as well.
    QMap<int, QPointer<BanknoteStock>> recyclerStockMap;
    // Each timed action has its own time, so a return does not hold back a dispense. With
    // inhibitMs at 5000, a return at 10:00:00 rules out another at 10:00:03, 2000 ms too early.
    // All four start as null times, for which QDateTime::msecsTo gives 0, so a null time must not
    // be taken for one long past. Stacking a note has no such time.
    QDateTime returnTime;
    QDateTime returnEscrowTime;
    QDateTime storeEscrowTime;
    QDateTime dispenseTime;
    QByteArray lastRequestBody;

signals:
    void acceptingChanged(bool accepting);
    void acceptingMaskChanged(int acceptingMask);
    void escrowEnabledChanged(bool escrowEnabled);
    void powerUpPolicyChanged(char powerUpPolicy);
    // The type is written with its class because moc and string-based connections compare type
    // names as text; a bare HostAction would not match elsewhere.
    void hostActionChanged(EBDSDevice::HostAction hostAction);
    void banknoteMovingCodeChanged(uchar banknoteMovingCode);
    void actionTimeoutChanged(int actionTimeout);
    void actionTimeChanged(QDateTime actionTime);
    void isIdlingChanged(bool isIdling);
    void isAcceptingChanged(bool isAccepting);
    void isEscrowedChanged(bool isEscrowed);
    void isStackingChanged(bool isStacking);
    void isStackedChanged(bool isStacked);
    void isReturningChanged(bool isReturning);
    void isReturnedChanged(bool isReturned);
    void isCheatedChanged(bool isCheated);
    void isRejectedChanged(bool isRejected);
    void isJammedChanged(bool isJammed);
    void isStackerFullChanged(bool isStackerFull);
    void isCashBoxPresentChanged(bool isCashBoxPresent);
    void isPausedChanged(bool isPaused);
    void isCalibratingChanged(bool isCalibrating);
    void isPoweringUpChanged(bool isPoweringUp);
    void isCommandInvalidChanged(bool isCommandInvalid);
    void isFailureChanged(bool isFailure);
    void isTransportOpenChanged(bool isTransportOpen);
    void isStalledChanged(bool isStalled);
    void isFlashingChanged(bool isFlashing);
    void isPreStackChanged(bool isPreStack);
    void isDisabledChanged(bool isDisabled);
    void isBanknoteMovingChanged(bool isBanknoteMoving);
    void isBanknoteDispensedChanged(bool isBanknoteDispensed);
    void isBanknoteRetreivedChanged(bool isBanknoteRetreived);
    void isUnknownBanknoteDetecetChanged(bool isUnknownBanknoteDetecet);
    void isMissingReportReadyChanged(bool isMissingReportReady);
    void isEscrowReportReadyChanged(bool isEscrowReportReady);
    void isEscrowEmptyChanged(bool isEscrowEmpty);
    void isEscrowFullChanged(bool isEscrowFull);
    // An event without a value, unlike isEscrowReportReadyChanged, which is the notification of a
    // property and carries false as well as true.
    void escrowReportReady();
    void escrowReportReceived();
    // Neither this signal nor banknoteStockNotFound says which note was meant, so a listener has
    // to take that from the device's state.
    void banknoteIndexNotFound();
    void banknoteStockNotFound();
    // The note is passed by value. A queued connection has to copy it into an event, which needs
    // Banknote to be known to Qt's meta-type system.
    void banknoteDetected(Banknote banknote);

public slots:
    void setAccepting(bool accepting);
    void setAcceptingMask(int acceptingMask);
    void setEscrowEnabled(bool escrowEnabled);
    void setPowerUpPolicy(char powerUpPolicy);
    void setHostAction(EBDSDevice::HostAction hostAction);
    void setBanknoteMovingCode(uchar banknoteMovingCode);
    void setActionTimeout(int actionTimeout);
    void setActionTime(QDateTime actionTime);
    // This and the other flag setters only forward to setFlag, so storing the value and sending
    // the matching change signal have one common place.
    void setIsIdling(bool isIdling) { setFlag(IsIdling, isIdling); }
    void setIsAccepting(bool isAccepting) { setFlag(IsAccepting, isAccepting); }
    void setIsEscrowed(bool isEscrowed) { setFlag(IsEscrowed, isEscrowed); }
    void setIsStacking(bool isStacking) { setFlag(IsStacking, isStacking); }
    void setIsStacked(bool isStacked) { setFlag(IsStacked, isStacked); }
    void setIsReturning(bool isReturning) { setFlag(IsReturning, isReturning); }
    void setIsReturned(bool isReturned) { setFlag(IsReturned, isReturned); }
    void setIsCheated(bool isCheated) { setFlag(IsCheated, isCheated); }
    void setIsRejected(bool isRejected) { setFlag(IsRejected, isRejected); }
    void setIsJammed(bool isJammed) { setFlag(IsJammed, isJammed); }
    void setIsStackerFull(bool isStackerFull) { setFlag(IsStackerFull, isStackerFull); }
    void setIsCashBoxPresent(bool isCashBoxPresent) { setFlag(IsCashBoxPresent, isCashBoxPresent); }
    void setIsPaused(bool isPaused) { setFlag(IsPaused, isPaused); }
    void setIsCalibrating(bool isCalibrating) { setFlag(IsCalibrating, isCalibrating); }
    void setIsPoweringUp(bool isPoweringUp) { setFlag(IsPoweringUp, isPoweringUp); }
    void setIsCommandInvalid(bool isCommandInvalid) { setFlag(IsCommandInvalid, isCommandInvalid); }
    void setIsFailure(bool isFailure) { setFlag(IsFailure, isFailure); }
    void setIsTransportOpen(bool isTransportOpen) { setFlag(IsTransportOpen, isTransportOpen); }
    void setIsStalled(bool isStalled) { setFlag(IsStalled, isStalled); }
    void setIsFlashing(bool isFlashing) { setFlag(IsFlashing, isFlashing); }
    void setIsPreStack(bool isPreStack) { setFlag(IsPreStack, isPreStack); }
    void setIsDisabled(bool isDisabled) { setFlag(IsDisabled, isDisabled); }
    void setIsBanknoteMoving(bool isBanknoteMoving) { setFlag(IsBanknoteMoving, isBanknoteMoving); }
    void setIsBanknoteDispensed(bool isBanknoteDispensed) { setFlag(IsBanknoteDispensed, isBanknoteDispensed); }
    void setIsBanknoteRetreived(bool isBanknoteRetreived) { setFlag(IsBanknoteRetreived, isBanknoteRetreived); }
    void setIsUnknownBanknoteDetecet(bool isUnknownBanknoteDetecet)
    {
        setFlag(IsUnknownBanknoteDetecet, isUnknownBanknoteDetecet);
    }
    void setIsMissingReportReady(bool isMissingReportReady) { setFlag(IsMissingReportReady, isMissingReportReady); }
    void setIsEscrowReportReady(bool isEscrowReportReady) { setFlag(IsEscrowReportReady, isEscrowReportReady); }
    void setIsEscrowEmpty(bool isEscrowEmpty) { setFlag(IsEscrowEmpty, isEscrowEmpty); }
    void setIsEscrowFull(bool isEscrowFull) { setFlag(IsEscrowFull, isEscrowFull); }

    // Asking for an action and the device carrying it out are separate steps: the outcome shows
    // later in flags such as isStacked or isReturned.
    void stackBanknote();
    void returnBanknote();
    void stackToEscrow();
    void returnEscrow();
    void storeEscrow();
    // Because the host action is part of every request's omnibus bytes, one that is not set back
    // to NoAction goes out again with the next request.
    void clearHostAction();

    void getBanknoteExtended(uchar index);
    void getBanknoteStock(uchar index);
    void getStatus();
    void getExtendedStatus();
    void getEscrowReport(int count);
    // Asks with a count of 1. As the name is overloaded, a connection by function pointer must
    // select the version, for instance with qOverload.
    void getEscrowReport() { getEscrowReport(1); }
    // Both arguments are single bytes, so a larger int is cut without an error: a count of 300
    // would arrive as 44. Split or limit large amounts before calling.
    void dispenseRecycler(uchar index, uchar count);

    // Gets no reply as an argument, so what it handles comes from the device's members, while the
    // decoders below are handed their bytes.
    void commandComplete();
    void decodeOmnibusData(QByteArray data);
    void decodeRecyclerStatus(QByteArray data);
    void decodeBanknoteExtended(QByteArray data);
    void decodeBanknoteStock(QByteArray data);
    void decodeOmnibusExtended(QByteArray data);
    void decodeEscrowReport(QByteArray data);
    bool banknoteIsRecycable(Banknote banknote);

    void poll();
    // Virtual but not pure: a subclass that does not override it gets the version of this class. A
    // call made during this class's constructor also runs this version, not the subclass's.
    virtual void nextCommand();
    void writeCommand();
    void logCommandDiff(Command *cmd);
    // The answer reaches direct callers only; when a signal runs the slot, the returned value is
    // dropped.
    bool banknoteActionRequired();

protected:
    // The last stock of the stock set whose default banknote is the note; with recyclerOnly, of the recyclers.
    BanknoteStock *lastStockOf(const Banknote &banknote, bool recyclerOnly) const;

private:
    // Takes the flag as an index, but each flag has a change signal of its own, so a new flag must
    // be matched with its signal here or its property would change unnoticed.
    void setFlag(Flag flag, bool value);
    // Empties the command and fills it with the extended header, the omnibus bytes and the extra bytes.
    void sendExtended(const QString &name, char subtype, const QByteArray &extra);
    // The timed action when its inhibit has passed; false (and the inhibit logged) inside it.
    bool inhibited(QDateTime &last, const char *inhibitText);
    // Moves n notes out of escrow to the destination, taking what escrow lacks from the lost stock.
    void moveFromEscrow(BanknoteStock *destination, const Banknote &banknote, int n, const QString &shortage);

    // Notes of a dispense sent to the device whose payment it has not reported yet, by denomination: they are not
    // asked for again, so that a dispense whose answer was late or lost is never paid twice.
    QMap<Banknote, int> m_unreported;
    // Notes the recycler table found stored while they were booked in escrow (stored unheard, before a restart),
    // by denomination: the escrow report of the same start that tells of them books them no second time.
    QMap<Banknote, int> m_storedUnheard;
    // Has no initial value here, unlike the plain members after it, so the constructor must set it
    // before anything uses it.
    CommandDevice *m_commandDevice;
    // Since an unanswered command is sent again without end, a silent device can keep this true
    // indefinitely; code waiting for it to clear needs its own way out.
    bool m_busy = false;
    // The note booked for the stacking the device reports now; value "0" while it reports none.
    Banknote m_stackedNote;
    bool m_accepting = false;
    // 127 is binary 1111111, so bits 0 to 6 start set; 126 would clear just the lowest. It is
    // stored apart from m_accepting, which starts false.
    int m_acceptingMask = 127;
    bool m_escrowEnabled = false;
    char m_powerUpPolicy = 'S';
    HostAction m_hostAction = NoAction;
    uchar m_banknoteMovingCode = 0;
    // Starts at the same number as inhibitMs but is independent of it: this one can be changed at
    // run time, the constant cannot.
    int m_actionTimeout = 5000;
    QDateTime m_actionTime;
    // The empty braces set every flag to false. Before the first status arrives, a false
    // isCashBoxPresent or isEscrowEmpty therefore means not yet reported, not that the box is
    // missing or escrow holds notes.
    bool m_flags[FlagCount] = {};
};
