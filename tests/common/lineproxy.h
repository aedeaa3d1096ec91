#pragma once

#include "commitdropproxy.h"
#include "database/baza.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>

// The thread's connection, sent through the proxy from its next opening on.
inline QSqlDatabase routeThreadConnection(const CommitDropProxy &proxy)
{
    QSqlDatabase db = Baza::instance()->threadConnection();
    CommitDropProxy::route(db, proxy.path());
    return db;
}

// What the server's client reports once the link is gone.
inline QSqlError serverGone()
{
    return QSqlError(QString(), QString(), QSqlError::ConnectionError, QStringLiteral("2006"));
}
