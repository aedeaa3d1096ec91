#pragma once

#include "io/iolog.h"

#include <QHostAddress>

// Starts a TCP or WebSocket server listening on every local IPv4 and IPv6 address at the port (0: one the
// system picks). A server that already listens elsewhere is closed first. True only when a new listen
// succeeded: a server already on that port, or a port out of range, changes nothing and gives false.
template<class Server> bool listenOnPort(Server &server, int port)
{
    if (port < 0 || port > 0xFFFF) {
        qCCritical(lcIo) << server.objectName() << "port" << port << "is not a port number (0 to 65535)";
        return false;
    }
    if (server.isListening()) {
        if (port != 0 && server.serverPort() == port)
            return false;
        server.close();
    }
    return server.listen(QHostAddress::Any, quint16(port));
}
