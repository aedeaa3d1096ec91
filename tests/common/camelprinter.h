#pragma once

#include "fakedeviceline.h"

#include <QByteArray>
#include <QList>

// A Camel fiscal printer behind a line: a framed command gets ACK (or NAK while naks are left), the status
// request ENQ its two status bytes, DC1 its one status byte; the host's ACK of an answer gets nothing.
class CamelPrinter
{
public:
    unsigned char status1 = 0x20;
    unsigned char status2 = 0x40;
    unsigned char dc1 = 0x01;
    int naks = 0;
    int answerDelayMs = 0;
    QList<QByteArray> commands;

    static QByteArray frame(const QByteArray &data)
    {
        QByteArray framed = '\x02' + data + '\x03';
        char lrc = 0;
        for (int i = 1; i < framed.size(); ++i)
            lrc ^= framed.at(i);
        return framed + lrc;
    }

    QList<FakeDeviceLine::Output> feed(const QByteArray &bytes)
    {
        m_heard += bytes;
        QList<FakeDeviceLine::Output> out;
        while (!m_heard.isEmpty()) {
            const char first = m_heard.at(0);
            if (first == '\x05') {
                out.append({ answerDelayMs, frame(QByteArray() + char(status1) + char(status2)) });
                m_heard.remove(0, 1);
            } else if (first == '\x11') {
                out.append({ answerDelayMs, frame(QByteArray(1, char(dc1))) });
                m_heard.remove(0, 1);
            } else if (first == '\x02') {
                const int etx = m_heard.indexOf('\x03');
                if (etx < 0 || etx + 1 >= m_heard.size())
                    break;
                commands.append(m_heard.mid(1, etx - 1));
                m_heard.remove(0, etx + 2);
                if (naks > 0) {
                    --naks;
                    out.append({ answerDelayMs, QByteArray(1, '\x15') });
                } else {
                    out.append({ answerDelayMs, QByteArray(1, '\x06') });
                }
            } else {
                m_heard.remove(0, 1);
            }
        }
        return out;
    }

private:
    QByteArray m_heard;
};
