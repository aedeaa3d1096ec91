#pragma once

#include "io/requestengine.h"

#include <QByteArray>
#include <QtGlobal>

// Frames of the Epson TM-T81F: AA 55 00 SEQ CMD LEN data CHK, the bytes from SEQ to CHK adding up to 0.
class EpsonTMT81FFrames : public FrameReader
{
public:
    static constexpr int overhead = 7;

    static QByteArray frame(quint8 seq, quint8 code, const QByteArray &data);
    static quint8 checksum(const QByteArray &bytes, int from, int to);
    // The header is right and the bytes from SEQ to the last add up to 0.
    static bool valid(const QByteArray &frame);

    int frameStart(const char *data, int size) const override;
    Scan scan(const char *data, int size, int &length) const override;
};
