#pragma once

#include "fakedeviceline.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <functional>

// Devices behind a tilde line for a FakeDeviceLine: each frame "~", address, delimiter, payload, CR to a known
// address is handed to that address's script, whose answer payloads go back framed the same way.
class TildePeer
{
public:
    using Script = std::function<QList<QByteArray>(const QByteArray &payload)>;

    explicit TildePeer(QByteArray delimiter = "_")
        : m_delimiter(std::move(delimiter))
    {
    }

    void add(const QByteArray &address, Script script) { m_scripts.insert(address, std::move(script)); }

    QList<FakeDeviceLine::Output> feed(const QByteArray &bytes)
    {
        m_pending.append(bytes);
        QList<FakeDeviceLine::Output> out;
        int end;
        while ((end = m_pending.indexOf('\r')) >= 0) {
            const QByteArray frame = m_pending.left(end);
            m_pending.remove(0, end + 1);
            const int start = frame.lastIndexOf('~');
            const int split = frame.indexOf(m_delimiter, start + 1);
            if (start < 0 || split < 0)
                continue;
            const QByteArray address = frame.mid(start + 1, split - start - 1);
            const QByteArray payload = QByteArray::fromPercentEncoding(frame.mid(split + m_delimiter.size()));
            heard.append(address + ':' + payload);
            const auto script = m_scripts.constFind(address);
            if (script == m_scripts.constEnd())
                continue;
            for (const QByteArray &answer : (*script)(payload))
                out.append({ 0, '~' + address + m_delimiter + answer + '\r' });
        }
        return out;
    }

    // Every payload heard, as address ':' payload.
    QList<QByteArray> heard;

private:
    QByteArray m_delimiter;
    QMap<QByteArray, Script> m_scripts;
    QByteArray m_pending;
};
