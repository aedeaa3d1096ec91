#pragma once

#include "io/iodevice.h"

#include <QByteArray>
#include <QDateTime>
#include <QPointer>
#include <QString>
#include <QWidget>

namespace Ui {
class IODeviceMonitorForm;
}

// Tool window showing the traffic of one byte-stream device as time-stamped lines and injecting bytes into it.
class IODeviceMonitorForm : public QWidget, public IODevice
{
    Q_OBJECT
    Q_INTERFACES(IODevice)

public:
    Q_INVOKABLE explicit IODeviceMonitorForm(QWidget *parent = nullptr);
    ~IODeviceMonitorForm() override;

    void assignIODevice(QObject *device);

signals:
    void received(QByteArray data) override;
    void sent(QByteArray data) override;
    void logData(QString text);

public slots:
    void setIODevice(QString path);
    void read(QByteArray data) override;
    void write(QByteArray data) override;

private slots:
    void on_write_returnPressed();
    void on_read_returnPressed();

private:
    // Adds one chunk of a direction to the log.
    void showChunk(const QByteArray &data, bool tx);

    QPointer<QObject> m_device;
    Ui::IODeviceMonitorForm *ui;
    QDateTime m_rxTime;
    bool m_lastTx = false;
};
