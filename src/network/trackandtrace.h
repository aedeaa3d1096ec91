#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

// Asks the postal service's parcel-search page for one consignment and shows the result block.
class TrackAndTrace : public QObject
{
    Q_OBJECT
    // Host (and port, if not 80) of the postal service's search page.
    Q_PROPERTY(QString host READ host WRITE setHost NOTIFY hostChanged)
    // Milliseconds each of the two requests may stay silent before it is given up.
    Q_PROPERTY(int timeout READ timeout WRITE setTimeout NOTIFY timeoutChanged)

public:
    Q_INVOKABLE explicit TrackAndTrace(QObject *parent = nullptr);

    QString host() const { return m_host; }
    int timeout() const { return m_timeout; }
    QString pageUrl() const;

    // The value attribute that follows the first occurrence of the marker; null when it is missing.
    static QByteArray hiddenValue(const QByteArray &page, const QByteArray &marker);
    // The first div after "Rezultat", up to its first closing tag; null when a marker is missing.
    static QByteArray resultBlock(const QByteArray &page);
    static QByteArray formBody(const QString &viewState, const QString &eventValidation, const QString &code);

signals:
    void hostChanged(QString host);
    void timeoutChanged(int timeout);

public slots:
    void setHost(QString host);
    void setTimeout(int timeout);
    QByteArray trackItem(QString code);

private:
    QString m_host = QStringLiteral("www.postacg.me");
    int m_timeout = 60000;
};
