#pragma once

#include "cash/cashrecycler.h"
#include "io/iodevice.h"

#include <QByteArray>
#include <QMap>
#include <QString>

class Command;
class QState;
class QTimer;

// Base of every ccTalk peripheral on a CCTalk bus: one device command at a time, a poll tick that issues the
// next request, the identification steps under Init and the replies to the generic requests.
class CCTalkDevice : public CashRecycler, public IODevice
{
    Q_OBJECT
    Q_INTERFACES(IODevice)
    Q_PROPERTY(int pollTime READ pollTime WRITE setPollTime NOTIFY pollTimeChanged)
    Q_PROPERTY(uchar address READ address WRITE setAddress NOTIFY addressChanged)
    Q_PROPERTY(QString category READ category WRITE setCategory NOTIFY categoryChanged)
    Q_PROPERTY(QString buildCode READ buildCode WRITE setBuildCode NOTIFY buildCodeChanged)
    Q_PROPERTY(QString manufacturer READ manufacturer WRITE setManufacturer NOTIFY manufacturerChanged)
    Q_PROPERTY(QString productCode READ productCode WRITE setProductCode NOTIFY productCodeChanged)
    Q_PROPERTY(QString protocolVersion READ protocolVersion WRITE setProtocolVersion NOTIFY protocolVersionChanged)
    Q_PROPERTY(QString serialNumber READ serialNumber WRITE setSerialNumber NOTIFY serialNumberChanged)
    Q_PROPERTY(QString softwareVersion READ softwareVersion WRITE setSoftwareVersion NOTIFY softwareVersionChanged)
    Q_PROPERTY(QByteArray variables READ variables WRITE setVariables NOTIFY variablesChanged)

public:
    explicit CCTalkDevice(QObject *parent = nullptr);

    int pollTime() const;
    uchar address() const { return m_address; }
    QString category() const { return m_category; }
    QString buildCode() const { return m_buildCode; }
    QString manufacturer() const { return m_manufacturer; }
    QString productCode() const { return m_productCode; }
    QString protocolVersion() const { return m_protocolVersion; }
    QString serialNumber() const { return m_serialNumber; }
    QString softwareVersion() const { return m_softwareVersion; }
    QByteArray variables() const { return m_variables; }

    // Coin acceptor event codes: a rejection flag ("0", "1" or "?"), a blank and the description.
    static const QMap<uchar, QString> &coinAcceptorErrorMap();
    static QString acceptorError(uchar code);
    static bool isCoinRejected(uchar code);

    Command *deviceCommand() const { return m_command; }
    bool resetMarker() const { return m_resetMarker; }
    // The local copy of the peripheral's data storage.
    QMap<int, QByteArray> memoryBlocks() const { return m_memory; }
    // The identification state the label names (the labels are those of the table of steps).
    QState *identificationState(const QString &label) const { return m_identification.value(label); }

signals:
    void received(QByteArray data) override;
    void sent(QByteArray data) override;

    void pollTimeChanged(int pollTime);
    void addressChanged(uchar address);
    void categoryChanged(QString category);
    void buildCodeChanged(QString buildCode);
    void manufacturerChanged(QString manufacturer);
    void productCodeChanged(QString productCode);
    void protocolVersionChanged(QString protocolVersion);
    void serialNumberChanged(QString serialNumber);
    void softwareVersionChanged(QString softwareVersion);
    void variablesChanged(QByteArray variables);

    void categoryReceived();
    void buildCodeReceived();
    void manufacturerReceived();
    void productCodeReceived();
    void protocolVersionReceived();
    void serialNumberReceived();
    void softwareVersionReceived();
    void commErrorsReceived();
    void commClearAck();
    void resetAck();

public slots:
    void read(QByteArray data) override;
    void write(QByteArray data) override;
    virtual void nextCommand();
    virtual void proccessAck();
    virtual void proccessNak();
    virtual void decodeVariables(QByteArray data);
    virtual void decodeMemoryCapacity(QByteArray data);

    void writeCommand(uchar header, QByteArray data = QByteArray());
    void poll();
    bool isBusy() const;
    void startPoll();
    void stopPoll();

    void simplePoll();
    void setReset();
    void getCommStatus();
    void clearCommStatus();
    void getProtocolVersion();
    void getBuildCode();
    void getOptoStatus();
    void getSoftwareVersion();
    void getSerialNumber();
    void getProductCode();
    void getCategory();
    void getManufacturer();

    void getMemoryCapacity();
    void getMemoryBlock(uchar id);
    void setMemoryBlock(uchar id);
    void setMemoryBlock(uchar id, QByteArray data);
    void getVariables();
    void setVariables();
    void dumpMemory();

    void setPollTime(int pollTime);
    void setAddress(uchar address);
    void setCategory(QString category);
    void setBuildCode(QString buildCode);
    void setManufacturer(QString manufacturer);
    void setProductCode(QString productCode);
    void setProtocolVersion(QString protocolVersion);
    void setSerialNumber(QString serialNumber);
    void setSoftwareVersion(QString softwareVersion);
    void setVariables(QByteArray variables);

protected:
    // Empties the device command, names it and sends the request.
    void request(const QString &name, uchar header, const QByteArray &data = QByteArray());
    // While polling: one poll step as soon as the event in hand (a reply being handled) is done, instead of at
    // the next tick. The bus still transmits only on its own tick.
    void pollSoon();

    Command *m_command;
    bool m_resetMarker = false;
    QMap<int, QByteArray> m_memory;
    QState *m_readingSoftwareVersion;

private:
    QTimer *m_pollTimer;
    bool m_pollSoon = false;
    QMap<QString, QState *> m_identification;
    uchar m_address = 0;
    QString m_category;
    QString m_buildCode;
    QString m_manufacturer;
    QString m_productCode;
    QString m_protocolVersion;
    QString m_serialNumber;
    QString m_softwareVersion;
    QByteArray m_variables;
};

// A configurable cash recycler that names its coin acceptor and has no device logic of its own.
class CCTalkRecycler : public CashRecycler
{
    Q_OBJECT
    Q_PROPERTY(QString acceptor READ acceptor WRITE setAcceptor NOTIFY acceptorChanged)

public:
    Q_INVOKABLE explicit CCTalkRecycler(QObject *parent = nullptr);

    QString acceptor() const { return m_acceptor; }

signals:
    void acceptorChanged(QString acceptor);

public slots:
    void demo() override;
    void setAcceptor(QString acceptor);

private:
    QString m_acceptor;
};
