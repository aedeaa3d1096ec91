/*
 * Keeps a copy of the centre's tables over a web socket and sends it requests. Once connected it
 * asks for a clone, which fills the models through applyClone(); notices then change single rows,
 * and a lost connection empties most of the copy and starts the retry timer. Queued commands go
 * out one at a time: checkSend() takes the next, and it stays in current until finishCurrent()
 * ends it on its reply, on a timeout or on a disconnect. The client's own requests, such as
 * clone() and setLocation(), are written straight to the socket and never become current.
 */
#include "accessclient.h"

#include "access/accesslog.h"
#include "access/accessmessage.h"
#include "access/presence.h"
#include "access/presencemodel.h"
#include "access/subjectgraphmodel.h"
#include "catalogue/itemmodel.h"
#include "catalogue/subjectmodel.h"
#include "core/clock.h"
#include "database/subject.h"
#include "fiscal/ticketprinter.h"
#include "io/command.h"
#include "io/ports/websocket/websocket.h"
#include "registry/objectmodel.h"

#include <QJsonArray>
#include <QTimer>
#include <QUrl>
#include <QUuid>

namespace {

const QString clientField = QStringLiteral("client");
const QString indexField = QStringLiteral("index");
const QString commandField = QStringLiteral("command");

// A reconnect timer without an interval from start() retries at this pace.
constexpr int defaultReconnectMs = 10000;

// Empties a replica inside one model reset, so views and holders of its rows re-find them.
template<typename Model> void emptyReplica(Model *model)
{
    model->setMap(QMap<int, Record *>());
    model->clear();
}

} // namespace

// The client id is made anew for each object. jsonObjectInit() sends it along and handleReply()
// uses it to tell this client's replies from those of others.
AccessClient::AccessClient(QObject *parent)
    : CommandProcessor(parent)
    , m_clientId(QUuid::createUuid().toString(QUuid::WithoutBraces))
{
    m_subjects = new SubjectModel(this);
    // The first client made offers its models as the shared instances; a model that is already set
    // stays in place. Of the two graph models below only m_graph is shared, not the route.
    if (!SubjectModel::one)
        SubjectModel::one = m_subjects;
    m_items = new ItemModel(this);
    if (!ItemModel::one)
        ItemModel::one = m_items;
    m_route = new SubjectGraphModel(this);
    m_graph = new SubjectGraphModel(this);
    if (!SubjectGraphModel::one)
        SubjectGraphModel::one = m_graph;
    m_presences = new PresenceModel(this);
    is(QStringLiteral("PresenceModel"), m_presences);
    DocumentModel::registerModel(QStringLiteral("presence"), m_presences);

    m_socket = new WebSocket(this);
    connect(m_socket, &WebSocket::connected, this, &AccessClient::onConnected);
    connect(m_socket, &WebSocket::disconnected, this, &AccessClient::onDisconnected);
    connect(m_socket, &WebSocket::received, this, &AccessClient::read);
    is(QStringLiteral("WebSocket"), m_socket);

    m_reconnectTimer = new QTimer(this);
    connect(m_reconnectTimer, &QTimer::timeout, this, &AccessClient::connectToHost);
    m_sendTimer = new QTimer(this);
    connect(m_sendTimer, &QTimer::timeout, this, &AccessClient::checkSend);
    // Runs from construction on, connected or not, so checkSend() has to test the connection
    // itself.
    m_sendTimer->start(100);
}

AccessClient::~AccessClient()
{
    // The socket's last signals must not reach a half-destroyed client.
    disconnect(m_socket, nullptr, this, nullptr);
}

void AccessClient::setPort(int port)
{
    if (m_port == port)
        return;
    // Takes effect at the next connectToHost(), as the host does; a connection already open is
    // kept.
    m_port = port;
    emit portChanged(port);
}

void AccessClient::setHost(QString host)
{
    if (m_host == host)
        return;
    m_host = host;
    emit hostChanged(host);
}

void AccessClient::setIsConnected(bool isConnected)
{
    if (m_isConnected == isConnected)
        return;
    m_isConnected = isConnected;
    emit isConnectedChanged(isConnected);
}

void AccessClient::setIsCloned(bool isCloned)
{
    if (m_isCloned == isCloned)
        return;
    m_isCloned = isCloned;
    emit isClonedChanged(isCloned);
}

void AccessClient::setUser(int user)
{
    if (m_user == user)
        return;
    m_user = user;
    emit userChanged(user);
}

void AccessClient::setPrinter(QString printer)
{
    if (m_printer == printer)
        return;
    m_ticketPrinter = ObjectModel::instance()->findAs<TicketPrinter>(printer, nullptr, QStringLiteral("TicketPrinter"));
    // The name is stored and announced only for a path that leads to a printer.
    if (!m_ticketPrinter)
        return;
    m_printer = printer;
    emit printerChanged(printer);
}

