#pragma once

#include "io/command.h"
#include "rfid/cardreader.h"

#include <QDateTime>

class QTimer;

// Card reader for a UHF RFID reader that sees many tags at once: polls it through its protocol layer in a
// cycle (clear the tag buffer, count the tags, fetch them) and reports every tag of every round.
class UHFReader : public CardReader
{
    Q_OBJECT
    Q_PROPERTY(int interval READ interval WRITE setInterval NOTIFY intervalChanged)

public:
    enum State { Reboot = 0, InitBaud = 1, ClearBuffer = 2, Identify = 3, GetTag = 4 };
    Q_ENUM(State)

    // Bytes of one tag record in a Get tag answer.
    static constexpr int recordSize = 14;
    // Least time between two polls while no answer brings the next one forward.
    static constexpr int pollPauseMs = 1000;

    Q_INVOKABLE explicit UHFReader(QObject *parent = nullptr);

    int interval() const { return m_interval; }
    State state() const { return m_state; }
    quint32 tagCount() const { return m_tagCount; }

signals:
    void intervalChanged(int interval);

public slots:
    void setInterval(int interval);
    void onTimer();
    void commandStateChanged(Command::State state);
    void decodeResponse();

private:
    int m_interval = 0;
    QTimer *m_timer = nullptr;
    quint32 m_tagCount = 0;
    State m_state = ClearBuffer;
    QDateTime m_nextPoll;
};
