#pragma once

#include <QObject>
#include <QString>

// The bus-ticket service's database: one class-wide PostgreSQL connection, opened and used on a thread of its
// own while any connector is alive, and the stored function that voids a ticket for a location.
class TarvoDatabase : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString host READ host WRITE setHost NOTIFY hostChanged)
    Q_PROPERTY(QString username READ username WRITE setUsername NOTIFY usernameChanged)
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY passwordChanged)
    Q_PROPERTY(QString database READ database WRITE setDatabase NOTIFY databaseChanged)
    Q_PROPERTY(QString connection READ connection WRITE setConnection NOTIFY connectionChanged)

public:
    // Host, user, password and database come from the settings file's group "TarvoDatabase".
    explicit TarvoDatabase(QObject *parent = nullptr);
    // The last connector to go ends the class-wide connection and its thread, within a bound.
    ~TarvoDatabase() override;

    static const char *const statement;

    QString host() const { return m_host; }
    QString username() const { return m_username; }
    QString password() const { return m_password; }
    QString database() const { return m_database; }
    QString connection() const { return m_connection; }

signals:
    void accessGranted(QString ticket);
    void accessDenied(QString ticket);
    void hostChanged(QString host);
    void usernameChanged(QString username);
    void passwordChanged(QString password);
    void databaseChanged(QString database);
    void connectionChanged(QString connection);

public slots:
    void open();
    void voidCard(QString ticket, int location);
    void checkConnection();
    void setHost(QString host);
    void setUsername(QString username);
    void setPassword(QString password);
    void setDatabase(QString database);
    void setConnection(QString connection);

private:
    // Runs the call on the connection's thread and returns when it is done; it gets the connection's name,
    // empty until the first open.
    template<typename F> void onConnectionThread(F f);
    void openHere(QString &name);
    void voidHere(QString &name, const QString &ticket, int location);

    QString m_host;
    QString m_username;
    QString m_password;
    QString m_database;
    QString m_connection = QStringLiteral("tarvo");
};
