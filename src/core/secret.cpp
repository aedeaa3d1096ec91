#include "secret.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QUrl>

namespace {

const QSet<QString> &secretWords()
{
    static const QSet<QString> words
        = { QStringLiteral("password"), QStringLiteral("passwd"), QStringLiteral("pass"),  QStringLiteral("pwd"),
            QStringLiteral("lozinka"),  QStringLiteral("secret"), QStringLiteral("token"), QStringLiteral("pin"),
            QStringLiteral("key"),      QStringLiteral("apikey"), QStringLiteral("login") };
    return words;
}

bool mayHoldSecretWord(const QString &lower)
{
    for (const QString &word : secretWords()) {
        if (lower.contains(word))
            return true;
    }
    return false;
}

// Replaces capture group `group` of every match whose name (group 1) passes `secret`.
template<class Secret>
QString maskMatches(const QString &text, const QRegularExpression &pattern, int group, Secret secret)
{
    QString out;
    int done = 0;
    auto it = pattern.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        if (!secret(match.captured(1)))
            continue;
        out += text.midRef(done, match.capturedStart(group) - done);
        out += maskedSecret(match.captured(group));
        done = match.capturedEnd(group);
    }
    if (done == 0)
        return text;
    out += text.midRef(done);
    return out;
}

} // namespace

bool isSecretName(const QString &name)
{
    // Words of the name: "dbPassword" and "db_password" both give "db" and "password".
    // Most names hold none of the words at all: no need to split them.
    if (!mayHoldSecretWord(name.toLower()))
        return false;
    static const QRegularExpression wordPattern(QStringLiteral("[A-Z]?[a-z]+|[A-Z]+(?![a-z])"));
    auto it = wordPattern.globalMatch(name);
    while (it.hasNext()) {
        if (secretWords().contains(it.next().captured().toLower()))
            return true;
    }
    return false;
}

QString maskedSecret(const QString &value)
{
    return QStringLiteral("<%1 znakova>").arg(value.size());
}

bool isSecretHeader(const QByteArray &name)
{
    static const QSet<QByteArray> credentials
        = { QByteArrayLiteral("authorization"), QByteArrayLiteral("proxy-authorization"),
            QByteArrayLiteral("cookie"),        QByteArrayLiteral("set-cookie"),
            QByteArrayLiteral("cookie2"),       QByteArrayLiteral("set-cookie2") };
    const QByteArray trimmed = name.trimmed();
    return credentials.contains(trimmed.toLower()) || isSecretName(QString::fromLatin1(trimmed));
}

