#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QObject>
#include <QPointer>
#include <QSslError>
#include <QString>
#include <QStringList>

#include <functional>

class QFile;
class QNetworkAccessManager;

// HTTP client with one host-bound session cookie, redirects followed by itself, asynchronous sends and
// blocking calls that wait for their own request's final reply.
class WebReader : public QObject
{
    Q_OBJECT
    // Milliseconds a request may go without any data before it is aborted; 0 waits for ever.
    Q_PROPERTY(int timeout READ timeout WRITE setTimeout NOTIFY timeoutChanged)

public:
    Q_INVOKABLE explicit WebReader(QObject *parent = nullptr);
    ~WebReader() override;

    // Redirects followed in a row for one request; the reply past them is handed on as it came.
    static constexpr int maxRedirects = 10;
    // Dynamic property set on a reply handed on because of the redirect bound.
    static const char *const tooManyRedirectsProperty;
    // Dynamic property set on a reply handed on because its redirect leads to neither http nor https.
    static const char *const redirectRefusedProperty;

    int timeout() const { return m_timeout; }

    QNetworkAccessManager *networkManager() const { return m_manager; }

    // A text (a token in an address) that the reader's log lines show as its length only.
    void hideInLog(const QString &secret);

signals:
    void replyFinished(QNetworkReply *reply);
    void received(QByteArray data, QString url);
    void timeoutChanged(int timeout);

public slots:
    void setTimeout(int timeout);

    void get(QString url);
    void post(QString url, QByteArray data);
    bool upload(QString adr, QString filename);
    QNetworkReply *getSync(QString url);
    QNetworkReply *postSync(QString url, QByteArray data);
    QByteArray getSyncData(QString url);
    bool download(QString url, QString filename);
    void loadCookie();
    void processReply(QNetworkReply *reply);
    void checkSslErrors(QNetworkReply *reply, const QList<QSslError> &errors);
    void testUpload();

private:
    QNetworkReply *sendGet(const QString &url, quint64 request, int redirects);
    QNetworkReply *sendPost(const QString &url, const QByteArray &data, quint64 request);
    // Common part of every send: request number, redirect count and the silence timer.
    QNetworkReply *track(QNetworkReply *reply, quint64 request, int redirects);
    // Runs the send with a new request number and waits for that request's final reply.
    QNetworkReply *waitFor(const std::function<void(quint64)> &send);
    void setUrl(const QString &url);
    QString shownInLog(QString text) const;

    QNetworkAccessManager *m_manager = nullptr;
    QNetworkRequest m_request;
    QByteArray m_cookieValue;
    QString m_cookieHost;
    QPointer<QNetworkReply> m_lastReply;
    // Files of uploads under way, by the reply that streams them.
    QHash<QNetworkReply *, QPointer<QFile>> m_uploads;
    quint64 m_nextRequest = 0;
    int m_timeout = 60000;
    QStringList m_hidden;
};
