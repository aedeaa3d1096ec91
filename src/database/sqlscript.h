#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// The text side of running a script: its placeholders and the statements its delimiters cut it into.
class SqlScript
{
public:
    struct Placeholder
    {
        QString key; // the text between the braces
        QString label;
        QString value; // the default after "~"
        bool secret = false; // the label began with "*"
    };

    // Each distinct placeholder once, in the order of first appearance.
    static QList<Placeholder> placeholders(const QString &text);
    // Replaces every "{{key}}" by the value.
    static QString substitute(const QString &text, const QString &key, const QString &value);
    // Replaces a secret's "{{key}}": where the script puts it between single quotes, the quoted text becomes
    // secretLiteral(value), which no quote, backslash or delimiter in the secret can end early on either dialect;
    // anywhere else as substitute() does.
    static QString substituteSecret(const QString &text, const QString &key, const QString &value);
    // The hexadecimal literal of a value's UTF-8 bytes (X'...'), a string on MySQL and a blob on SQLite.
    static QString secretLiteral(const QString &value);
    // The pieces between delimiters; "DELIMITER" lines switch the delimiter for the rest of the text.
    static QStringList statements(const QString &text, const QString &delimiter = QStringLiteral(";"));
    // True when a delimiter cut a quoted string: an odd count of double or of single quotes.
    static bool cutInQuotes(const QByteArray &statement);
    // The text with every secret replaced by its mask.
    static QString masked(QString text, const QStringList &secrets);
};
