/*
 * Declares a display that holds a wanted text beside the text the sign is taken to show, and ties
 * both to a byte stream. Signals of changed values come only when a value really differs; bytes
 * leave by sent() and enter by read(). Subclasses can reuse the text and answer handling and add
 * their own transport.
 */
#pragma once

#include "core/object.h"
#include "io/iodevice.h"

#include <QByteArray>
#include <QString>

// A text sign driven as a byte-stream end device: its text goes down as UTF-8, its answers tell what it shows.
class TextDisplay : public Object, public IODevice
{
    Q_OBJECT
    Q_INTERFACES(IODevice)
    Q_PROPERTY(int rows READ rows WRITE setRows NOTIFY rowsChanged)
    Q_PROPERTY(int cols READ cols WRITE setCols NOTIFY colsChanged)
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(QString textOn READ textOn WRITE setTextOn NOTIFY textOnChanged)
    Q_PROPERTY(bool feedback READ feedback WRITE setFeedback NOTIFY feedbackChanged)
    Q_PROPERTY(int intValue READ intValue WRITE setIntValue)
    Q_PROPERTY(int interval READ interval WRITE setInterval NOTIFY intervalChanged)
    Q_PROPERTY(bool connected READ connected WRITE setConnected NOTIFY connectedChanged)

public:
    Q_INVOKABLE explicit TextDisplay(QObject *parent = nullptr);

    // Longest answer line kept; a longer one is dropped up to its line feed.
    static constexpr int maxAnswer = 4096;

    int rows() const { return m_rows; }
    int cols() const { return m_cols; }
    QString text() const { return m_text; }
    QString textOn() const { return m_textOn; }
    bool feedback() const { return m_feedback; }
    int intValue() const { return m_intValue; }
    int interval() const { return m_interval; }
    bool connected() const { return m_connected; }

signals:
    void rowsChanged(int arg);
    void colsChanged(int arg);
    void textChanged(QString arg);
    void received(QByteArray data) override;
    void sent(QByteArray data) override;
    void intervalChanged(int arg);
    void textOnChanged(QString textOn);
    void feedbackChanged(bool feedback);
    void connectedChanged(bool connected);
    // Emitted by the four-argument setText() when the text contains STOP in any letter case.
    void stop();
    // Emitted for a number above 0 when the text has no STOP.
    void go();

public slots:
    void setRows(int arg);
    void setCols(int arg);
    void setText(QString arg);
    void setIntValue(int arg);
    void setInterval(int arg);
    void repaint();
    void read(QByteArray data) override;
    void write(QByteArray data) override;
    void setTextOn(QString textOn);
    void setFeedback(bool feedback);
    void setConnected(bool connected);
    // The sign layout: number field, text field, font colour and background colour.
    void setText(int number, QString text, QString fontColor, QString backColor);
    void setText(int number, QString text, QString fontColor);
    void setText(int number, QString text);
    void setStop();

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    int m_rows = 1;
    // Starting at 0 makes setCols(8) in the constructor count as a change, which fills the text.
    int m_cols = 0;
    QString m_text;
    int m_interval = 0;
    // Set by the setText() overloads that take a number; plain setText(QString) leaves it alone.
    int m_intValue = -1;
    // 0 while no timer runs, as startTimer() returns 0 only on failure.
    int m_timerId = 0;
    QString m_textOn;
    bool m_feedback = false;
    // Only stored and announced here; write() does not look at it.
    bool m_connected = true;
    // Unfinished answer line, kept from one read() to the next.
    QByteArray m_answer;
    bool m_answerOverflow = false;
};
