#pragma once

#include "core/object.h"

#include <QByteArray>
#include <QString>

// Turns the bytes of a keypad or bar-code scanner into lines, each announced as a number and as text.
class KeyPad : public Object
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit KeyPad(QObject *parent = nullptr);

    // Longest line kept; a longer one is dropped up to its terminator.
    static constexpr int maxLine = 4096;

    // The line read as a whole decimal number: 0 when it is not one or does not fit in 64 bits,
    // otherwise its low 32 bits.
    static int lineNumber(const QByteArray &line);

signals:
    void inputInt(int value);
    void inputString(QString text);
    void sent(QByteArray data);

public slots:
    void read(QByteArray data);

private:
    QByteArray m_line;
    bool m_overflow = false;
};
