/*
 * Turns the signals of a digital input, and the additional ones of an output, into text lines in a
 * single list, so that a test can compare which signals came and in what order. All connections
 * are made in the constructor with the log as context object, so they end when either the log or
 * the line is destroyed.
 */
#pragma once

#include "io/digitaloutput.h"

#include <QStringList>

// Every signal of a digital line, in emission order, written as name(argument).
class DigitalLineLog : public QObject
{
public:
    explicit DigitalLineLog(DigitalInput *line)
    {
        // Captured by value below, since the slots run long after this local is gone.
        const auto flag = [](bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); };
        connect(line, &DigitalInput::requestUpdate, this, [this] { lines << "requestUpdate"; });
        connect(line, &DigitalInput::valueChanged, this,
                [this, flag](bool b) { lines << "valueChanged(" + flag(b) + ")"; });
        connect(line, &DigitalInput::charValueChanged, this,
                [this](char c) { lines << QStringLiteral("charValueChanged(%1)").arg(QLatin1Char(c)); });
        connect(line, &DigitalInput::onTrue, this, [this] { lines << "onTrue"; });
        connect(line, &DigitalInput::onFalse, this, [this] { lines << "onFalse"; });
        connect(line, &DigitalInput::onNull, this, [this] { lines << "onNull"; });
        connect(line, &DigitalInput::invertedChanged, this,
                [this, flag](bool b) { lines << "invertedChanged(" + flag(b) + ")"; });
        // A plain input gives a null cast and is logged without the two "wanted" signals.
        if (auto *output = qobject_cast<DigitalOutput *>(line)) {
            connect(output, &DigitalOutput::charWantedChanged, this,
                    [this](char c) { lines << QStringLiteral("charWantedChanged(%1)").arg(QLatin1Char(c)); });
            connect(output, &DigitalOutput::wantedChanged, this,
                    [this, flag](bool b) { lines << "wantedChanged(" + flag(b) + ")"; });
        }
    }
    // Grows with each signal; nothing in the class empties it.
    QStringList lines;
};
