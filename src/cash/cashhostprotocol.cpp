/*
 * Turns JSON requests from the host program into calls on one recycler and answers each with the
 * outcome and a full status report. Bytes come in through a port connected by connectPort,
 * answerStream cuts them into requests with one framer per client, answer parses a request and run
 * carries out its command. The answers leave through the recycler's hostResponse signal, which is
 * wired back to the port. Questions from recyclers wait in m_questions until an accept or refuse
 * command takes the oldest.
 */
#include "cashhostprotocol.h"

#include "cash/cashlog.h"
#include "cash/cashrecycler.h"
#include "cash/cashtransaction.h"
#include "core/money.h"
#include "core/secret.h"
#include "documents/document.h"
#include "io/ports/tcp/tcpserver.h"
#include "registry/objectmodel.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

namespace {

// A map as the status report lists it: ascending by value; with nonZero only entries other than 0, with
// positive only entries above 0.
QJsonArray mapArray(const BanknoteMap &map, bool positive, bool nonZero)
{
    // BanknoteMap iterates in key order, which gives the ascending list. The two filters differ on
    // negative counts: positive drops them, nonZero keeps them. With both false, entries of 0 are
    // listed too.
    QJsonArray array;
    for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
        if (positive && it.value() <= 0)
            continue;
        if (nonZero && it.value() == 0)
            continue;
        QJsonObject entry;
        entry.insert(QStringLiteral("banknote"), it.key().banknote());
        entry.insert(QStringLiteral("count"), it.value());
        array.append(entry);
    }
    return array;
}

} // namespace

CashHostProtocol::CashHostProtocol(CashRecycler &recycler)
    : m_recycler(recycler)
{
}

void CashHostProtocol::ask(CashRecycler *asker, const QString &question)
{
    // The asker is held in a QPointer because it may be destroyed before the host answers; run
    // then takes the question off the queue and calls nobody.
    m_questions.append(qMakePair(QPointer<CashRecycler>(asker), question));
}

QList<QPair<CashRecycler *, QString>> CashHostProtocol::questions() const
{
    // The raw pointers are valid at the time of the call and must not be kept, since they lose the
    // QPointer's tracking.
    QList<QPair<CashRecycler *, QString>> list;
    for (const auto &question : m_questions)
        list.append(qMakePair(question.first.data(), question.second));
    return list;
}

bool CashHostProtocol::connectPort(const QString &hostPort)
{
    QObject *port = ObjectModel::instance()->findObject(hostPort);
    if (!port) {
        qCCritical(lcCash) << m_recycler.objectName() << "Nije pronadjen port " << hostPort;
        return false;
    }
    // Payments are taken from whoever reaches the port: a server nobody restricted serves this host alone.
    if (auto *server = qobject_cast<TcpServer *>(port)) {
        if (server->acceptList().isEmpty()) {
            server->setAcceptList(QStringLiteral("127.0.0.1"));
            qCWarning(lcCash) << m_recycler.objectName() << "host port" << hostPort << "accepts only 127.0.0.1";
        }
        // A server says which client each chunk comes from: requests of two clients never run into one another. A
        // client that completed a request speaks the protocol, so a crowd of silent connections does not put it out.
        QObject::connect(server, &TcpServer::receivedFrom, &m_recycler,
                         [this, server](const QByteArray &data, qulonglong client) {
                             // The recycler is the connection's context object, so this runs in
                             // the recycler's thread. markProven is therefore passed on with
                             // invokeMethod, which runs it in the server's thread. A chunk that
                             // completes no request gives no responses and proves nothing about
                             // the client.
                             const QList<QByteArray> responses = answerStream(data, client);
                             if (!responses.isEmpty())
                                 QMetaObject::invokeMethod(server, [server, client] { server->markProven(client); });
                             for (const QByteArray &response : responses)
                                 emit m_recycler.hostResponse(response);
                         });
    } else {
        // The port is known here just as a QObject, so signal and slot are matched by name at run
        // time. These ports give no client number: hostRequest feeds all their bytes to the framer
        // of client 0.
        QObject::connect(port, SIGNAL(received(QByteArray)), &m_recycler, SLOT(hostRequest(QByteArray)));
    }
    // Connected for both kinds of port, since the branches above wire up the incoming direction
    // alone.
    QObject::connect(&m_recycler, SIGNAL(hostResponse(QByteArray)), port, SLOT(write(QByteArray)));
    return true;
}

