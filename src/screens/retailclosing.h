#pragma once

#include <QMutex>
#include <QObject>
#include <QString>

#include <functional>

class Retail;
class RetailMessages;

// The sales screen's closing: F10 closes and prints the current document through the engine, refused while a
// receipt is still queued or a close still runs, and says why a document that is not ready does not close.
class RetailClosing : public QObject
{
    Q_OBJECT

public:
    // release lets go of the lists that show the sale's lines and payments before the engine replaces it.
    RetailClosing(Retail *screen, RetailMessages *messages, std::function<void()> release);

    void close();
    // F10 on a sale that is not ready to close: the button is off, its key still says why.
    void closeKey();
    // What keeps the document from closing, as the cashier reads it: the sections that are not ready and what to
    // do; the failed save when every section is ready.
    QString notReadyText();

private:
    Retail *m_screen;
    RetailMessages *m_messages;
    std::function<void()> m_release;
    // Only ever tried: a second close while one runs is refused, never queued.
    QMutex m_lock;
};
