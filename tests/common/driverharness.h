#pragma once

#include "core/clock.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QObject>

// The program clock frozen at a fixed moment for one test; step() moves it on. Both clocks follow again after.
class TestClock
{
public:
    explicit TestClock(const QDateTime &start = QDateTime(QDate(2026, 3, 2), QTime(10, 0)))
        : m_now(start)
    {
        Clock::setNow(m_now);
        Clock::setElapsed(m_elapsed);
    }
    ~TestClock() { Clock::reset(); }
    TestClock(const TestClock &) = delete;
    TestClock &operator=(const TestClock &) = delete;

    void step(qint64 ms)
    {
        m_now = m_now.addMSecs(ms);
        m_elapsed += ms;
        Clock::setNow(m_now);
        Clock::setElapsed(m_elapsed);
    }
    QDateTime now() const { return m_now; }

private:
    QDateTime m_now;
    qint64 m_elapsed = 1000000;
};

// Runs a driver without its thread: the test calls tick() where the work timer would, feeds replies with
// reply() and finds every frame the driver wrote in sent.
template<typename Driver> class DriverHarness
{
public:
    DriverHarness()
    {
        driver.setObjectName(QStringLiteral("fp"));
        QObject::connect(&driver, &Driver::sent, &driver, [this](QByteArray data) { sent.append(data); });
    }

    // One pass of the work timer.
    void tick() { driver.onTimer(); }
    void reply(const QByteArray &bytes) { driver.read(bytes); }
    // The frames written since the last call.
    QList<QByteArray> takeSent()
    {
        QList<QByteArray> frames = sent;
        sent.clear();
        return frames;
    }

    TestClock clock;
    Driver driver;
    QList<QByteArray> sent;
};

// A driver in its harness talking to a fake printer: each round is one tick of the driver, whose frames go to the
// fake and the fake's answers back to the driver. A round in which the driver writes nothing moves the clock on by
// `quietStep` ms, which runs its time-outs; the exchange ends when no command is left (with `whileWaiting`, when no
// answer is awaited either) or the rounds are used up.
template<class Harness, class Fake, int quietStep, bool whileWaiting = false> struct FakeLoop
{
    Harness h;
    Fake fake;

    void run(int rounds = 400)
    {
        for (int i = 0; i < rounds; ++i) {
            h.tick();
            const QList<QByteArray> frames = h.takeSent();
            if (frames.isEmpty()) {
                if (h.driver.commands.isEmpty() && !(whileWaiting && h.driver.waitingResponse()))
                    return;
                h.clock.step(quietStep);
                continue;
            }
            for (const QByteArray &frame : frames)
                for (const auto &out : fake.feed(frame))
                    h.reply(bytesOf(out));
        }
    }

private:
    // A fake answers with plain bytes or with timed answers that carry them.
    static const QByteArray &bytesOf(const QByteArray &bytes) { return bytes; }
    template<class Answer> static const QByteArray &bytesOf(const Answer &answer) { return answer.bytes; }
};
