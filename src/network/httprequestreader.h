#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

class LogThrottle;

// Cuts the byte stream of one connection into HTTP requests and hands on the body of each; a request may
// span any number of packets. A request's header is logged once, as one line cut to a bounded length. A
// Content-Length that is no decimal number (negative, say), or that two length lines give differently, fails the
// connection: nothing after it is read.
class HttpRequestReader
{
public:
    // A declared body past this is read off the connection and dropped, never kept.
    static constexpr int maxBodySize = 16 * 1024 * 1024;
    // A header line longer than this is dropped up to its line end.
    static constexpr int maxLineSize = 64 * 1024;
    // Characters of a header that its log line shows.
    static constexpr int maxLoggedHeader = 2048;

    // The name starts the reader's log lines (the server's object name); lines a stream of requests repeats go
    // through the throttle when one is given.
    explicit HttpRequestReader(const QString &name = QString(), LogThrottle *throttle = nullptr);

    // Takes the bytes of one packet and returns the bodies of the requests they complete, in order.
    QList<QByteArray> feed(const QByteArray &packet);

    // Bytes taken and not yet part of a finished request (kept header line, body so far).
    int pendingBytes() const { return m_pending.size() - m_pos + m_body.size(); }
    // A request had an invalid Content-Length; the bodies before it were handed on, nothing after it is read.
    bool failed() const { return m_failed; }

private:
    // Reads header lines; false when the packet ended inside the header.
    bool readHeader();
    // Reads the body; false when more body bytes are expected.
    bool readBody(QList<QByteArray> &bodies);
    void startRequest();
    // Takes a length line's value; false when it is not a valid length.
    bool takeLength(const QByteArray &value);
    void logDebug(const QString &cause, const QString &line);
    void logHeader();

    QString m_name;
    LogThrottle *m_throttle = nullptr;
    bool m_failed = false;
    // The current request's header as it is logged (masked), and its full length in characters.
    QString m_headerLog;
    qint64 m_headerLength = 0;
    QByteArray m_pending;
    int m_pos = 0;
    bool m_headerDone = false;
    bool m_lengthSeen = false;
    bool m_skipLine = false;
    // The header line before was a credential: a folded line after it continues the secret.
    bool m_inSecretHeader = false;
    // Each of these warnings is given once per connection, however often its cause comes back.
    bool m_warnedUnfinished = false;
    bool m_warnedNoLength = false;
    int m_expected = 0;
    int m_skipBody = 0;
    QByteArray m_body;
};
