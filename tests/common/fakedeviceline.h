#pragma once

#include "pseudoterminal.h"

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QString>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <poll.h>
#include <sys/prctl.h>
#include <thread>
#include <unistd.h>
#include <utility>

// Any protocol's device at the master end of a pseudo-terminal. What a port writes is paced at the line's baud
// rate (10 bits a byte) and handed to the protocol's answerer; its answers go back paced as well, after their
// delays. The script can delay the next answers, put garbage before them or lose them after the device acted;
// a silent device hears nothing; echo gives back every byte as a single-wire bus does; a power loss closes the
// line and power on opens a new one behind the same path.
class FakeDeviceLine : public QThread
{
public:
    // Bytes the device sends after a delay.
    struct Output
    {
        int delayMs = 0;
        QByteArray bytes;
    };
    // Takes the bytes the device heard and returns what it sends back, in order (nothing while a request is
    // incomplete). Runs in the line's thread, under the line's lock.
    using Answerer = std::function<QList<Output>(const QByteArray &bytes)>;
    // Lost: the device acted, but its answer never reaches the line.
    enum Kind { Answer, Garbage, Lost };
    // What happens to the next answer; its delay replaces the line's answer delay.
    struct Step
    {
        Kind kind = Answer;
        int delayMs = 0;
        QByteArray garbage;
    };

    FakeDeviceLine(int baud, Answerer answerer)
        : m_baud(qMax(baud, 1))
        , m_answerer(std::move(answerer))
    {
        // A port takes an address with "COM" anywhere in it for a Windows port name and opens a new
        // pseudo-terminal instead: the link's folder never has it in its random name.
        while (m_dir->path().contains(QLatin1String("COM")))
            m_dir = std::make_unique<QTemporaryDir>();
        m_link = m_dir->path() + QStringLiteral("/line");
        powerUp();
    }
    // The device on a line a port already made: the slave side of the pseudo-terminal a port opened on
    // "/dev/ptmx". Such a line has no power switch.
    FakeDeviceLine(int baud, Answerer answerer, const QString &device)
        : m_baud(qMax(baud, 1))
        , m_answerer(std::move(answerer))
        , m_externalFd(PseudoTerminal::openEnd(device))
        , m_ownsFd(true)
    {
        m_link = device;
        m_powered = m_externalFd >= 0;
    }
    // On the master end of a pseudo-terminal the caller keeps (no power loss: the caller owns the pair).
    FakeDeviceLine(int masterFd, int baud, Answerer answerer)
        : m_baud(qMax(baud, 1))
        , m_answerer(std::move(answerer))
        , m_externalFd(masterFd)
    {
        m_powered = masterFd >= 0;
    }
    ~FakeDeviceLine() override
    {
        stop();
        if (m_ownsFd && m_externalFd >= 0)
            ::close(m_externalFd);
    }

    bool isValid() const { return m_externalFd >= 0 || (m_dir->isValid() && m_powered.load()); }
    // The path a port opens: the same across power losses.
    QString path() const { return m_link; }
    void stop()
    {
        m_stop = true;
        wait();
    }

    void setEcho(bool on) { m_echo = on; }
    void setSilent(bool on) { m_silent = on; }
    void setAnswerDelay(int ms) { m_answerDelay = ms; }
    void addStep(const Step &step)
    {
        QMutexLocker lock(&m_mutex);
        m_script.append(step);
    }
    // Runs f under the line's lock, where the answerer keeps its state.
    template<typename F> auto with(F f)
    {
        QMutexLocker lock(&m_mutex);
        return f();
    }
    QByteArray heard() const
    {
        QMutexLocker lock(&m_mutex);
        return m_heard;
    }
    // Answers that went back to the line.
    int answered() const { return m_answered.load(); }
    // Bytes both ways and the scripted delays, for benchmarks.
    qint64 wireBytes() const { return m_bytes.load(); }
    qint64 delayedMs() const { return m_delayed.load(); }
    // What the line has counted so far, for lineMsSince. Bytes and delays are counted as they begin; aheadMs is
    // the part of their time still to come at the mark.
    struct Mark
    {
        qint64 bytes = 0;
        qint64 delayedMs = 0;
        double aheadMs = 0;
    };
    Mark mark() const
    {
        QMutexLocker lock(&m_countLock);
        return { m_bytes.load(), m_delayed.load(), aheadMs() };
    }
    // The milliseconds the line has needed since the mark: its bytes at ten bits each, and the scripted delays;
    // a frame on its way at the mark counts from the mark, one on its way now up to now.
    double lineMsSince(const Mark &mark) const
    {
        QMutexLocker lock(&m_countLock);
        return double(m_bytes.load() - mark.bytes) * 10 * 1000 / m_baud + double(m_delayed.load() - mark.delayedMs)
            + mark.aheadMs - aheadMs();
    }