QList<QByteArray> CashHostProtocol::answerStream(const QByteArray &bytes, qulonglong client)
{
    // Clients that left with a request begun leave their framers behind: only so many are kept.
    constexpr int keptClients = 64;
    // A client that already has a framer never causes an eviction. With 64 kept, a new client
    // pushes out the one with the lowest number, and the half request of that client is lost.
    if (!m_framers.contains(client) && m_framers.size() >= keptClients)
        m_framers.erase(m_framers.begin());
    CashHostFramer &framer = m_framers[client];
    const QList<QByteArray> requests = framer.feed(bytes);
    // An idle framer holds no state worth keeping, so the map lists just the clients in the middle
    // of a request. The reference framer is dead after the remove; requests is a separate list and
    // stays valid.
    if (framer.isIdle())
        m_framers.remove(client);
    QList<QByteArray> responses;
    for (const QByteArray &request : requests)
        responses.append(answer(request));
    return responses;
}

QByteArray CashHostProtocol::answer(const QByteArray &data)
{
    // These defaults are what the host gets when parsing fails: an empty command and success
    // false, with the parse error as message. The status report is attached in that case too.
    QString message;
    QString command;
    bool success = false;
    QJsonParseError parseError;
    const QJsonDocument request = QJsonDocument::fromJson(data, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        message = QStringLiteral("Error parsing json: ") + parseError.errorString();
        // A request carries the host's pin and password: what cannot be read by field shows only its size.
        qCCritical(lcCash) << m_recycler.objectName() << message << maskedSecret(QString::fromUtf8(data));
    } else if (!request.isObject()) {
        message = QStringLiteral("Error parsing json, object expected");
        qCCritical(lcCash) << m_recycler.objectName() << message << maskedBody(data);
    } else {
        const QJsonObject object = request.object();
        command = object.value(QStringLiteral("command")).toString();
        const bool hasAmount = object.contains(QStringLiteral("amount"));
        // A missing or non-numeric amount reads as 0, which charge and return refuse. hasAmount
        // merely decides whether the log shows an amount.
        success = run(command, hasAmount, object.value(QStringLiteral("amount")).toDouble(), message);
    }
    QJsonObject response;
    response.insert(QStringLiteral("command"), command);
    response.insert(QStringLiteral("success"), success);
    response.insert(QStringLiteral("message"), message);
    // Read after run, so the report already shows the effect of the command.
    response.insert(QStringLiteral("recycler"), status());
    return QJsonDocument(response).toJson(QJsonDocument::Indented);
}

bool CashHostProtocol::run(const QString &command, bool hasAmount, double value, QString &message)
{
    CashRecycler &recycler = m_recycler;
    const QString name = recycler.objectName();
    const QString refused = QStringLiteral("Komanda odbijena");
    // An amount past what a document stores and a printer prints is refused before anything moves; any other is
    // taken as its text with two decimals reads.
    const QString amountError = CashTransaction::amountError(value);
    // With an amountError the amount stays zero and the log shows "?" in its place. The error
    // itself is returned by charge and return; the other commands ignore the amount.
    const Money amount = amountError.isEmpty() ? Money::fromDecimals(value) : Money();
    const QString amountText = !hasAmount ? QString() : amountError.isEmpty() ? amount.toString() : QStringLiteral("?");
    if (command == QLatin1String("status")) {
        // The question is shown but stays queued, so a host may poll status until it sends accept
        // or refuse. With several waiting it sees the oldest.
        if (!m_questions.isEmpty())
            message = m_questions.first().second;
        return true;
    }
    if (command == QLatin1String("charge")) {
        qCDebug(lcCash) << name << "Received command - charge " << amountText;
        if (!amountError.isEmpty()) {
            message = amountError;
            return false;
        }
        if (amount <= Money()) {
            message = QStringLiteral("Charge value must be > 0");
            return false;
        }
        // The session comes first: when it is refused, the target state is left as it was and the
        // machine is not sent towards escrow for a charge that does not exist.
        if (!recycler.startChargeSession(amount.toDouble())) {
            message = refused;
            return false;
        }
        recycler.setTargetStateEscrow();
        return true;
    }
    if (command == QLatin1String("return")) {
        qCDebug(lcCash) << name << "Received command - return " << amountText;
        if (!amountError.isEmpty()) {
            message = amountError;
            return false;
        }
        if (amount <= Money()) {
            message = QStringLiteral("Return value must be > 0");
            return false;
        }
        // As with charge, the target state changes only once the session has started.
        if (!recycler.startReturnSession(amount.toDouble())) {
            message = refused;
            return false;
        }
        recycler.setTargetStateReturn();
        return true;
    }
    if (command == QLatin1String("fill")) {
        qCDebug(lcCash) << name << "Received command - fill";
        if (!recycler.startFillSession()) {
            message = refused;
            return false;
        }
        // Filling uses the same escrow target as a charge, since both take banknotes in.
        recycler.setTargetStateEscrow();
        return true;
    }
    if (command == QLatin1String("cashout")) {
        qCDebug(lcCash) << name << "Received command - cashout //TODO";
        if (!recycler.startCashoutSession()) {
            message = refused;
            return false;
        }
        return true;
    }
    if (command == QLatin1String("accept")) {
        if (m_questions.isEmpty()) {
            qCWarning(lcCash) << name << "Host sent accept, no question was asked";
            // Without a question the accept goes to this recycler, which passes it to its
            // children.
            recycler.accept();
        } else {
            // Taken off the queue before the asker is called, so a question asked from within
            // accept() is appended behind the others and is not mistaken for this one. The
            // answer's message repeats the question that was accepted.
            const auto question = m_questions.takeFirst();
            message = question.second;
            qCDebug(lcCash) << name << message << " - Accepted";
            if (question.first)
                question.first->accept();
        }
        // Set on this protocol's own recycler, also when the question came from a child, because
        // children follow the target state of the top recycler.
        recycler.setTargetStateReturn();
        return true;
    }
    if (command == QLatin1String("refuse") || command == QLatin1String("reject")) {
        if (m_questions.isEmpty()) {
            qCWarning(lcCash) << name << QStringLiteral("Host sent ") + command;
            recycler.reject();
        } else {
            const auto question = m_questions.takeFirst();
            message = question.second;
            // askHost ignores a question equal to the stored message. Clearing it lets the asker
            // put the same question again after a refusal.
            if (question.first)
                question.first->setHostMessage(QString());
            qCDebug(lcCash) << name << message << " - Rejected";
            if (question.first)
                question.first->reject();
        }
        recycler.setTargetStateReturn();
        return true;
    }
    // Command names are compared exactly, so "Status" ends here as well.
    message = QStringLiteral("Unknown command ") + command;
    qCWarning(lcCash) << name << message;
    return false;
}

