/*
 * Builds request frames, tests reply frames and hides the password in logged ones, keeping no
 * state between calls. Outgoing text must pass through toPrinter before request, because the
 * length byte counts converted bytes. A reply must pass isReply before its parts are cut out at
 * fixed offsets, and its data then go through fromPrinter.
 */
#include "datecsframe.h"

#include <QPair>
#include <QVector>

namespace {

// Command codes whose second data field is the operator password: open receipt, write operator.
constexpr char codeOpenReceipt = 0x30;
constexpr char codeWriteUser = 0x66;

// UTF-8 letters and their byte on the printer's code page (Windows-1250), in conversion order.
const QVector<QPair<QByteArray, char>> &datecsCodePage()
{
    // No UTF-8 byte here is also a printer byte in the table, so fromPrinter cannot convert the
    // output of an earlier row again. A new row must keep that true.
    static const QVector<QPair<QByteArray, char>> table = {
        { "\xC4\x8D", char(0xE8) }, { "\xC4\x87", char(0xE6) }, { "\xE2\x82\xAC", char(0x80) },
        { "\xC4\x8C", char(0xC8) }, { "\xC4\x86", char(0xC6) }, { "\xC4\x90", char(0xD0) },
        { "\xC4\x91", char(0xF0) }, { "\xC5\xBD", char(0x8E) }, { "\xC5\xBE", char(0x9E) },
        { "\xC5\xA0", char(0x8A) }, { "\xC5\xA1", char(0x9A) },
    };
    return table;
}

} // namespace

QByteArray DatecsFrame::toPrinter(QByteArray data)
{
    for (const auto &letter : datecsCodePage())
        data.replace(letter.first, QByteArray(1, letter.second));
    return data;
}

QByteArray DatecsFrame::fromPrinter(QByteArray data)
{
    for (const auto &letter : datecsCodePage())
        data.replace(QByteArray(1, letter.second), letter.first);
    return data;
}

QByteArray DatecsFrame::request(uchar sequence, char code, const QByteArray &converted)
{
    QByteArray frame;
    frame.reserve(10 + converted.size());
    frame.append(start);
    // 0x24 is 0x20 plus the four counted bytes besides the data: length, sequence, code and
    // summedEnd.
    frame.append(char(0x24 + converted.size()));
    frame.append(char(sequence));
    frame.append(code);
    frame.append(converted);
    frame.append(summedEnd);
    // The sum leaves out the start byte but takes in summedEnd, and goes out as four nibbles,
    // highest first. With sequence 0x20, code 0x4A and no data it is 0x93, sent as 30 30 39 33.
    uint sum = 0;
    for (int i = 1; i < frame.size(); ++i)
        sum += uchar(frame.at(i));
    for (int shift = 12; shift >= 0; shift -= 4)
        frame.append(char(((sum >> shift) & 0x0F) + 0x30));
    frame.append(end);
    return frame;
}

bool DatecsFrame::isReply(const QByteArray &frame)
{
    const int n = frame.size();
    // The size test comes first so that at() stays inside the frame. A 17-byte reply carries
    // length byte 0x2B, and 0x2B - 0x20 = 11 = 17 - 6.
    if (n < minReply || frame.at(n - 1) != end || int(uchar(frame.at(1))) - 0x20 != n - 6)
        return false;
    quint16 sum = 0;
    for (int i = 1; i <= n - 6; ++i)
        sum = quint16(sum + uchar(frame.at(i)));
    quint16 check = 0;
    for (int i = n - 5; i <= n - 2; ++i)
        check = quint16((check << 4) | (uchar(frame.at(i)) & 0x0F));
    return sum == check;
}

QByteArray DatecsFrame::maskedData(char code, const QByteArray &data)
{
    if (code != codeOpenReceipt && code != codeWriteUser)
        return data;
    const int first = data.indexOf(',');
    if (first < 0)
        return data;
    // With no second comma the password runs to the end of the data: "1,0000" becomes "1,****".
    int second = data.indexOf(',', first + 1);
    if (second < 0)
        second = data.size();
    return data.left(first + 1) + "****" + data.mid(second);
}

QByteArray DatecsFrame::maskedFrame(const QByteArray &frame)
{
    if (frame.size() < 10 || frame.at(0) != start)
        return frame;
    const int close = frame.indexOf(summedEnd, 4);
    if (close < 0)
        return frame;
    // The checksum stays that of the unmasked bytes, so the result suits the log and not the wire.
    return frame.left(4) + maskedData(frame.at(3), frame.mid(4, close - 4)) + frame.mid(close);
}
