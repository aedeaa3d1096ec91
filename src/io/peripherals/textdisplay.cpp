/*
 * Composes the text of a sign, sends it down as bytes and works out from the answers what the sign
 * shows. The setText() overloads with a number build one fixed-layout string and end in
 * setText(QString), which stores it and calls repaint(), and from there write() emits sent.
 * Without feedback textOn simply follows text; with feedback it comes from the lines that read()
 * collects. An optional timer repeats the text.
 */
#include "textdisplay.h"
#include "io/iolog.h"

#include <QDebug>
#include <QList>

TextDisplay::TextDisplay(QObject *parent)
    : Object(parent)
{
    // Fills the text with 8 blanks, then setStop() replaces them, so a new display starts as " *
    // STOP#F00#000".
    setCols(8);
    setStop();
}

void TextDisplay::setRows(int arg)
{
    if (arg == m_rows)
        return;
    m_rows = arg;
    emit rowsChanged(arg);
}

void TextDisplay::setCols(int arg)
{
    if (arg == m_cols)
        return;
    m_cols = arg;
    emit colsChanged(arg);
    setText(QString(qMax(arg, 0), QLatin1Char(' ')));
}

void TextDisplay::setText(QString arg)
{
    if (arg == m_text)
        return;
    m_text = arg;
    emit textChanged(arg);
    repaint();
    if (!m_feedback)
        setTextOn(arg);
}

void TextDisplay::setIntValue(int arg)
{
    setText(arg, QString(), QStringLiteral("#FFF"), QStringLiteral("#000"));
}

void TextDisplay::setInterval(int arg)
{
    if (arg == m_interval)
        return;
    // The old timer goes first, or both would keep repainting.
    if (m_timerId) {
        killTimer(m_timerId);
        m_timerId = 0;
    }
    if (arg < 1) {
        m_interval = arg;
        emit intervalChanged(arg);
        return;
    }
    m_timerId = startTimer(arg, Qt::CoarseTimer);
    if (!m_timerId) {
        qCCritical(lcIo) << objectName() << " ne moze se pokrenuti tajmer";
        return;
    }
    qCDebug(lcIo) << objectName() << " Postavlen interval" << arg;
    m_interval = arg;
    emit intervalChanged(arg);
}

void TextDisplay::repaint()
{
    write(m_text.toUtf8());
}

void TextDisplay::read(QByteArray data)
{
    emit received(data);
    if (m_answerOverflow) {
        // Skip the rest of an overlong line.
        const int end = data.indexOf('\n');
        // Without a line feed the whole chunk still belongs to the dropped line.
        if (end < 0)
            return;
        data.remove(0, end + 1);
        m_answerOverflow = false;
    }
    m_answer.append(data);
    if (!m_answer.contains('\n')) {
        if (m_answer.size() > maxAnswer) {
            qCWarning(lcIo) << objectName() << "odgovor duzi od" << maxAnswer << "bajtova odbacen";
            m_answer.clear();
            m_answerOverflow = true;
        }
        return;
    }
    QList<QByteArray> lines = m_answer.split('\n');
    // The piece after the last line feed is an unfinished line and waits for more data; it is
    // empty when the data ended with a line feed. From "AB\nCD\nE", "CD" is shown and "E" kept.
    m_answer = lines.takeLast();
    if (m_answer.size() > maxAnswer) {
        qCWarning(lcIo) << objectName() << "odgovor duzi od" << maxAnswer << "bajtova odbacen";
        m_answer.clear();
        m_answerOverflow = true;
    }
    // The last complete line the display answered; an overlong one is dropped as it would be bit by bit.
    const QByteArray *shown = nullptr;
    for (const QByteArray &line : qAsConst(lines)) {
        if (line.size() > maxAnswer)
            qCWarning(lcIo) << objectName() << "odgovor duzi od" << maxAnswer << "bajtova odbacen";
        else
            shown = &line;
    }
    if (!shown)
        return;
    const int end = shown->indexOf('\0');
    setTextOn(QString::fromUtf8(end < 0 ? *shown : shown->left(end)));
}

void TextDisplay::write(QByteArray data)
{
    emit sent(data);
}

void TextDisplay::setTextOn(QString textOn)
{
    if (textOn == m_textOn)
        return;
    m_textOn = textOn;
    emit textOnChanged(textOn);
}

void TextDisplay::setFeedback(bool feedback)
{
    if (feedback == m_feedback)
        return;
    m_feedback = feedback;
    emit feedbackChanged(feedback);
}

void TextDisplay::setConnected(bool connected)
{
    if (connected == m_connected)
        return;
    m_connected = connected;
    emit connectedChanged(connected);
}

void TextDisplay::setText(int number, QString text, QString fontColor, QString backColor)
{
    m_intValue = number;

    QString field;
    if (number < 0)
        field = QStringLiteral("*");
    else if (number > 0)
        field = QString::number(number);
    // Blanks are added right, left, right until three characters are reached: 7 becomes " 7 ", 42
    // becomes "42 " and 0 gives three blanks.
    for (int step = 0; field.size() < 3; ++step)
        field = step % 2 == 0 ? field + QLatin1Char(' ') : QLatin1Char(' ') + field;

    QString textField = text;
    // Here the left side comes first, so "GO" becomes " GO ".
    for (int step = 0; textField.size() < 4; ++step)
        textField = step % 2 == 0 ? QLatin1Char(' ') + textField : textField + QLatin1Char(' ');

    // STOP in the text wins over the number; 0 or a negative number without it emits neither
    // signal. The signals come out even if the resulting text is unchanged.
    if (text.contains(QLatin1String("STOP"), Qt::CaseInsensitive))
        emit stop();
    else if (number > 0)
        emit go();

    setText(field + textField + fontColor + backColor);
}

void TextDisplay::setText(int number, QString text, QString fontColor)
{
    setText(number, text, fontColor, QStringLiteral("#000"));
}

void TextDisplay::setText(int number, QString text)
{
    setText(number, text, QStringLiteral("#FFF"), QStringLiteral("#000"));
}

void TextDisplay::setStop()
{
    setText(-1, QStringLiteral("STOP"), QStringLiteral("#F00"), QStringLiteral("#000"));
}

void TextDisplay::timerEvent(QTimerEvent *event)
{
    Q_UNUSED(event)
    repaint();
}