QJsonObject CashHostProtocol::status() const
{
    CashRecycler &recycler = m_recycler;
    QJsonObject status;
    status.insert(QStringLiteral("state"), int(recycler.state()));
    status.insert(QStringLiteral("stateLabel"), recycler.stateLabel());
    // Every amount is whole cents: its double is the one nearest them, which JSON writes with at most two decimals.
    const auto money = [](Money amount) { return QJsonValue(amount.toDouble()); };
    status.insert(QStringLiteral("value"), money(recycler.valueAmount()));
    QJsonObject document;
    if (const Document *current = recycler.currentDocument()) {
        document.insert(QStringLiteral("id"), current->id());
        document.insert(QStringLiteral("type"), current->type());
        document.insert(QStringLiteral("status"), current->status());
    }
    status.insert(QStringLiteral("document"), document);
    // Unfiltered, so a banknote with no free space is still listed with count 0 and the host can
    // tell a full stock from an unknown banknote.
    status.insert(QStringLiteral("acceptMap"), mapArray(recycler.acceptableBanknoteMap(), false, false));
    const BanknoteMap recycable = recycler.recycableBanknoteMap();
    status.insert(QStringLiteral("recycle"), money(recycable.money()));
    status.insert(QStringLiteral("recycleMap"), mapArray(recycable, true, false));
    const BanknoteMap cashBox = recycler.cashBoxMap();
    status.insert(QStringLiteral("cashBox"), money(cashBox.money()));
    status.insert(QStringLiteral("cashBoxMap"), mapArray(cashBox, true, false));
    status.insert(QStringLiteral("charge"), money(recycler.chargeAmount()));
    const BanknoteMap escrow = recycler.escrowMap();
    status.insert(QStringLiteral("escrow"), money(escrow.money()));
    status.insert(QStringLiteral("escrowMap"), mapArray(escrow, true, false));
    status.insert(QStringLiteral("change"), money(recycler.changeAmount()));
    // The planned notes together with those already reserved for dispensing; a note moves to
    // "returned" after that.
    status.insert(QStringLiteral("returnable"), money(recycler.returnableAmount()));
    status.insert(QStringLiteral("returnableMap"), mapArray(recycler.targetReturnMap(), false, true));
    const BanknoteMap returned = recycler.returnMap();
    status.insert(QStringLiteral("returned"), money(returned.money()));
    status.insert(QStringLiteral("returnedMap"), mapArray(returned, false, true));
    status.insert(QStringLiteral("remain"), money(recycler.remainAmount()));
    return status;
}