    // The line closes as the device loses power (a port sees it hang up) and opens again at power on.
    void powerOff() { setPower(false); }
    void powerOn() { setPower(true); }
    bool isPowered() const { return m_powered.load(); }

protected:
    void run() override
    {
        // A device answers when its line time is up: the thread's sleeps are not stretched to gather wake-ups.
        ::prctl(PR_SET_TIMERSLACK, 1UL);
        while (!m_stop) {
            applyPower();
            const int fd = m_pty ? m_pty->master() : m_externalFd;
            if (fd < 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                continue;
            }
            pollfd p = { fd, POLLIN, 0 };
            if (::poll(&p, 1, 10) <= 0)
                continue;
            char buffer[512];
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n <= 0) {
                // No port on the other end yet, or it hung up.
                if (n < 0 && errno != EAGAIN && errno != EINTR)
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                continue;
            }
            const QByteArray bytes(buffer, int(n));
            // The request took its own time on the line; each answer comes after its delay and its own time.
            auto due = std::chrono::steady_clock::now() + lineTime(n);
            count(n, 0, due);
            if (m_echo) {
                pause(due);
                writeAll(fd, bytes);
            }
            if (m_silent)
                continue;
            QList<Output> out;
            Step step;
            {
                QMutexLocker lock(&m_mutex);
                m_heard.append(bytes);
                out = m_answerer(bytes);
                if (!out.isEmpty()) {
                    step = m_script.isEmpty() ? Step { Answer, m_answerDelay.load(), QByteArray() }
                                              : m_script.takeFirst();
                }
            }
            if (out.isEmpty() || step.kind == Lost)
                continue;
            if (step.kind == Garbage)
                out.prepend({ 0, step.garbage });
            out[0].delayMs += step.delayMs;
            for (const Output &o : qAsConst(out)) {
                const auto start = due + std::chrono::milliseconds(o.delayMs);
                due = start + lineTime(o.bytes.size());
                count(o.bytes.size(), o.delayMs, due);
                writePaced(fd, o.bytes, start);
            }
            ++m_answered;
        }
    }

private:
    static constexpr int onTimeUs = 200;
    static constexpr int sliceBytes = 64;

    // Bytes and a delay begin on the line; their time is up at due.
    void count(qint64 bytes, int delayMs, std::chrono::steady_clock::time_point due)
    {
        QMutexLocker lock(&m_countLock);
        m_bytes += bytes;
        m_delayed += delayMs;
        m_due = due;
    }
    // Called under m_countLock: the milliseconds until the time of what was counted is up.
    double aheadMs() const
    {
        const auto ahead = m_due - std::chrono::steady_clock::now();
        return std::max(0.0, std::chrono::duration<double, std::milli>(ahead).count());
    }
    std::chrono::microseconds lineTime(qint64 bytes) const
    {
        return std::chrono::microseconds(bytes * 10 * 1000000 / m_baud);
    }
    // Sleeps until the moment, waking for a stop or a power change. A sleep ends tens of microseconds late, so
    // the last stretch is waited out awake.
    void pause(std::chrono::steady_clock::time_point until)
    {
        const auto wake = until - std::chrono::microseconds(onTimeUs);
        while (!m_stop && m_wantPower == m_powered && std::chrono::steady_clock::now() < wake)
            std::this_thread::sleep_until(qMin(wake, std::chrono::steady_clock::now() + std::chrono::milliseconds(5)));
        while (!m_stop && m_wantPower == m_powered && std::chrono::steady_clock::now() < until)
            std::this_thread::yield();
    }
    // A long answer leaves a slice at a time, each when the line has carried it, so a port reads its first bytes
    // while the last are still on the way, as on a real line; an answer of one slice comes whole at its time.
    void writePaced(int fd, const QByteArray &bytes, std::chrono::steady_clock::time_point start)
    {
        for (int done = 0; done < bytes.size() && !m_stop && m_wantPower == m_powered;) {
            const int n = qMin(sliceBytes, bytes.size() - done);
            pause(start + lineTime(done + n));
            writeAll(fd, bytes.mid(done, n));
            done += n;
        }
    }
    void writeAll(int fd, const QByteArray &bytes)
    {
        int done = 0;
        while (done < bytes.size() && !m_stop && m_wantPower == m_powered) {
            const ssize_t w = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
            if (w > 0)
                done += int(w);
            else if (w < 0 && errno != EAGAIN && errno != EINTR)
                return;
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    void setPower(bool on)
    {
        if (m_externalFd >= 0)
            return;
        m_wantPower = on;
        if (!isRunning()) {
            applyPower();
            return;
        }
        for (int i = 0; i < 5000 && m_powered != on; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Only the line's thread changes the pair once it runs.
    void applyPower()
    {
        if (m_wantPower == m_powered || m_externalFd >= 0)
            return;
        if (m_wantPower)
            powerUp();
        else {
            m_pty.reset();
            m_powered = false;
        }
    }
    void powerUp()
    {
        auto pty = std::make_unique<PseudoTerminal>();
        if (!pty->isValid())
            return;
        // A new link renamed over the old one: a port never sees the path missing.
        const QByteArray fresh = (m_link + QStringLiteral(".new")).toLocal8Bit();
        ::unlink(fresh.constData());
        if (::symlink(pty->otherEnd().toLocal8Bit().constData(), fresh.constData()) != 0
            || std::rename(fresh.constData(), m_link.toLocal8Bit().constData()) != 0)
            return;
        m_pty = std::move(pty);
        m_powered = true;
    }

    std::unique_ptr<QTemporaryDir> m_dir = std::make_unique<QTemporaryDir>();
    QString m_link;
    int m_baud;
    Answerer m_answerer;
    int m_externalFd = -1;
    // The line end was opened here and is closed here.
    bool m_ownsFd = false;
    std::unique_ptr<PseudoTerminal> m_pty;
    std::atomic<bool> m_stop { false };
    std::atomic<bool> m_echo { false };
    std::atomic<bool> m_silent { false };
    std::atomic<bool> m_wantPower { true };
    std::atomic<bool> m_powered { false };
    std::atomic<int> m_answerDelay { 0 };
    std::atomic<int> m_answered { 0 };
    std::atomic<qint64> m_bytes { 0 };
    std::atomic<qint64> m_delayed { 0 };
    mutable QMutex m_countLock;
    std::chrono::steady_clock::time_point m_due;
    mutable QMutex m_mutex;
    QList<Step> m_script;
    QByteArray m_heard;
};
