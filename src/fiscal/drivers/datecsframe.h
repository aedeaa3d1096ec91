#pragma once

#include <QByteArray>
#include <QtGlobal>

// The Datecs wire format: the printer's code page, request frames with their checksum, the parts of a reply
// frame, and the operator password masked for the log.
class DatecsFrame
{
public:
    static constexpr char start = 0x01;
    static constexpr char end = 0x03;
    static constexpr char separator = 0x04;
    static constexpr char summedEnd = 0x05;
    static constexpr char nak = 0x15;
    static constexpr char syn = 0x16;
    // Sequence numbers run from first to last and round again.
    static constexpr uchar firstSequence = 0x20;
    static constexpr uchar lastSequence = 0x7E;
    // The shortest reply: no data.
    static constexpr int minReply = 17;

    // UTF-8 letters to the printer's single bytes and back; every other byte passes unchanged.
    static QByteArray toPrinter(QByteArray data);
    static QByteArray fromPrinter(QByteArray data);

    // Whether data already on the printer's code page fits one frame (its length byte).
    static bool fits(const QByteArray &converted) { return 0x24 + converted.size() <= 0xFF; }
    // The request frame of a command whose data are on the printer's code page already.
    static QByteArray request(uchar sequence, char code, const QByteArray &converted);
    static uchar nextSequence(uchar sequence) { return sequence >= lastSequence ? firstSequence : sequence + 1; }

    // A whole reply: long enough, its length byte agrees with its size, and its checksum holds (only the low
    // nibble of each checksum byte counts, as the printer reads them).
    static bool isReply(const QByteArray &frame);
    // The parts of a frame isReply accepted.
    static uchar sequenceOf(const QByteArray &frame) { return uchar(frame.at(2)); }
    static uchar codeOf(const QByteArray &frame) { return uchar(frame.at(3)); }
    // Still on the printer's code page.
    static QByteArray dataOf(const QByteArray &frame) { return frame.mid(4, int(uchar(frame.at(1))) - 0x2B); }
    static QByteArray statusOf(const QByteArray &frame) { return frame.mid(frame.size() - 12, 6); }

    // The data of an open-receipt or operator-write command with its password as "****"; others unchanged.
    static QByteArray maskedData(char code, const QByteArray &data);
    // The same within a request frame.
    static QByteArray maskedFrame(const QByteArray &frame);
};
