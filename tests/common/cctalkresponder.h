#pragma once

#include "fakedeviceline.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <functional>

// ccTalk peripherals behind one bus, for a FakeDeviceLine or a direct hook-up. Each address answers a request by
// its header from a script (the replies to one header are taken in turn, the last one repeats); a header without
// a script gets an empty ACK. Every device answers the address poll with its own address byte.
class CCTalkResponder
{
public:
    struct Reply
    {
        // A reply header (0 ACK, 5 NAK) and the data bytes.
        uchar header = 0;
        QByteArray data;
        int delayMs = 0;
        // The source address of the reply when not the device's own (a device answering for another).
        int source = -1;
        // The frame reaches the host with a wrong checksum.
        bool corrupt = false;
    };

    static QByteArray frame(uchar destination, uchar source, uchar header, const QByteArray &data)
    {
        QByteArray f;
        f.append(char(destination));
        f.append(char(data.size()));
        f.append(char(source));
        f.append(char(header));
        f.append(data);
        uint sum = 0;
        for (const char c : qAsConst(f))
            sum += uchar(c);
        f.append(char((256 - sum % 256) % 256));
        return f;
    }

    void addDevice(uchar address) { m_devices[address]; }
    void removeDevice(uchar address) { m_devices.remove(address); }
    // The device stays on the bus but never answers.
    void setSilent(uchar address, bool silent) { m_devices[address].silent = silent; }
    void script(uchar address, uchar requestHeader, const QList<Reply> &replies)
    {
        m_devices[address].replies[requestHeader] = replies;
    }
    // A device that answers from its own state: the handler gets the request header and data and fills the reply;
    // when it returns false the script answers.
    using Handler = std::function<bool(uchar header, const QByteArray &data, Reply &reply)>;
    void handle(uchar address, Handler handler) { m_devices[address].handler = std::move(handler); }
    // Milliseconds between the answers of the devices to the address poll.
    void setPollSpacing(int ms) { m_spacing = ms; }

    // The headers asked of a device, in order.
    QList<uchar> asked(uchar address) const { return m_devices.value(address).asked; }
    // The whole request frames heard, in order.
    QList<QByteArray> requests() const { return m_requests; }

    QList<FakeDeviceLine::Output> feed(const QByteArray &bytes)
    {
        QList<FakeDeviceLine::Output> out;
        m_pending.append(bytes);
        while (m_pending.size() >= 5) {
            const int length = uchar(m_pending.at(1)) + 5;
            if (m_pending.size() < length)
                break;
            const QByteArray request = m_pending.left(length);
            m_pending.remove(0, length);
            m_requests.append(request);
            answer(request, out);
        }
        return out;
    }

private:
    struct Device
    {
        bool silent = false;
        QMap<uchar, QList<Reply>> replies;
        QMap<uchar, int> next;
        QList<uchar> asked;
        Handler handler;
    };

    void answer(const QByteArray &request, QList<FakeDeviceLine::Output> &out)
    {
        const uchar destination = uchar(request.at(0));
        const uchar host = uchar(request.at(2));
        const uchar header = uchar(request.at(3));
        if (destination == 0 && header == 253) {
            for (auto it = m_devices.cbegin(); it != m_devices.cend(); ++it) {
                if (!it->silent)
                    out.append({ m_spacing, QByteArray(1, char(it.key())) });
            }
            return;
        }
        auto device = m_devices.find(destination);
        if (device == m_devices.end())
            return;
        device->asked.append(header);
        if (device->silent)
            return;
        Reply reply;
        const QList<Reply> replies = device->replies.value(header);
        const bool handled = device->handler && device->handler(header, request.mid(4, request.size() - 5), reply);
        if (!handled && !replies.isEmpty()) {
            int &n = device->next[header];
            reply = replies.at(qMin(n, replies.size() - 1));
            ++n;
        }
        const uchar source = reply.source < 0 ? destination : uchar(reply.source);
        QByteArray sent = frame(host, source, reply.header, reply.data);
        if (reply.corrupt)
            sent[sent.size() - 1] = char(sent.at(sent.size() - 1) + 1);
        out.append({ reply.delayMs, sent });
    }

    QMap<uchar, Device> m_devices;
    QByteArray m_pending;
    QList<QByteArray> m_requests;
    int m_spacing = 0;
};
