#pragma once

#include "core/logthrottle.h"
#include "users/korisnik.h"

#include <QByteArray>
#include <QObject>
#include <QString>

// The application's own object at "/": runs the start-up sequence and offers the configuration
// a few process-wide slots.
class MainApp : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString clipboardText READ getClipboardText WRITE setClipboardText NOTIFY clipboardTextChanged)

public:
    Q_INVOKABLE MainApp();

    QString getClipboardText() const;

    static QString buildStamp();

    // The current user; the main window reads and writes it, the application never does.
    Korisnik korisnik;

signals:
    void applicationStarted();
    void shiftChanged();
    void objectsLoaded();
    void connectionsEstablished();
    void clipboardTextChanged(QString text);

public slots:
    void setClipboardText(QString text);
    void callMethod(QString object, QString method);
    void makeConnection(QString sender, QString signal, QString receiver, QString slot);
    void registerObjects();
    void serverCommand(QByteArray command);
    void init();

private:
    void fail(const QString &message);

    // Anyone on the machine can send the guard anything: a command it does not know is logged cut, and only the
    // first of an interval, the rest counted.
    LogThrottle m_commandLog { LogThrottle::DefaultInterval, 1 };
};