void AccessClient::start()
{
    start(defaultReconnectMs);
}

void AccessClient::start(int timeout)
{
    // Zero only ends the retries; an open connection is not closed.
    if (timeout == 0) {
        m_reconnectTimer->stop();
        return;
    }
    m_reconnectTimer->start(timeout);
    // The first attempt is made at once and the timer repeats it until onConnected() stops it.
    connectToHost();
}

void AccessClient::connectToHost()
{
    m_socket->open(QUrl(QStringLiteral("ws://%1:%2").arg(m_host).arg(m_port)));
}

void AccessClient::onConnected()
{
    // Must come before clone(), because write() drops whatever is sent while this flag is false.
    setIsConnected(true);
    qCInfo(lcAccess) << objectName() << "Connected";
    // Without this the timer would call connectToHost() again on a connection that is already up.
    m_reconnectTimer->stop();
    clone();
}

void AccessClient::onDisconnected()
{
    // Remembered before the flag is cleared, so the warning is logged only when a connection was
    // really up.
    const bool wasConnected = m_isConnected;
    setIsConnected(false);
    if (wasConnected)
        qCWarning(lcAccess) << objectName() << "Disconnected from " << m_host << m_port;
    // Rows of a lost connection may be out of date; the clone after the next connect fills the
    // models again.
    clearModel();
    // Its request or its reply may have gone with the connection.
    if (current)
        finishCurrent(QByteArray());
    // A stopped timer keeps its interval, so a client started with 5000 ms goes on retrying at
    // 5000 ms. One never started has an interval of 0, which would fire without pause, and gets
    // the default.
    if (!m_reconnectTimer->isActive()) {
        if (m_reconnectTimer->interval() <= 0)
            m_reconnectTimer->setInterval(defaultReconnectMs);
        m_reconnectTimer->start();
    }
}

void AccessClient::clearModel()
{
    emptyReplica(m_subjects);
    emptyReplica(m_presences);
    emptyReplica(m_route);
    emptyReplica(m_items);
    // The subjects are gone; the table keeps its ids until the next clone rebuilds it.
    for (auto it = m_locations.begin(); it != m_locations.end(); ++it)
        it.value() = nullptr;
}

QJsonObject AccessClient::jsonObjectInit()
{
    // Each request uses up one counter value. The command is passed empty and set by the caller
    // before the object is written.
    QJsonObject object = AccessMessage::request(m_requestCounter++, m_user, QString());
    object.insert(QStringLiteral("version"), m_version);
    object.insert(clientField, m_clientId);
    return object;
}

void AccessClient::writeObject(const QJsonObject &object)
{
    write(AccessMessage::toText(object));
}

void AccessClient::clone()
{
    QJsonObject request = jsonObjectInit();
    // The answer is recognised in read() by its command and not by its index, so it does not touch
    // the command under way.
    request.insert(commandField, QStringLiteral("clone"));
    writeObject(request);
}

void AccessClient::setLocation(int id, Document *d)
{
    if (!d) {
        qCWarning(lcAccess) << objectName() << "Nije zadat dokument za promjenu lokacije" << id;
        return;
    }
    QJsonObject request = jsonObjectInit();
    request.insert(commandField, QStringLiteral("push"));
    request.insert(QStringLiteral("user_id"), m_user);
    // The whole document is sent with only the location replaced. The held document keeps its old
    // location until the centre's notice brings the new one; id 0 tells the centre that the visit
    // is over.
    QJsonObject presence = d->toJsonObject();
    presence.insert(QStringLiteral("location_id"), id);
    request.insert(QStringLiteral("presence"), presence);
    writeObject(request);
}

void AccessClient::setActiveIcon(QString icon)
{
    m_status.insert(QStringLiteral("icon"), icon);
    QJsonObject request = jsonObjectInit();
    request.insert(commandField, QStringLiteral("push"));
    // The status is sent whole because the centre replaces its own with it; the icon alone would
    // wipe out the other members.
    request.insert(QStringLiteral("status"), m_status);
    writeObject(request);
}

void AccessClient::write(QByteArray data)
{
    // A message written without a connection is dropped and not kept for later.
    if (!m_isConnected) {
        qCDebug(lcAccess) << objectName() << "Nije povezan, poruka nije poslata";
        return;
    }
    m_socket->sendBinaryMessage(data);
}

