#pragma once

#include <QByteArray>
#include <QString>

// Names of settings and properties whose values are secrets (passwords, PINs, keys, tokens, logins that hold a
// password): a word of the name, in camel or snake case, is one of them.
bool isSecretName(const QString &name);
// What may be logged of a secret value: its length, never the text.
QString maskedSecret(const QString &value);

// HTTP header fields that carry credentials (Authorization, Cookie, Set-Cookie and the like, or a name with a
// secret word such as X-Api-Key), in any letter case.
bool isSecretHeader(const QByteArray &name);
// Text for a log line: the values of secret header lines ("Name: value"), form fields ("name=value", also in a
// query) and JSON members ("name": value) are replaced by their mask; everything else stays as it is.
QString maskedSecrets(const QString &text);
