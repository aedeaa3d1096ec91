#pragma once

#include <QByteArray>

#include <functional>

// Splits what an addressed controller on a shared line answers into its commands, one byte at a time: "~", the
// address byte, then commands that each start with a lower-case letter and run over digits and upper-case
// letters; any other byte ends the frame. Frames for another address and bytes outside frames are skipped.
class TildeCommandParser
{
public:
    using Handler = std::function<void(const QByteArray &command)>;

    explicit TildeCommandParser(Handler execute);

    // A command that grows past the bound is dropped with its frame and reported; 0 sets no bound.
    void setBound(int bytes, std::function<void()> overflow);
    // The address byte is compared with the owner's address as a signed 8-bit value, so only 0 to 127 match.
    void feed(char byte, int address);

private:
    enum State { Idle, Address, Frame };

    Handler m_execute;
    std::function<void()> m_overflow;
    int m_bound = 0;
    State m_state = Idle;
    QByteArray m_command;
};
