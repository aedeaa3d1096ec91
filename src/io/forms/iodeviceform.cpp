/*
 * Flashes two lamps from a device's received and sent signals and opens a traffic monitor on
 * request. setViewee finds the device and wires its signals to rxStart and txStart; each lights
 * its lamp and starts a timer whose timeout darkens it again.
 */
#include "iodeviceform.h"

#include "io/forms/iodevicemonitorform.h"
#include "io/forms/viewee.h"
#include "ui_iodeviceform.h"

#include <QTimer>

namespace {

QTimer *lampTimer(QObject *parent)
{
    auto *timer = new QTimer(parent);
    timer->setSingleShot(true);
    timer->setInterval(100);
    return timer;
}

} // namespace

IODeviceForm::IODeviceForm(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::IODeviceForm)
    , m_rxTimer(lampTimer(this))
    , m_txTimer(lampTimer(this))
{
    ui->setupUi(this);
    connect(m_rxTimer, &QTimer::timeout, this, &IODeviceForm::rxStop);
    connect(m_txTimer, &QTimer::timeout, this, &IODeviceForm::txStop);
}

IODeviceForm::~IODeviceForm()
{
    delete ui;
}

void IODeviceForm::setViewee(QString viewee)
{
    QObject *device = findViewee(this, viewee);
    // A failed lookup leaves the panel with the device it had.
    if (!device)
        return;
    m_device = device;
    ui->text->setText(QString());
    ui->group->setTitle(device->objectName());
    connect(device, SIGNAL(received(QByteArray)), this, SLOT(rxStart()));
    connect(device, SIGNAL(sent(QByteArray)), this, SLOT(txStart()));
}

void IODeviceForm::rxStart()
{
    ui->rx->setStyleSheet(QStringLiteral("background-color: lime"));
    // Starting a running timer restarts it, so steady traffic keeps the lamp lit until 100 ms
    // after the last chunk.
    m_rxTimer->start();
}

void IODeviceForm::rxStop()
{
    ui->rx->setStyleSheet(darkLamp());
}

void IODeviceForm::txStart()
{
    ui->tx->setStyleSheet(QStringLiteral("background-color: blue"));
    m_txTimer->start();
}

void IODeviceForm::txStop()
{
    ui->tx->setStyleSheet(darkLamp());
}

QString IODeviceForm::darkLamp() const
{
    return parentWidget() ? QString() : QStringLiteral("background-color: gray");
}

void IODeviceForm::on_toolButton_clicked()
{
    // Nothing to watch yet.
    if (!m_device)
        return;
    // Created without a parent, so it is a window of its own; it deletes itself when closed.
    auto *monitor = new IODeviceMonitorForm;
    monitor->assignIODevice(m_device);
    monitor->show();
}
