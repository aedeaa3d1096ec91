#pragma once

#include <QString>

// Names of settings and properties whose values are secrets (passwords, PINs, keys, tokens, logins that hold a
// password): a word of the name, in camel or snake case, is one of them.
bool isSecretName(const QString &name);
// What may be logged of a secret value: its length, never the text.
QString maskedSecret(const QString &value);
