#include "recordjsontext.h"

#include "core/secret.h"

#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QStringView>
#include <QVector>

#include <algorithm>
#include <cmath>

bool RecordJsonText::isSecretColumn(const QString &name)
{
    thread_local QHash<QString, bool> known;
    const auto found = known.constFind(name);
    if (found != known.constEnd())
        return found.value();
    // Names come from tables and from servers' JSON: the memory stays bounded.
    if (known.size() > 4096)
        known.clear();
    const bool secret = isSecretName(name);
    known.insert(name, secret);
    return secret;
}

namespace {

bool needsEscape(QChar c)
{
    return c.unicode() < 0x20 || c == QLatin1Char('"') || c == QLatin1Char('\\');
}

void appendJsonText(QString &out, const QString &text)
{
    out += QLatin1Char('"');
    // Most texts have nothing to escape: the part before the first such character goes in one piece.
    const QChar *begin = text.constData();
    const QChar *end = begin + text.size();
    const QChar *plain = std::find_if(begin, end, needsEscape);
    out.append(begin, int(plain - begin));
    for (const QChar c : QStringView(plain, end)) {
        switch (c.unicode()) {
        case '"':
            out += QLatin1String("\\\"");
            break;
        case '\\':
            out += QLatin1String("\\\\");
            break;
        case '\b':
            out += QLatin1String("\\b");
            break;
        case '\f':
            out += QLatin1String("\\f");
            break;
        case '\n':
            out += QLatin1String("\\n");
            break;
        case '\r':
            out += QLatin1String("\\r");
            break;
        case '\t':
            out += QLatin1String("\\t");
            break;
        default:
            if (c.unicode() < 0x20)
                out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    out += QLatin1Char('"');
}

// The keys of a map as JSON text with their colons, and whether each names a secret.
struct KeyTexts
{
    QVector<QString> keys;
    QVector<QString> texts;
    QVector<bool> secret;
};

// The texts of the map's keys; a few key lists are kept per thread, as records of a table log the same keys.
const KeyTexts &keyTexts(const FieldMap &values)
{
    thread_local QVector<KeyTexts> known;
    const QVector<QString> &keys = values.keyList();
    for (const KeyTexts &names : qAsConst(known)) {
        if (names.keys.isSharedWith(keys) || names.keys == keys)
            return names;
    }
    KeyTexts made;
    made.keys = keys;
    for (const QString &key : keys) {
        QString text;
        appendJsonText(text, key);
        text += QLatin1Char(':');
        made.texts.append(text);
        made.secret.append(RecordJsonText::isSecretColumn(key));
    }
    if (known.size() >= 8)
        known.removeFirst();
    known.append(made);
    return known.last();
}

// Integers up to 2^53 are exact in a double.
constexpr quint64 kExactInteger = quint64(1) << 53;

// The decimal digits of an integer, without a text of their own.
void appendInteger(QString &out, qint64 number)
{
    char digits[24];
    char *const end = digits + sizeof(digits);
    char *at = end;
    quint64 rest = number < 0 ? 0 - quint64(number) : quint64(number);
    do {
        *--at = char('0' + rest % 10);
        rest /= 10;
    } while (rest != 0);
    if (number < 0)
        *--at = '-';
    out += QLatin1String(at, int(end - at));
}

// One value as RecordJsonText::jsonValue gives it, written as compact JSON.
void appendJsonValue(QString &out, const QVariant &value)
{
    if (value.isNull()) {
        out += QLatin1String("null");
        return;
    }
    switch (value.userType()) {
    case QMetaType::QString:
        appendJsonText(out, value.toString());
        return;
    case QMetaType::QByteArray:
        appendJsonText(out, QString::fromUtf8(value.toByteArray()));
        return;
    case QMetaType::QDateTime:
        appendJsonText(out, value.toDateTime().toString(Qt::ISODate));
        return;
    case QMetaType::Bool:
        out += value.toBool() ? QLatin1String("true") : QLatin1String("false");
        return;
    case QMetaType::Int:
    case QMetaType::UInt:
        appendInteger(out, value.toLongLong());
        return;
    // JSON numbers are doubles: larger integers are rounded by the writer below.
    case QMetaType::LongLong: {
        const qlonglong number = value.toLongLong();
        if (number >= -qlonglong(kExactInteger) && number <= qlonglong(kExactInteger)) {
            appendInteger(out, number);
            return;
        }
        break;
    }
    case QMetaType::ULongLong:
        if (value.toULongLong() <= kExactInteger) {
            out += QString::number(value.toULongLong());
            return;
        }
        break;
    case QMetaType::Double: {
        // In this range the JSON writer gives the shortest digits without an exponent, as here.
        const double number = std::fabs(value.toDouble());
        // A whole number is written as the integer it is: the same digits, without the shortest-form search.
        if ((number >= 1 && number < 1e15 && std::trunc(number) == number)
            || (number == 0 && !std::signbit(value.toDouble()))) {
            appendInteger(out, qint64(value.toDouble()));
            return;
        }
        if (number == 0 || (number >= 1e-4 && number < 1e15)) {
            out += QString::number(value.toDouble(), 'f', QLocale::FloatingPointShortest);
            return;
        }
        break;
    }
    default:
        break;
    }
    const QByteArray array
        = QJsonDocument(QJsonArray { RecordJsonText::jsonValue(value) }).toJson(QJsonDocument::Compact);
    out += QString::fromUtf8(array.mid(1, array.size() - 2));
}

} // namespace

QJsonValue RecordJsonText::jsonValue(const QVariant &value)
{
    // A NULL column is JSON null whatever type the driver gave it.
    if (value.isNull())
        return QJsonValue(QJsonValue::Null);
    if (value.userType() == QMetaType::QDateTime)
        return QJsonValue(value.toDateTime().toString(Qt::ISODate));
    // Qt would make an empty text null.
    if (value.userType() == QMetaType::QByteArray)
        return QJsonValue(QString::fromUtf8(value.toByteArray()));
    return QJsonValue::fromVariant(value);
}

QString RecordJsonText::masked(const FieldMap &values, const FieldMap *changes)
{
    QString out;
    out.reserve(32 * values.size() + 2);
    out += QLatin1Char('{');
    const KeyTexts &names = keyTexts(values);
    // Both in key order: one walk finds each key's change.
    int change = 0;
    const int changesEnd = changes ? changes->size() : 0;
    for (int at = 0; at < values.size(); ++at) {
        if (at != 0)
            out += QLatin1Char(',');
        out += names.texts.at(at);
        while (change != changesEnd && changes->keyAt(change) < values.keyAt(at))
            ++change;
        const bool changed = change != changesEnd && changes->keyAt(change) == values.keyAt(at);
        const QVariant &value = changed ? changes->valueAt(change) : values.valueAt(at);
        if (!value.isNull() && names.secret.at(at))
            appendJsonText(out, maskedSecret(jsonValue(value).toVariant().toString()));
        else
            appendJsonValue(out, value);
    }
    out += QLatin1Char('}');
    return out;
}
