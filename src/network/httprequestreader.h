#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// Cuts the byte stream of one connection into HTTP requests and hands on the body of each; a request may
// span any number of packets.
class HttpRequestReader
{
public:
    // A declared body past this is read off the connection and dropped, never kept.
    static constexpr int maxBodySize = 16 * 1024 * 1024;
    // A header line longer than this is dropped up to its line end.
    static constexpr int maxLineSize = 64 * 1024;

    // The name starts the reader's log lines (the server's object name).
    explicit HttpRequestReader(const QString &name = QString());

    // Takes the bytes of one packet and returns the bodies of the requests they complete, in order.
    QList<QByteArray> feed(const QByteArray &packet);

    // Bytes taken and not yet part of a finished request (kept header line, body so far).
    int pendingBytes() const { return m_pending.size() - m_pos + m_body.size(); }

private:
    // Reads header lines; false when the packet ended inside the header.
    bool readHeader();
    // Reads the body; false when more body bytes are expected.
    bool readBody(QList<QByteArray> &bodies);
    void startRequest();

    QString m_name;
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
