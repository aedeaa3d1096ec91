#pragma once

#include "cctalkresponder.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>

// Stateful ccTalk peripherals for a CCTalkResponder. A test that changes one while a FakeDeviceLine answers
// with it does so inside FakeDeviceLine::with.
namespace cctalkpeers {

// Answers to the identification requests, so that a device leaves its first steps.
inline void identify(CCTalkResponder &responder, uchar address, const QByteArray &category)
{
    responder.script(address, 2, { { 0, QByteArray(3, '\0'), 0, -1 } });
    responder.script(address, 245, { { 0, category, 0, -1 } });
    responder.script(address, 241, { { 0, QByteArrayLiteral("1.0"), 0, -1 } });
}

// A coin acceptor: coin ids per position, master inhibit, inhibit mask and a five-pair event buffer whose counter
// runs 1..255, skipping 0 when it wraps.
class Acceptor
{
public:
    void attach(CCTalkResponder &responder, uchar address)
    {
        responder.addDevice(address);
        identify(responder, address, QByteArrayLiteral("Coin Acceptor"));
        responder.handle(address, [this](uchar header, const QByteArray &data, CCTalkResponder::Reply &reply) {
            return answer(header, data, reply);
        });
    }
    void credit(uchar position, uchar path = 1) { event(position, path); }
    void error(uchar code) { event(0, code); }
    void event(uchar a, uchar b)
    {
        counter = counter == 255 ? 1 : counter + 1;
        buffer.prepend(char(b));
        buffer.prepend(char(a));
        buffer.truncate(10);
    }

    QMap<int, QByteArray> ids;
    bool enabled = false;
    QByteArray mask = QByteArray(2, '\0');
    uchar counter = 0;
    QByteArray buffer = QByteArray(10, '\0');
    int eventPolls = 0;

private:
    bool answer(uchar header, const QByteArray &data, CCTalkResponder::Reply &reply)
    {
        switch (header) {
        case 184:
            reply.data = ids.value(data.isEmpty() ? 0 : uchar(data.at(0)), QByteArrayLiteral("......"));
            return true;
        case 227:
            reply.data = QByteArray(1, char(enabled ? 1 : 0));
            return true;
        case 228:
            enabled = !data.isEmpty() && data.at(0) != 0;
            return true;
        case 229:
            ++eventPolls;
            reply.data = QByteArray(1, char(counter)) + buffer;
            return true;
        case 230:
            reply.data = mask;
            return true;
        case 231:
            mask = data;
            return true;
        default:
            return false;
        }
    }
};

// A payout hopper behind a PIN and a cipher key: a dispense is taken only when payout is enabled, the PIN was
// entered right and the key sent back matches; each status request then pays up to perStatus coins, and after
// jamAfter coins (when not negative) the rest of the payout stays unpaid.
class PayoutHopper
{
public:
    void attach(CCTalkResponder &responder, uchar address)
    {
        responder.addDevice(address);
        identify(responder, address, QByteArrayLiteral("Payout"));
        responder.handle(address, [this](uchar header, const QByteArray &data, CCTalkResponder::Reply &reply) {
            return answer(header, data, reply);
        });
    }

