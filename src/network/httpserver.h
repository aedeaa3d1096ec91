#pragma once

#include "io/ports/tcp/tcpserver.h"
#include "network/httprequestreader.h"

#include <QHash>

class QTcpSocket;

// TCP server that takes HTTP requests from its clients and passes the body of each up as one received block.
class HttpServer : public TcpServer
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit HttpServer(QObject *parent = nullptr);

public slots:
    void socketReadyRead() override;

private:
    // Each connection keeps its own request state, so clients sending at once stay apart.
    QHash<QTcpSocket *, HttpRequestReader> m_readers;
};
