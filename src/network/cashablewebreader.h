#pragma once

#include "network/webreader.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

// HTTP client that keeps fetched pages compressed in table "cache": a page is downloaded once and read from
// the table afterwards; pages can be marked and fetched later in one run, shared between instances by a mask.
class CashableWebReader : public WebReader
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit CashableWebReader(QObject *parent = nullptr);

    // The statement listing the marked pages this instance downloads, for the application's "mask" property
    // (binary digits); empty when the mask has more digits than an id can hold.
    static QString markedStatement(const QVariant &mask);
    // A body as it is kept in the table, and back; a value that does not unpack gives an empty body.
    static QByteArray pack(const QByteArray &body);
    static QByteArray unpack(const QByteArray &stored);

public slots:
    QByteArray getCashed(QString url, bool recrawl);
    QByteArray getCashed(QString url);
    void store(QByteArray data, QString url);
    void mark(QString url);
    void previewPage(QString url);
    void cacheMarked();

private:
    // The id of the first row of the URL, 0 when there is none.
    int rowOf(const QString &url);
};
