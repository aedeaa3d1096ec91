#pragma once

#include "fakedeviceline.h"

#include "io/crccalc.h"

#include <QByteArray>
#include <QList>

// A CRC-frame barrier controller for a FakeDeviceLine: acts on each host frame (hold, stop, pulse, light) and
// answers polls and commands with a status packet; acknowledgements get no answer.
class RampaController
{
public:
    // A controller packet with five data bytes, its CRC appended low byte first.
    static QByteArray packet(uchar source, uchar a, uchar b, uchar outputs, uchar inputs, quint16 value = 0,
                             uchar status = 0)
    {
        QByteArray p;
        p.append(char(0xAA)).append(char(0x55)).append(char(0x00)).append(char(source));
        p.append(char(a)).append(char(b)).append(char(5));
        p.append(char(outputs)).append(char(inputs)).append(char(value & 0xFF)).append(char(value >> 8));
        p.append(char(status));
        const quint16 crc = CRCCalc::CRC16MCURampa(p);
        p.append(char(crc & 0xFF)).append(char(crc >> 8));
        return p;
    }

    QList<FakeDeviceLine::Output> feed(const QByteArray &bytes)
    {
        m_pending.append(bytes);
        QList<FakeDeviceLine::Output> out;
        for (;;) {
            const int start = m_pending.indexOf(char(0xAA));
            if (start < 0) {
                m_pending.clear();
                break;
            }
            m_pending.remove(0, start);
            // A poll is 8 bytes, a command 12; each ends with its own CRC.
            int size = 0;
            if (m_pending.size() >= 8 && CRCCalc::CRC16MCURampa(m_pending.left(8)) == 0)
                size = 8;
            else if (m_pending.size() >= 12 && CRCCalc::CRC16MCURampa(m_pending.left(12)) == 0)
                size = 12;
            else if (m_pending.size() < 12)
                break;
            if (size == 0) {
                m_pending.remove(0, 1);
                continue;
            }
            const QByteArray frame = m_pending.left(size);
            m_pending.remove(0, size);
            frames.append(frame);
            if (size == 12 && act(frame.mid(7, 3)))
                continue;
            out.append({ answerDelayMs, packet(0x10, sequence, sequence, outputs, inputs) });
            ++sequence;
        }
        return out;
    }

    // Outputs byte: bit 5 available, bit 6 clear = close output on, bit 7 clear = open output on.
    uchar outputs = 0xE0;
    // Inputs byte: bit 0 open limit, bit 1 closed limit, 2 safety, 3 access loop, 4 pass loop, 5 button.
    uchar inputs = 0x02;
    uchar sequence = 1;
    int answerDelayMs = 0;
    QList<QByteArray> frames;

private:
    // Applies a command; true for an acknowledgement, which is not answered.
    bool act(const QByteArray &command)
    {
        const uchar c0 = uchar(command.at(0));
        const uchar c1 = uchar(command.at(1));
        const uchar c2 = uchar(command.at(2));
        if (c0 == 0 && c1 == 0 && c2 == 0)
            return true;
        if (c0 == 0xFF && c2 != 0x02) {
            outputs = c1 ? outputs & ~0x80 : outputs | 0x80;
            if (c1)
                inputs = (inputs & ~0x03) | 0x01;
        } else if (c0 == 0xF6 && c2 != 0x02) {
            outputs = c1 ? outputs & ~0x40 : outputs | 0x40;
            if (c1)
                inputs = (inputs & ~0x03) | 0x02;
        }
        return false;
    }

    QByteArray m_pending;
};