void AccessClient::checkSend()
{
    // The timeout is judged first, so a command that got no reply is finished and the next one can
    // go out in the same tick.
    if (current && Clock::elapsed() - m_sentAt >= replyTimeoutMs) {
        qCWarning(lcAccess) << objectName() << "Nema odgovora na komandu" << current->name();
        finishCurrent(QByteArray());
    }
    if (current || !m_isConnected)
        return;
    // Leaves current null when no command is waiting.
    nextCommand();
    if (!current)
        return;
    // Taken from the same running count that the timeout test above reads; sentAt is the date and
    // time kept with the command.
    m_sentAt = Clock::elapsed();
    current->sentAt = Clock::now();
    write(current->requestBody);
}

void AccessClient::finishCurrent(const QByteArray &response)
{
    Command *command = current;
    // Cleared before the state changes, so whatever reacts to Finished finds no command under way,
    // and a second call does nothing. An empty response stands for no reply, after a timeout or a
    // disconnect.
    current = nullptr;
    if (!command)
        return;
    command->responseBody = response;
    command->answeredAt = Clock::now();
    command->setState(Command::Finished);
}

void AccessClient::read(QByteArray data)
{
    // Listeners get the raw bytes before the models change.
    emit received(data);
    QString error;
    const QJsonObject message = AccessMessage::fromText(data, &error);
    qCDebug(lcAccess).noquote() << objectName() << "JSON parse result:\r\n" << error;
    const QString command = message.value(commandField).toString();
    const int version = message.value(QStringLiteral("version")).toInt();
    qCDebug(lcAccess) << objectName() << "Response " << command << version;

    if (message.contains(QStringLiteral("status"))) {
        m_status = message.value(QStringLiteral("status")).toObject();
        // Emitted directly because setIsConnected() stays silent when the value is the same;
        // listeners of this signal thus also run on a new status.
        emit isConnectedChanged(true);
    }
    // A clone is applied whichever client asked for it, as the client id is compared only in
    // handleReply().
    if (command == QLatin1String("clone"))
        applyClone(message);
    else if (command == QLatin1String("notify"))
        applyNotify(message);
    else
        handleReply(data, message);
}

void AccessClient::applyClone(const QJsonObject &message)
{
    // The subjects come first because rebuildLocations() below looks the ends of the routes up
    // among them. A part missing from the message leaves its model as it was.
    if (message.contains(QStringLiteral("subject")))
        m_subjects->loadJson(message.value(QStringLiteral("subject")).toArray());
    if (message.contains(QStringLiteral("presence")))
        m_presences->loadJson(message.value(QStringLiteral("presence")).toArray());
    if (message.contains(QStringLiteral("item")))
        m_items->loadJson(message.value(QStringLiteral("item")).toArray());
    if (message.contains(QStringLiteral("route"))) {
        m_route->loadJson(message.value(QStringLiteral("route")).toArray());
        rebuildLocations();
    }
    if (message.contains(QStringLiteral("graph")))
        m_graph->loadJson(message.value(QStringLiteral("graph")).toArray());
    if (message.contains(QStringLiteral("display")))
        emitDisplays(message.value(QStringLiteral("display")).toArray());
    // Set last, so that a listener finds the models already filled.
    setIsCloned(true);
}

void AccessClient::rebuildLocations()
{
    m_locations.clear();
    for (const Record *row : qAsConst(m_route->rows)) {
        const auto *link = static_cast<const SubjectGraph *>(row);
        // Both ends of a link are locations, and an id met again just overwrites its own entry:
        // links 1 to 2 and 2 to 3 give the keys 1, 2 and 3. An id with no subject gets a null
        // entry.
        for (const int id : { link->parentId(), link->childId() })
            m_locations.insert(id, static_cast<Subject *>(m_subjects->idMap.value(id)));
    }
}

void AccessClient::emitDisplays(const QJsonArray &array)
{
    for (const QJsonValue &element : array)
        emit displayUpdated(element.toObject());
}

void AccessClient::applyNotify(const QJsonObject &message)
{
    qCDebug(lcAccess) << objectName() << "Update received ";
    if (message.contains(QStringLiteral("subject")))
        notifySubjects(message.value(QStringLiteral("subject")).toArray());
    if (message.contains(QStringLiteral("presence")))
        notifyPresences(message.value(QStringLiteral("presence")).toArray());
    if (message.contains(QStringLiteral("display")))
        emitDisplays(message.value(QStringLiteral("display")).toArray());
}

