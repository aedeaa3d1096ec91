#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QString>

// Names of settings and properties whose values are secrets (passwords, PINs, keys, tokens, logins that hold a
// password): a word of the name, in camel or snake case, is one of them.
bool isSecretName(const QString &name);
// What may be logged of a secret value: its length, never the text.
QString maskedSecret(const QString &value);

// HTTP header fields that carry credentials (Authorization, Cookie, Set-Cookie and the like, or a name with a
// secret word such as X-Api-Key), in any letter case.
bool isSecretHeader(const QByteArray &name);
// Text for a log line: the values of secret header lines ("Name: value", folded lines included), form fields
// ("name=value", also in a query), JSON members ("name": value, whatever the value) and the password of a URL
// (scheme://user:password@host) are replaced by their mask; everything else stays as it is.
QString maskedSecrets(const QString &text);
// A parsed JSON value with every member of a secret name replaced by the mask of its value (as compact text
// when it is no string), at any depth, and the passwords of URLs in strings masked.
QJsonValue maskedJson(const QJsonValue &value);
// What may be logged of a body that came over the wire: a JSON document masked by field (as compact text),
// anything else only as its length, since its secrets cannot be told apart.
QString maskedBody(const QByteArray &body);
