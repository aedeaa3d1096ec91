/*
 * Builds the sign's frame from the current number and passes it out through the sent signal.
 * Incoming bytes are only handed on as received. Changing the number sends nothing by itself: the
 * next timer tick or call of sendData carries it.
 */
#include "parkingdisplay.h"
#include "parking/parkinglog.h"

#include <QDebug>
#include <QTimerEvent>

ParkingDisplay::ParkingDisplay(QObject *parent)
    : QObject(parent)
{
}

QByteArray ParkingDisplay::frame(int number)
{
    if (number < 0)
        return QByteArray();
    if (number == 0)
        return QByteArrayLiteral("  0C ");
    // Pads to three characters, so 7 gives "  7 Z", five bytes like the zero frame; 1000 is not
    // cut and gives six.
    return QByteArray::number(number).rightJustified(3, ' ') + " Z";
}

void ParkingDisplay::sendData()
{
    if (m_number < 0) {
        qCWarning(lcParking).noquote() << objectName() + QStringLiteral("broj na displeju nije postavljen");
        return;
    }
    write(frame(m_number));
}

void ParkingDisplay::setNumber(int number)
{
    if (number == m_number)
        return;
    m_number = number;
    emit numberChanged(number);
}

void ParkingDisplay::setInterval(int interval)
{
    if (interval == m_interval)
        return;
    if (m_timer) {
        killTimer(m_timer);
        m_timer = 0;
    }
    if (interval > 0) {
        m_timer = startTimer(interval);
        if (!m_timer) {
            qCCritical(lcParking).noquote() << objectName() + QStringLiteral(" ne moze se pokrenuti tajmer");
            return;
        }
        // The first tick comes a full interval later, so the sign is fed at once.
        sendData();
    }
    m_interval = interval;
    emit intervalChanged(interval);
}

void ParkingDisplay::timerEvent(QTimerEvent *event)
{
    if (event->timerId() == m_timer)
        sendData();
    else
        QObject::timerEvent(event);
}

void ParkingDisplay::read(QByteArray data)
{
    emit received(data);
}

void ParkingDisplay::write(QByteArray data)
{
    emit sent(data);
}
