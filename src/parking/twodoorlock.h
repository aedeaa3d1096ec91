#pragma once

#include "io/iodevice.h"

#include <QObject>
#include <QString>

// A controller of two door locks: short ASCII commands switch or pulse either lock, and its 10-byte state
// answer reports the outputs, the inputs and the lock type as texts.
class TwoDoorLock : public QObject, public IODevice
{
    Q_OBJECT
    Q_INTERFACES(IODevice)
    Q_PROPERTY(QString output READ getOutput WRITE setOutput NOTIFY outputChanged)
    Q_PROPERTY(QString input READ getInput WRITE setInput NOTIFY inputChanged)
    Q_PROPERTY(QString lockType READ getLockType WRITE setLockType NOTIFY lockTypeChanged)

public:
    Q_INVOKABLE TwoDoorLock();

    static constexpr int answerBytes = 10;

    QString getOutput() const { return m_output; }
    QString getInput() const { return m_input; }
    QString getLockType() const { return m_lockType; }

signals:
    void received(QByteArray data) override;
    void sent(QByteArray data) override;
    void outputChanged(QString output);
    void inputChanged(QString input);
    void lockTypeChanged(QString lockType);

public slots:
    void read(QByteArray data) override;
    void write(QByteArray data) override;
    void setOutput(QString output);
    void setInput(QString input);
    void setLockType(QString lockType);
    void openFirst();
    void openSecond();
    void closeFirst();
    void closeSecond();
    void readState();
    void pulseFirst();
    void pulseSecond();

private:
    QString m_output = QStringLiteral("??");
    QString m_input = QStringLiteral("????");
    QString m_lockType = QStringLiteral("?");
};
