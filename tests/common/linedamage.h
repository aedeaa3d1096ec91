#pragma once

#include "fakedeviceline.h"

#include <QByteArray>
#include <QList>
#include <QRandomGenerator>

// A bad line between a host and a device: each frame, at the rate in percent, has one fault at a random place (a
// byte lost, one bit of a byte flipped, a byte doubled) or is lost whole, in each direction on its own. Seeded, so
// that a trial can be run again as it was. A line of seven data bits flips only those: the eighth carries nothing.
class LineDamage
{
public:
    LineDamage(int percent, quint32 seed, int dataBits = 8)
        : m_percent(percent)
        , m_dataBits(dataBits)
        , m_random(seed)
    {
    }

    QByteArray pass(const QByteArray &bytes)
    {
        m_bytes += bytes.size();
        if (bytes.isEmpty() || int(m_random.bounded(100)) >= m_percent)
            return bytes;
        ++m_damaged;
        QByteArray out = bytes;
        const int at = int(m_random.bounded(quint32(bytes.size())));
        switch (m_random.bounded(4)) {
        case 0:
            out.remove(at, 1);
            break;
        case 1:
            out[at] = char(uchar(out.at(at)) ^ (1u << m_random.bounded(m_dataBits)));
            break;
        case 2:
            out.insert(at, out.at(at));
            break;
        default:
            m_damagedBytes += bytes.size() - 1;
            out.clear();
            break;
        }
        ++m_damagedBytes;
        return out;
    }
    void setPercent(int percent) { m_percent = percent; }
    int bytes() const { return m_bytes; }
    // Frames damaged and the bytes lost, changed or added in them.
    int damaged() const { return m_damaged; }
    int damagedBytes() const { return m_damagedBytes; }

private:
    int m_percent;
    int m_dataBits;
    QRandomGenerator m_random;
    int m_bytes = 0;
    int m_damaged = 0;
    int m_damagedBytes = 0;
};

// A device's answerer behind a bad line: what the host sends is damaged before the device hears it, and what the
// device sends back before the host reads it.
template<typename Device> class DamagedLine
{
public:
    void setDamage(int percent, quint32 seed)
    {
        m_toDevice = LineDamage(percent, seed);
        m_toHost = LineDamage(percent, seed ^ 0x5a5a5a5au);
    }
    QList<FakeDeviceLine::Output> feed(const QByteArray &bytes)
    {
        const QByteArray heard = m_toDevice.pass(bytes);
        QList<FakeDeviceLine::Output> out = heard.isEmpty() ? QList<FakeDeviceLine::Output>() : device.feed(heard);
        for (FakeDeviceLine::Output &o : out)
            o.bytes = m_toHost.pass(o.bytes);
        return out;
    }
    int damagedFrames() const { return m_toDevice.damaged() + m_toHost.damaged(); }
    int damagedBytes() const { return m_toDevice.damagedBytes() + m_toHost.damagedBytes(); }
    int bytes() const { return m_toDevice.bytes() + m_toHost.bytes(); }

    Device device;

private:
    LineDamage m_toDevice { 0, 1 };
    LineDamage m_toHost { 0, 2 };
};
