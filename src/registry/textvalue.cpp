/*
 * Turns texts into typed values and undoes percent-encoding. converted() picks the parser by type
 * id and lets its success flag decide between the value and an invalid QVariant; the methods keep
 * no state.
 */
#include "textvalue.h"

#include <QByteArray>
#include <QMetaType>

QVariant TextValue::converted(const QString &text, int typeId)
{
    bool ok = true;
    QVariant value;
    switch (typeId) {
    case QMetaType::Int:
        value = text.toInt(&ok);
        break;
    case QMetaType::UInt:
        value = text.toUInt(&ok);
        break;
    case QMetaType::Short:
        // fromValue() keeps the variant a short; a plain assignment would promote it to int.
        // "70000" does not fit and gives an invalid value.
        value = QVariant::fromValue(text.toShort(&ok));
        break;
    case QMetaType::UShort:
        value = QVariant::fromValue(text.toUShort(&ok));
        break;
    case QMetaType::Long:
        value = QVariant::fromValue(text.toLong(&ok));
        break;
    case QMetaType::ULong:
        value = QVariant::fromValue(text.toULong(&ok));
        break;
    case QMetaType::LongLong:
        value = text.toLongLong(&ok);
        break;
    case QMetaType::ULongLong:
        value = text.toULongLong(&ok);
        break;
    case QMetaType::Double:
        value = text.toDouble(&ok);
        break;
    case QMetaType::Float:
        value = QVariant::fromValue(text.toFloat(&ok));
        break;
    case QMetaType::QVariant:
        value = text;
        break;
    default:
        value = text;
        // A failed conversion is not handed out as it stands: the return below replaces it with an
        // invalid variant.
        ok = value.convert(typeId);
    }
    return ok ? value : QVariant();
}

bool TextValue::isNumberType(int typeId)
{
    switch (typeId) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

QString TextValue::percentDecoded(const QString &text)
{
    if (!text.contains(QLatin1Char('%')))
        return text;
    // Going through UTF-8 bytes keeps letters outside ASCII whole: "a%3Bb%3D1" becomes "a;b=1".
    return QString::fromUtf8(QByteArray::fromPercentEncoding(text.toUtf8()));
}