    QByteArray pin = QByteArrayLiteral("\x0a\x0b\x0c\x0d");
    QByteArray key = QByteArrayLiteral("\x01\x02\x03\x04\x05\x06\x07\x08");
    QByteArray registers = QByteArray(3, '\0');
    int perStatus = 1;
    int statusDelayMs = 0;
    int jamAfter = -1;
    bool payoutEnabled = false;
    bool pinEntered = false;
    uchar counter = 0;
    int remaining = 0;
    int paid = 0;
    int unpaid = 0;
    uint total = 0;
    int dispenses = 0;
    // Requests of these headers are refused once each (the hopper does nothing), or carried out with their reply
    // damaged on the line.
    QList<uchar> naks;
    QList<uchar> corrupts;

private:
    bool answer(uchar header, const QByteArray &data, CCTalkResponder::Reply &reply)
    {
        if (naks.removeOne(header)) {
            reply.header = 5;
            return true;
        }
        reply.corrupt = corrupts.removeOne(header);
        switch (header) {
        case 160:
            reply.data = key;
            return true;
        case 163:
            reply.data = registers;
            return true;
        case 164:
            payoutEnabled = data == QByteArray(1, char(165));
            return true;
        case 166:
            pay();
            reply.delayMs = statusDelayMs;
            reply.data = QByteArray(1, char(counter)) + char(remaining) + char(paid) + char(unpaid);
            return true;
        case 167:
            if (!payoutEnabled || !pinEntered || data.size() != key.size() + 1 || !data.startsWith(key)) {
                reply.header = 5;
                return true;
            }
            ++dispenses;
            ++counter;
            remaining = uchar(data.back());
            paid = 0;
            unpaid = 0;
            pinEntered = false;
            reply.data = QByteArray(1, char(counter));
            return true;
        case 168:
            reply.data = QByteArray(1, char(total & 0xff)) + char((total >> 8) & 0xff) + char((total >> 16) & 0xff);
            return true;
        case 218:
            pinEntered = data == pin;
            if (!pinEntered)
                reply.header = 5;
            return true;
        default:
            return false;
        }
    }
    void pay()
    {
        for (int i = 0; i < perStatus && remaining > 0; ++i) {
            if (jamAfter >= 0 && paid >= jamAfter) {
                unpaid = remaining;
                remaining = 0;
                return;
            }
            --remaining;
            ++paid;
            ++total;
        }
    }
};

// A coin escrow sorter: a magazine of (first byte, destination) entries filled by Inject coin, emptied by Flush
// coins into "flushed" and by Eject coins into "ejected". It reports power-on until restarted when powerOn is set,
// else ready (2) with coins and ready-empty (3) without; status, when not negative, overrides that. The Inject coin
// replies in injectReplies are given first, one per request, before real injections.
class Sorter
{
public:
    using Entry = QPair<uchar, uchar>;

    void attach(CCTalkResponder &responder, uchar address)
    {
        responder.addDevice(address);
        identify(responder, address, QByteArrayLiteral("Escrow"));
        responder.handle(address, [this](uchar header, const QByteArray &data, CCTalkResponder::Reply &reply) {
            return answer(header, data, reply);
        });
    }

    QList<Entry> magazine;
    QList<Entry> flushed;
    QList<Entry> ejected;
    QList<QByteArray> ejects;
    QList<uchar> injectReplies;
    bool powerOn = false;
    int status = -1;
    int restarts = 0;
    uchar antiPin = 255;

private:
    static uchar byte(const QByteArray &data, int at) { return at < data.size() ? uchar(data.at(at)) : 0; }
    bool answer(uchar header, const QByteArray &data, CCTalkResponder::Reply &reply)
    {
        switch (header) {
        case 20:
            ++restarts;
            powerOn = false;
            return true;
        case 21: {
            const int now = status >= 0 ? status : powerOn ? 0 : magazine.isEmpty() ? 3 : 2;
            reply.data = QByteArray(1, char(now)) + QByteArray(4, '\0');
            return true;
        }
        case 22:
            if (!injectReplies.isEmpty()) {
                reply.data = QByteArray(1, char(injectReplies.takeFirst()));
                return true;
            }
            magazine.append({ byte(data, 0), byte(data, 1) });
            reply.data = QByteArray(1, char(magazine.size()));
            return true;
        case 23:
            flushed += magazine;
            magazine.clear();
            return true;
        case 24:
            ejects.append(data);
            ejected += magazine;
            magazine.clear();
            return true;
        case 28:
            reply.data = QByteArray(1, char(magazine.size()));
            return true;
        case 33:
            antiPin = byte(data, 0);
            return true;
        case 44: {
            // The highest position first.
            reply.data = QByteArray(1, char(magazine.size())) + char(magazine.size());
            for (int i = magazine.size() - 1; i >= 0; --i)
                reply.data += QByteArray(1, char(magazine.at(i).first)) + char(magazine.at(i).second);
            return true;
        }
        default:
            return false;
        }
    }
};

} // namespace cctalkpeers
