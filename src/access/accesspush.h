#pragma once

#include <QJsonValue>
#include <QString>

class AccessClient;
class Command;

// The push requests the access forms send through the client's command device.
namespace AccessPush {

// Fills the command afresh with a "push" request of the client, the payload under the key: the request's index
// goes in the command's header, the indented request in its body, and the name names the command in the log.
void fill(Command *command, AccessClient *client, const QString &name, const QString &key, const QJsonValue &payload);

} // namespace AccessPush
