#pragma once

#include "benchload.h"
#include "pseudoterminal.h"

#include <QThread>

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <vector>

// The median of one-byte round trips over a pseudo-terminal between two threads, in milliseconds: what every
// exchange with a device on a line costs beyond the bytes' own time, however fast its driver. A device benchmark's
// floor is its line time plus one of these per exchange. With answerUs, the other side answers that long after
// the byte came, as a device does once its bytes have had their time on the line, and both threads sleep
// meanwhile; the figure is the round trip beyond answerUs.
inline double benchPtyRoundTripMs(int trips = 2000, int answerUs = 0)
{
    PseudoTerminal pty;
    const int end = pty.isValid() ? PseudoTerminal::openEnd(pty.otherEnd()) : -1;
    if (end < 0)
        return 0;
    termios raw {};
    if (::tcgetattr(end, &raw) == 0) {
        ::cfmakeraw(&raw);
        ::tcsetattr(end, TCSANOW, &raw);
    }
    std::atomic<bool> stop { false };
    const int master = pty.master();
    // The device's side: every byte goes straight back.
    std::unique_ptr<QThread> echo(QThread::create([master, answerUs, &stop] {
        while (!stop) {
            pollfd p = { master, POLLIN, 0 };
            if (::poll(&p, 1, 20) <= 0)
                continue;
            char byte;
            if (::read(master, &byte, 1) != 1)
                continue;
            if (answerUs > 0)
                QThread::usleep(answerUs);
            while (::write(master, &byte, 1) < 0) { }
        }
    }));
    echo->start();
    std::vector<qint64> times;
    times.reserve(size_t(trips));
    for (int i = 0; i < trips + 100; ++i) {
        const char byte = char(i);
        const qint64 start = nowNs();
        if (::write(end, &byte, 1) != 1)
            break;
        pollfd p = { end, POLLIN, 0 };
        if (::poll(&p, 1, 1000) <= 0)
            break;
        char back;
        if (::read(end, &back, 1) != 1)
            break;
        // The first trips warm the line up.
        if (i >= 100)
            times.push_back(nowNs() - start - qint64(answerUs) * 1000);
    }
    stop = true;
    echo->wait();
    ::close(end);
    return times.empty() ? 0 : double(median(times)) / 1e6;
}

// Prints a run's floor, its line time and one round trip per exchange it made, and the run's ratio to it, with
// the machine's load; returns the floor in milliseconds. The goal holds at a device's fastest baud rate with
// instant answers.
inline double benchPrintFloor(const char *indent, double elapsedMs, double lineMs, int exchanges, double roundTripMs,
                              bool goal = true)
{
    const double floor = lineMs + exchanges * roundTripMs;
    std::printf("%sfloor %.1f ms (the line and %d round trips of %.3f ms); ratio %.2f of the floor%s; %s\n", indent,
                floor, exchanges, roundTripMs, elapsedMs / floor, goal ? " (goal <= 1.10)" : "",
                qPrintable(benchLoad()));
    return floor;
}
