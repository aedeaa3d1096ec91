/*
 * Turns a payload into a push request and loads it into a command, replacing the command's earlier
 * contents.
 */
#include "accesspush.h"

#include "access/accessclient.h"
#include "io/command.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QVariant>

void AccessPush::fill(Command *command, AccessClient *client, const QString &name, const QString &key,
                      const QJsonValue &payload)
{
    QJsonObject request = client->jsonObjectInit();
    command->clear();
    command->setName(name);
    // Converted to an integer first, because a double would print 1234567 as "1.23457e+06".
    command->requestHeader = QString::number(request.value(QStringLiteral("index")).toVariant().toLongLong()).toUtf8();
    request.insert(QStringLiteral("command"), QStringLiteral("push"));
    request.insert(key, payload);
    command->requestBody = QJsonDocument(request).toJson(QJsonDocument::Indented);
}
