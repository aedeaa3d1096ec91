#pragma once

#include <QMetaType>
#include <QString>
#include <QVariant>

// One denomination of a note or coin in a currency, in the text form "0.2 EUR"; its value in cents names it.
class Banknote
{
public:
    Banknote() = default;
    // Parses "value currency" (or "valueCUR"); a text that does not parse is logged and leaves an invalid banknote.
    explicit Banknote(const QString &text);
    explicit Banknote(const QVariant &text);
    explicit Banknote(const char *text)
        : Banknote(QString::fromUtf8(text))
    {
    }

    int intValue() const;
    QString banknote() const;
    operator QString() const { return banknote(); }
    operator QVariant() const { return QVariant(banknote()); }

    // Both texts as written: 0.5 EUR and 0.50 EUR differ.
    bool operator==(const Banknote &other) const { return value == other.value && currency == other.currency; }
    bool operator!=(const Banknote &other) const { return !(*this == other); }
    // By value in cents alone.
    bool operator<(const Banknote &other) const { return intValue() < other.intValue(); }

    QString currency = QStringLiteral("EUR");
    QString value = QStringLiteral("0");
};

Q_DECLARE_METATYPE(Banknote)
