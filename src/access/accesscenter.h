#pragma once

#include "io/commandprocessor.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QString>

class Document;
class ItemModel;
class PresenceModel;
class Subject;
class SubjectGraphModel;
class SubjectModel;
class TextDisplay;
class WebSocketServer;

// The site's server of subjects, open presence documents, routes, items and displays: answers its clients'
// clone and push requests, numbers and books the visits, and tells every client about each change.
class AccessCenter : public CommandProcessor
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit AccessCenter(QObject *parent = nullptr);
    ~AccessCenter() override;

    // The next number of the day; a number an open document still carries is skipped.
    int nextSequence();

    WebSocketServer *server() const { return m_server; }
    PresenceModel *presences() const { return m_presences; }
    QJsonObject status() const { return m_status; }

public slots:
    void load();
    void setDisplay(QString code, QString path);
    void read(QByteArray data);
    void notify();
    QByteArray process(QByteArray data);
    void displayUpdated();
    void setActiveIcon(QString icon);

private:
    // Each puts its result key or "error" into the reply.
    void pushSubject(const QJsonObject &object, QJsonObject &reply);
    void pushDisplay(const QJsonObject &object, QJsonObject &reply);
    void pushPresence(const QJsonObject &object, QJsonObject &reply);
    void moveDocument(Document *document, const QJsonObject &object, const QDateTime &now, QJsonObject &reply);
    void newEntry(Document *document, const QDateTime &now, QJsonObject &reply);
    // The subject an access row of the document books: its company, else its vehicle.
    int accessSubject(const Document *document) const;
    void warnOpenServer();

    WebSocketServer *m_server = nullptr;
    SubjectModel *m_subjects = nullptr;
    SubjectGraphModel *m_route = nullptr;
    SubjectGraphModel *m_graph = nullptr;
    PresenceModel *m_presences = nullptr;
    ItemModel *m_items = nullptr;
    QMap<QString, QPointer<TextDisplay>> m_displays;
    QList<Subject *> pendingSubjects;
    QList<QPointer<Document>> pendingPresences;
    QList<QPointer<TextDisplay>> pendingDisplays;
    QMap<QString, QJsonValue> pendingParts;
    QJsonObject m_status;
    QMap<QString, int> sequences;
};