void AccessClient::notifySubjects(const QJsonArray &array)
{
    SubjectModel *model = SubjectModel::instance();
    for (const QJsonValue &element : array) {
        auto *subject = new Subject();
        subject->loadJsonObject(element.toObject());
        auto *held = static_cast<Subject *>(model->idMap.value(subject->id()));
        // A subject without an id cannot be matched, so it is added as a new row.
        if (held && subject->id() != 0) {
            qCInfo(lcAccess) << "Azuriran subjekat " << *subject;
            // The held object is filled anew and not exchanged, so pointers to it, such as those
            // in m_locations, stay valid. The received one served only to read the message and is
            // deleted.
            held->loadJsonObject(subject->toJsonObject());
            delete subject;
            model->replaceRow(held);
        } else {
            qCInfo(lcAccess) << "Kreiran subjekat " << *subject;
            model->add(subject);
        }
    }
}

void AccessClient::notifyPresences(const QJsonArray &array)
{
    // A code is in the operator's care when the joined text holds it.
    const QString edited = m_presences->editLocations();
    for (const QJsonValue &element : array) {
        auto *received = new Presence();
        received->loadJsonObject(element.toObject());
        const int id = received->id();
        auto *held = id != 0 ? static_cast<Document *>(m_presences->idMap.value(id)) : nullptr;
        Document *result = held;
        if (!held) {
            qCInfo(lcAccess) << "Kreiran dokument " << *received;
            // The model takes the received object itself here, so it is not deleted as it is in
            // the update branch.
            m_presences->add(received);
            result = received;
            // The awaited ticket is printed when its document first arrives. The document must be
            // in the table by then, because printDocument() finds it by id, and resetting the id
            // keeps it to one print.
            if (id != 0 && id == m_documentToPrint) {
                printDocument(id);
                m_documentToPrint = 0;
            }
        } else {
            // Compared before the held document is overwritten, as its old location is needed.
            // With "A1,B2" in care, a move from C3 to B2 announces an arrival, while one from A1
            // to B2 does not.
            if (edited.contains(received->locationCode()) && !edited.contains(held->locationCode())) {
                qCDebug(lcAccess) << objectName() << "Novi dokument u nadleznosti " << id;
                emit subjectArrived();
            }
            qCInfo(lcAccess) << "Azuriran dokument " << *held;
            held->loadJsonObject(received->toJsonObject());
            m_presences->replaceRow(held);
            delete received;
        }
        // Applies to updated and new documents alike: one that arrives already closed is added,
        // printed if it was awaited, and then removed.
        if (result->status() != QLatin1String("open")) {
            qCDebug(lcAccess) << objectName() << "Uklonjen dokument " << id;
            // A document without an id is held in the rows only, never under an id.
            if (id != 0)
                m_presences->removeId(id);
            else
                m_presences->removeRecord(result);
        }
    }
}

void AccessClient::handleReply(const QByteArray &data, const QJsonObject &message)
{
    // Without an index a message cannot be matched to a command.
    if (!message.contains(indexField)) {
        qCCritical(lcAccess) << objectName() << "neobradjena situacija";
        return;
    }
    // The centre sends every reply to every client: another client's is none of ours.
    if (message.contains(clientField) && message.value(clientField).toString() != m_clientId)
        return;
    // Reached also by the answers to this client's own pushes, which are not held as a command.
    if (!current) {
        qCWarning(lcAccess) << objectName() << "stigao odgovor bez komande";
        return;
    }
    // Only the reply with the index of the waiting command finishes it. A late reply to a command
    // that timed out carries another index and leaves the present one waiting.
    if (current->requestHeader.toLongLong() == message.value(indexField).toVariant().toLongLong()) {
        finishCurrent(data);
        return;
    }
    qCWarning(lcAccess) << objectName() << "Stigao Odgovor na pogresnu komandu";
}

void AccessClient::printDocument(int id)
{
    if (!m_ticketPrinter) {
        qCCritical(lcAccess) << objectName() << "Stampac nije postavljen";
        return;
    }
    // Found by id in the table, so this must run before a closed document is removed from it.
    auto *document = static_cast<Document *>(m_presences->idMap.value(id));
    if (!document) {
        qCCritical(lcAccess) << objectName() << "Nije pronadjen dokument " << id;
        return;
    }
    // Null for a document that is no Presence; the ticket is then printed with empty driver,
    // vehicle and trailer.
    const auto *presence = qobject_cast<const Presence *>(document);
    QJsonObject ticket { { QStringLiteral("number"), document->number() },
                         { QStringLiteral("id"), document->id() },
                         { QStringLiteral("issue_date"), document->issueDate().toString(Qt::TextDate) },
                         { QStringLiteral("customer"), document->customerName() },
                         { QStringLiteral("driver"), presence ? presence->driverName() : QString() },
                         { QStringLiteral("vehicle"), presence ? presence->vehicleCode() : QString() },
                         { QStringLiteral("trailer"), presence ? presence->trailerCode() : QString() } };
    m_ticketPrinter->printTicket(ticket);
}
