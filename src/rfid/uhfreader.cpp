/*
 * Drives a UHF tag reader through a small cycle, one command at a time. The timer tick sends the
 * command that belongs to the current state, and its answer picks the next state: clearing leads
 * to counting, a nonzero count to fetching, and a fetch without a whole record back to clearing. A
 * time-out leaves the state as it was, so the same poll is tried again.
 */
#include "uhfreader.h"

#include "core/clock.h"
#include "rfid/rfidlog.h"

#include <QTimer>

UHFReader::UHFReader(QObject *parent)
    : CardReader(parent)
{
    setType(QStringLiteral("uhf"));
    setAddress(0xFF);
    connect(command, &Command::stateChanged, this, &UHFReader::commandStateChanged);
}

void UHFReader::setInterval(int interval)
{
    if (m_interval == interval)
        return;
    m_interval = interval;
    emit intervalChanged(interval);
    if (!m_timer) {
        m_timer = new QTimer(this);
        connect(m_timer, &QTimer::timeout, this, &UHFReader::onTimer);
    }
    if (interval > 0)
        m_timer->start(interval);
    else
        m_timer->stop();
}

void UHFReader::onTimer()
{
    const QDateTime now = Clock::now();
    // A tick inside the pause does nothing. With a 100 ms interval an unanswered poll holds back
    // the next look for 1000 ms, while an answer lets the next tick through.
    if (m_nextPoll.isValid() && m_nextPoll > now)
        return;
    if (command->state() == Command::Init) {
        struct Poll
        {
            const char *name;
            char code;
            QByteArray body;
            int retries;
            int timeout;
        };
        bool send = true;
        Poll poll {};
        switch (m_state) {
        case ClearBuffer:
            poll = { "Clear buffer", char(0x44), QByteArray(), 5, 300 };
            break;
        case Identify:
            poll = { "Identify", char(0x80), QByteArray(), 5, 300 };
            break;
        case GetTag:
            poll = { "Get tag", char(0x40), QByteArray(1, char(0x01)), 5, 1000 };
            break;
        default:
            send = false;
            break;
        }
        if (send) {
            command->setName(QString::fromLatin1(poll.name));
            command->requestHeader = QByteArray(1, poll.code) + char(getAddress());
            command->requestBody = poll.body;
            command->maxRetries = poll.retries;
            command->timeout = poll.timeout;
            sendCommand();
        }
    }
    m_nextPoll = now.addMSecs(pollPauseMs);
}

void UHFReader::commandStateChanged(Command::State state)
{
    if (state != Command::Finished)
        return;
    // A decoded answer puts status and address here, so an empty header means that none came.
    if (!command->responseHeader.isEmpty())
        decodeResponse();
    else
        qCWarning(lcRfid) << objectName() << "Nema odgorova na komandu " << command->name();
    // Only after decodeResponse, which still reads the request code and the answer from the
    // command.
    command->clear();
}

void UHFReader::decodeResponse()
{
    const uchar code = command->requestHeader.isEmpty() ? 0 : uchar(command->requestHeader.at(0));
    const QByteArray body = command->responseBody;
    switch (code) {
    case 0x44:
        m_state = Identify;
        break;
    case 0x80: {
        updateList();
        if (body.isEmpty()) {
            qCWarning(lcRfid) << objectName() << "prazan odgovor " << command->responseHeader.toHex();
            break;
        }
        // Big-endian: body 01 02 counts 258 tags. A zero count stays in Identify.
        quint32 count = 0;
        for (const char byte : body)
            count = (count << 8) | uchar(byte);
        if (count != m_tagCount) {
            qCDebug(lcRfid) << objectName() << count << "Tagova u polju, identifikujem...";
            m_tagCount = count;
        }
        if (count != 0)
            m_state = GetTag;
        break;
    }
    case 0x40: {
        // Three bytes precede the first record and the integer division drops them: 45 bytes give
        // 45 / 14 = 3 records, at offsets 3, 17 and 31. The state stays GetTag while records come.
        const int records = body.size() / recordSize;
        if (records == 0)
            m_state = ClearBuffer;
        for (int i = 0; i < records; ++i)
            checkCode(QString::fromLatin1(body.mid(3 + recordSize * i, recordSize).toHex()));
        break;
    }
    default:
        break;
    }
    m_nextPoll = Clock::now();
}