namespace {

bool isFoldStart(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

// Header lines ("Name: value"): a line ends at a line feed only, so a bare carriage return inside a value stays
// part of it; a folded line (one starting with a blank) continues the value of the header before it.
QString maskedHeaderLines(const QString &text)
{
    static const QRegularExpression headerLine(QStringLiteral("^[ \\t]*([!#$%&'*+.^_`|~0-9A-Za-z-]+)[ \\t]*:[ \\t]*"));
    QString out;
    out.reserve(text.size());
    bool inSecret = false;
    bool changed = false;
    int start = 0;
    while (start <= text.size()) {
        int end = text.indexOf(QLatin1Char('\n'), start);
        const bool lastLine = end < 0;
        if (lastLine)
            end = text.size();
        // The line without its ending: the line feed and one carriage return just before it.
        int contentEnd = end;
        if (!lastLine && contentEnd > start && text.at(contentEnd - 1) == QLatin1Char('\r'))
            --contentEnd;
        const QStringRef line = text.midRef(start, contentEnd - start);
        int valueStart = -1;
        if (inSecret && !line.isEmpty() && isFoldStart(line.at(0))) {
            valueStart = 0;
            while (valueStart < line.size() && isFoldStart(line.at(valueStart)))
                ++valueStart;
        } else {
            inSecret = false;
            const QRegularExpressionMatch match = headerLine.match(line);
            if (match.hasMatch() && isSecretHeader(match.captured(1).toLatin1())) {
                inSecret = true;
                valueStart = match.capturedLength();
            }
        }
        if (valueStart >= 0) {
            out += line.left(valueStart);
            out += maskedSecret(line.mid(valueStart).toString());
            out += text.midRef(start + line.size(), end - start - line.size());
            changed = true;
        } else {
            out += text.midRef(start, end - start);
        }
        if (lastLine)
            break;
        out += QLatin1Char('\n');
        start = end + 1;
    }
    return changed ? out : text;
}

// The password of a URL's user information (scheme://user:password@host), or all of it when it holds no colon
// (a token used as the user name).
QString maskedUrlCredentials(const QString &text)
{
    // Searched from each "://" on rather than by a pattern for the scheme, which would take time in the square
    // of a long run of letters.
    static const QString authorityEnd = QStringLiteral("/?#\"'<>");
    QString out;
    int done = 0;
    for (int at = text.indexOf(QLatin1String("://")); at >= 0; at = text.indexOf(QLatin1String("://"), at + 3)) {
        const int start = at + 3;
        int end = start;
        while (end < text.size() && !text.at(end).isSpace() && !authorityEnd.contains(text.at(end)))
            ++end;
        int userEnd = -1;
        for (int k = start; k < end; ++k) {
            if (text.at(k) == QLatin1Char('@'))
                userEnd = k;
        }
        if (userEnd < 0)
            continue;
        const int colon = text.indexOf(QLatin1Char(':'), start);
        const int secretStart = colon >= 0 && colon < userEnd ? colon + 1 : start;
        out += text.midRef(done, secretStart - done);
        out += maskedSecret(text.mid(secretStart, userEnd - secretStart));
        done = userEnd;
        at = end - 3;
    }
    if (done == 0)
        return text;
    out += text.midRef(done);
    return out;
}

// End of the JSON string whose opening quote is at `from`: the index after its closing quote, or -1 when it does
// not close on its line (a stray quote, not JSON).
int jsonStringEnd(const QString &text, int from)
{
    for (int i = from + 1; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\\') && i + 1 < text.size() && text.at(i + 1) != QLatin1Char('\n'))
            ++i;
        else if (c == QLatin1Char('"'))
            return i + 1;
        else if (c == QLatin1Char('\n'))
            return -1;
    }
    return -1;
}

// End of the JSON value that starts at `from`: a string, an array or object up to its matching bracket (the
// rest of the text when it does not close), or anything else up to the next separator.
int jsonValueEnd(const QString &text, int from)
{
    if (from >= text.size())
        return from;
    const QChar first = text.at(from);
    if (first == QLatin1Char('"')) {
        const int end = jsonStringEnd(text, from);
        return end < 0 ? text.size() : end;
    }
    if (first == QLatin1Char('[') || first == QLatin1Char('{')) {
        int depth = 0;
        for (int i = from; i < text.size(); ++i) {
            const QChar c = text.at(i);
            if (c == QLatin1Char('"')) {
                const int end = jsonStringEnd(text, i);
                if (end < 0)
                    return text.size();
                i = end - 1;
            } else if (c == QLatin1Char('[') || c == QLatin1Char('{')) {
                ++depth;
            } else if (c == QLatin1Char(']') || c == QLatin1Char('}')) {
                if (--depth == 0)
                    return i + 1;
            }
        }
        return text.size();
    }
    int i = from;
    while (i < text.size() && !QStringLiteral(",}]\r\n").contains(text.at(i)))
        ++i;
    while (i > from && text.at(i - 1).isSpace())
        --i;
    return i;
}

// JSON members ("name": value) with a secret name, whatever their value: a string keeps its quotes around the
// mask, any other value (a number, an array, an object, something that is no JSON) becomes the mask.
QString maskedJsonMembers(const QString &text)
{
    QString out;
    int done = 0;
    int i = text.indexOf(QLatin1Char('"'));
    while (i >= 0) {
        const int keyEnd = jsonStringEnd(text, i);
        if (keyEnd < 0) {
            // No string closes on this line: its other quotes are escaped ones, so the search goes on at the
            // next line, which keeps a line full of quotes from being scanned once per quote.
            const int lineEnd = text.indexOf(QLatin1Char('\n'), i);
            i = lineEnd < 0 ? -1 : text.indexOf(QLatin1Char('"'), lineEnd);
            continue;
        }
        int colon = keyEnd;
        while (colon < text.size() && text.at(colon).isSpace())
            ++colon;
        if (colon >= text.size() || text.at(colon) != QLatin1Char(':')) {
            i = text.indexOf(QLatin1Char('"'), keyEnd);
            continue;
        }
        int valueStart = colon + 1;
        while (valueStart < text.size() && text.at(valueStart).isSpace())
            ++valueStart;
        if (isSecretName(text.mid(i + 1, keyEnd - i - 2))) {
            const int valueEnd = jsonValueEnd(text, valueStart);
            const bool quoted = valueEnd - valueStart >= 2 && text.at(valueStart) == QLatin1Char('"')
                && text.at(valueEnd - 1) == QLatin1Char('"');
            const int secretStart = quoted ? valueStart + 1 : valueStart;
            const int secretEnd = quoted ? valueEnd - 1 : valueEnd;
            out += text.midRef(done, secretStart - done);
            out += maskedSecret(text.mid(secretStart, secretEnd - secretStart));
            done = secretEnd;
            i = text.indexOf(QLatin1Char('"'), valueEnd);
        } else {
            // The value of a plain member may hold members of its own: look inside it.
            i = text.indexOf(QLatin1Char('"'), valueStart);
        }
    }
    if (done == 0)
        return text;
    out += text.midRef(done);
    return out;
}

QString compactJson(const QJsonValue &value)
{
    if (value.isString())
        return value.toString();
    if (value.isArray())
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    if (value.isObject())
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    // A number or literal: its text as a member of a one-element array gives it.
    const QByteArray array = QJsonDocument(QJsonArray { value }).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

} // namespace

QString maskedSecrets(const QString &text)
{
    QString masked = maskedUrlCredentials(text);
    const QString lower = masked.toLower();
    if (!mayHoldSecretWord(lower) && !lower.contains(QLatin1String("auth")) && !lower.contains(QLatin1String("cookie")))
        return masked;
    // A form field or query item: name=value up to the next separator.
    static const QRegularExpression formField(QStringLiteral("(?:^|(?<=[?&;\\s]))([^=&?;\\s\"]+)=([^&;\\s]*)"));

    masked = maskedHeaderLines(masked);
    masked = maskMatches(masked, formField, 2, [](const QString &name) {
        return isSecretName(QUrl::fromPercentEncoding(name.toLatin1()).replace(QLatin1Char('+'), QLatin1Char(' ')));
    });
    return maskedJsonMembers(masked);
}

QJsonValue maskedJson(const QJsonValue &value)
{
    if (value.isString())
        return maskedUrlCredentials(value.toString());
    if (value.isArray()) {
        QJsonArray array;
        for (const QJsonValue &item : value.toArray())
            array.append(maskedJson(item));
        return array;
    }
    if (!value.isObject())
        return value;
    QJsonObject object = value.toObject();
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (isSecretName(it.key()))
            it.value() = maskedSecret(compactJson(it.value()));
        else
            it.value() = maskedJson(it.value());
    }
    return object;
}

QString maskedBody(const QByteArray &body)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error == QJsonParseError::NoError && !document.isNull()) {
        const QJsonValue masked
            = maskedJson(document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object()));
        return compactJson(masked);
    }
    return maskedSecret(QString::fromUtf8(body));
}
