#include "websocketpayload.h"

#include "core/secret.h"

#include <QtEndian>

#include <zlib.h>

namespace {

constexpr int PreviewSize = 32;
constexpr int MaskWindow = 4096;

QByteArray fail(WebSocketPayload::Status *status, WebSocketPayload::Status why)
{
    if (status)
        *status = why;
    return QByteArray();
}

} // namespace

QByteArray WebSocketPayload::encode(const QByteArray &payload)
{
    // qCompress writes exactly this form: the big-endian length, then zlib at the default level.
    return qCompress(payload, -1);
}

QByteArray WebSocketPayload::decode(const QByteArray &message, int maxSize, Status *status)
{
    if (status)
        *status = Ok;
    if (message.size() < 4)
        return fail(status, Damaged);
    const quint32 announced = qFromBigEndian<quint32>(message.constData());
    if (announced == 0 && message.size() == 4)
        return QByteArray();
    if (maxSize < 0 || announced > quint32(maxSize))
        return fail(status, TooLarge);

    z_stream stream = {};
    if (inflateInit(&stream) != Z_OK)
        return fail(status, Damaged);
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(message.constData() + 4));
    stream.avail_in = uInt(message.size() - 4);

    // The announced length is only a first guess, as for qUncompress; the output may grow, never past maxSize.
    QByteArray out(int(announced), Qt::Uninitialized);
    int written = 0;
    Status result = Ok;
    for (;;) {
        if (written == out.size() && out.size() < maxSize)
            out.resize(int(qMin<qint64>(qMax<qint64>(64, qint64(out.size()) * 2), maxSize)));
        // With the buffer at maxSize one spare byte tells a finished stream from one with more to give.
        char spare = 0;
        const bool full = written == out.size();
        stream.next_out = reinterpret_cast<Bytef *>(full ? &spare : out.data() + written);
        stream.avail_out = full ? 1 : uInt(out.size() - written);
        const int rc = inflate(&stream, Z_NO_FLUSH);
        if (full && stream.avail_out == 0) {
            result = TooLarge;
            break;
        }
        if (!full)
            written = out.size() - int(stream.avail_out);
        if (rc == Z_STREAM_END)
            break;
        if (rc == Z_OK || (rc == Z_BUF_ERROR && stream.avail_out == 0))
            continue;
        // Z_BUF_ERROR with room left means the stream ended early; the rest are damaged data.
        result = Damaged;
        break;
    }
    inflateEnd(&stream);
    if (result != Ok)
        return fail(status, result);
    out.resize(written);
    return out;
}

QByteArray WebSocketPayload::preview(const QByteArray &payload)
{
    // Credentials are masked before the cut, and over more than is shown, so that one the cut would halve is
    // still recognised; one that runs past the window is masked up to its end.
    const QString text = QString::fromUtf8(payload.left(MaskWindow));
    const QString masked = maskedSecrets(text);
    const QByteArray shown = masked == text ? payload : masked.toUtf8();
    if (shown.size() <= PreviewSize && (masked == text || payload.size() <= MaskWindow))
        return shown;
    return shown.left(PreviewSize) + "...";
}

const char *WebSocketPayload::statusText(Status status)
{
    switch (status) {
    case Ok:
        break;
    case Damaged:
        return "damaged";
    case TooLarge:
        return "payload over the size limit";
    }
    return "";
}
