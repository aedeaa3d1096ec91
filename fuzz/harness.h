#pragma once

#include "core/clock.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

// An upper device that records every payload handed to its read slot.
class Sink : public QObject
{
    Q_OBJECT

public:
    QList<QByteArray> payloads;

signals:
    void sent(QByteArray data);

public slots:
    void read(QByteArray data) { payloads.append(data); }
};

// The upper devices of one layer, in the order they were added.
struct Sinks
{
    Sink *add()
    {
        list.push_back(std::make_unique<Sink>());
        return list.back().get();
    }
    QList<QList<QByteArray>> deliveries() const
    {
        QList<QList<QByteArray>> all;
        for (const auto &sink : list)
            all.append(sink->payloads);
        return all;
    }
    Sink *at(int i) const { return list.at(size_t(i)).get(); }

    std::vector<std::unique_ptr<Sink>> list;
};

// Parsers log every oddity of their input; fuzzing wants none of it on the console.
inline void silenceMessages()
{
    static const bool done = [] {
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &message) {
            if (type == QtFatalMsg) {
                std::fprintf(stderr, "%s\n", qPrintable(message));
                std::abort();
            }
        });
        return true;
    }();
    (void)done;
}

// A broken property of a parser is a crash, so that libFuzzer and the corpus replay both report it.
inline void require(bool condition, const char *what)
{
    if (condition)
        return;
    std::fprintf(stderr, "property violated: %s\n", what);
    std::abort();
}

// The fuzzer's bytes, with the console kept quiet.
inline QByteArray fuzzInput(const uint8_t *data, size_t size)
{
    silenceMessages();
    return QByteArray(reinterpret_cast<const char *>(data), int(size));
}

// Feeds the input whole to one fresh parser and one byte at a time to another: a parser keeps its state
// between calls, so what both hand on must be the same.
template<class Side, class Feed, class Observe>
void requireSplitInvariant(const QByteArray &input, Feed feed, Observe observe, const char *what)
{
    // Both see one moment: with the clock running, a parser's pause rule would cut the byte-wise feed wherever a
    // loaded machine happens to pause. A clock a harness has set stays where it was set.
    Clock::setNow(Clock::now());
    Clock::setElapsed(Clock::elapsed());
    Side whole;
    Side bytewise;
    feed(whole, input);
    for (const char byte : input)
        feed(bytewise, QByteArray(1, byte));
    require(observe(whole) == observe(bytewise), what);
}

// The bytes as a file in memory, for parsers that read a path; it goes away with the object.
class MemoryFile
{
public:
    explicit MemoryFile(const QByteArray &bytes)
        : m_descriptor(memfd_create("fuzz", MFD_CLOEXEC))
    {
        require(m_descriptor >= 0, "no file in memory");
        for (qint64 at = 0; at < bytes.size();) {
            const ssize_t written = ::write(m_descriptor, bytes.constData() + at, size_t(bytes.size() - at));
            require(written > 0, "the file in memory took no bytes");
            at += written;
        }
    }
    ~MemoryFile() { ::close(m_descriptor); }
    MemoryFile(const MemoryFile &) = delete;
    MemoryFile &operator=(const MemoryFile &) = delete;

    QString path() const { return QStringLiteral("/proc/self/fd/%1").arg(m_descriptor); }

private:
    int m_descriptor;
};
