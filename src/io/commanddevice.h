#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include "commandprocessor.h"

class Command;

// Owns one reusable command and hands it to the processor configured by path.
class CommandDevice : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString processor READ processor WRITE setProcessor NOTIFY processorChanged)

public:
    explicit CommandDevice(QObject *parent = nullptr);
    ~CommandDevice() override;

    QString processor() const { return m_processor; }

    Command *command;
    // Guarded: a processor destroyed before the device reads as none.
    QPointer<CommandProcessor> processorObject;

signals:
    void processorChanged(QString processor);

public slots:
    void setProcessor(QString processor);
    void sendCommand();

private:
    QString m_processor;
};
