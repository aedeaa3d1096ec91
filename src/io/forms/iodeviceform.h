#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

class QTimer;

namespace Ui {
class IODeviceForm;
}

// Panel with a receive and a send lamp that light while a byte-stream device has traffic.
class IODeviceForm : public QWidget
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit IODeviceForm(QWidget *parent = nullptr);
    ~IODeviceForm() override;

public slots:
    void setViewee(QString viewee);
    void rxStart();
    void rxStop();
    void txStart();
    void txStop();

private slots:
    void on_toolButton_clicked();

private:
    // The look of a dark lamp: plain when docked, gray in a window of its own.
    QString darkLamp() const;

    QPointer<QObject> m_device;
    Ui::IODeviceForm *ui;
    QTimer *m_rxTimer;
    QTimer *m_txTimer;
};
