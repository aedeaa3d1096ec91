#pragma once

#include "fiscal/ticketprinter.h"
#include "io/commandprocessor.h"

#include <QByteArray>
#include <QJsonObject>
#include <QMap>
#include <QPointer>
#include <QString>

class Document;
class ItemModel;
class PresenceModel;
class QTimer;
class Subject;
class SubjectGraphModel;
class SubjectModel;
class WebSocket;

// One desk's or gate's link to the access-control centre: replicas of the site's subjects, open presence
// documents, items and routes, kept by clone and notifications; the forms' requests go out one at a time.
class AccessClient : public CommandProcessor
{
    Q_OBJECT
    Q_PROPERTY(int port READ port WRITE setPort NOTIFY portChanged)
    Q_PROPERTY(QString host READ host WRITE setHost NOTIFY hostChanged)
    Q_PROPERTY(bool isConnected READ isConnected WRITE setIsConnected NOTIFY isConnectedChanged)
    Q_PROPERTY(bool isCloned READ isCloned WRITE setIsCloned NOTIFY isClonedChanged)
    Q_PROPERTY(int user READ user WRITE setUser NOTIFY userChanged)
    Q_PROPERTY(QString printer READ printer WRITE setPrinter NOTIFY printerChanged)

public:
    Q_INVOKABLE explicit AccessClient(QObject *parent = nullptr);
    ~AccessClient() override;

    // A request in flight this long without its reply is given up.
    static constexpr qint64 replyTimeoutMs = 10000;

    int port() const { return m_port; }
    QString host() const { return m_host; }
    bool isConnected() const { return m_isConnected; }
    bool isCloned() const { return m_isCloned; }
    int user() const { return m_user; }
    QString printer() const { return m_printer; }

    SubjectModel *subjects() const { return m_subjects; }
    SubjectGraphModel *route() const { return m_route; }
    SubjectGraphModel *graph() const { return m_graph; }
    PresenceModel *presences() const { return m_presences; }
    ItemModel *items() const { return m_items; }
    WebSocket *socket() const { return m_socket; }
    TicketPrinter *ticketPrinter() const { return m_ticketPrinter; }
    // Every parent and child of the route rows, ascending by id; null for a subject the replica lacks.
    QMap<int, Subject *> locations() const { return m_locations; }
    QJsonObject status() const { return m_status; }
    // The id every envelope of this client carries as "client"; replies to other clients carry theirs.
    QString clientId() const { return m_clientId; }

    // The presence document whose ticket is printed when it first reaches the replica; 0 for none.
    int documentToPrint() const { return m_documentToPrint; }
    void setDocumentToPrint(int id) { m_documentToPrint = id; }

signals:
    void sent(QByteArray data);
    void received(QByteArray data);
    void portChanged(int port);
    void hostChanged(QString host);
    void isConnectedChanged(bool isConnected);
    void isClonedChanged(bool isCloned);
    void userChanged(int user);
    void displayUpdated(QJsonObject display);
    void printerChanged(QString printer);
    void subjectArrived();

public slots:
    void clone();
    void write(QByteArray data);
    void read(QByteArray data);
    QJsonObject jsonObjectInit();
    void start(int timeout);
    void start();
    void setPort(int port);
    void setHost(QString host);
    void onConnected();
    void onDisconnected();
    void connectToHost();
    void clearModel();
    void setIsConnected(bool isConnected);
    void checkSend();
    void setUser(int user);
    void setLocation(int id, Document *d);
    void printDocument(int id);
    void setPrinter(QString printer);
    void setIsCloned(bool isCloned);
    void setActiveIcon(QString icon);

private:
    void applyClone(const QJsonObject &message);
    void applyNotify(const QJsonObject &message);
    void notifySubjects(const QJsonArray &array);
    void notifyPresences(const QJsonArray &array);
    void emitDisplays(const QJsonArray &array);
    void rebuildLocations();
    void handleReply(const QByteArray &data, const QJsonObject &message);
    // Finishes the command in flight with the response and frees the line for the next one.
    void finishCurrent(const QByteArray &response);
    void writeObject(const QJsonObject &object);

    int m_port = 2663;
    QString m_host = QStringLiteral("127.0.0.1");
    bool m_isConnected = false;
    bool m_isCloned = false;
    int m_user = 0;
    QString m_printer;
    QPointer<TicketPrinter> m_ticketPrinter;
    QJsonObject m_status;
    qint64 m_requestCounter = 0;
    qint64 m_version = 0;
    QString m_clientId;
    SubjectModel *m_subjects = nullptr;
    SubjectGraphModel *m_route = nullptr;
    SubjectGraphModel *m_graph = nullptr;
    PresenceModel *m_presences = nullptr;
    ItemModel *m_items = nullptr;
    QMap<int, Subject *> m_locations;
    int m_documentToPrint = 0;
    WebSocket *m_socket = nullptr;
    QTimer *m_reconnectTimer = nullptr;
    QTimer *m_sendTimer = nullptr;
    qint64 m_sentAt = 0;
};
