/*
 * Answers each client message with a JSON reply and tells the clients what changed. read() passes
 * the bytes to process(), which fills the reply from the models for a clone or runs the push
 * handlers for a push. Those handlers change the held rows, save them and queue them in the
 * pending lists, which notify() turns into one message and empties. read() calls notify() after it
 * has written the reply, but a display's signal calls it at once and takes along whatever is
 * queued by then. A document whose status is no longer "open" leaves the presence table in
 * notify(), after it is written out.
 */
#include "accesscenter.h"

#include "access/accesslog.h"
#include "access/accessmessage.h"
#include "access/presence.h"
#include "access/presencecolumns.h"
#include "access/presencemodel.h"
#include "access/subjectgraphmodel.h"
#include "catalogue/itemmodel.h"
#include "catalogue/subjectmodel.h"
#include "core/clock.h"
#include "database/record.h"
#include "database/savesnapshot.h"
#include "database/subject.h"
#include "documents/access.h"
#include "documents/accessmodel.h"
#include "io/peripherals/textdisplay.h"
#include "io/ports/websocket/websocketserver.h"
#include "registry/objectmodel.h"

#include <QJsonArray>
#include <QTimer>

#include <cmath>
#include <limits>

namespace {

// Key format of the sequences map. The constructor and nextSequence() must use the same one, or
// the day's count would not be found again.
const QString dayFormat = QStringLiteral("yyyy-MM-dd");

// An area id of 0 means no area, so it is stored as null and not as a reference to a row 0.
QVariant nullForZero(int id)
{
    return id == 0 ? QVariant() : QVariant(id);
}

// The members of a pushed row that are columns of its table (and the named arrays of its child rows): the reply
// and the notice go to every client, so nothing a client made up travels on with them.
QJsonObject columnsOnly(const QJsonObject &object, const QString &table, const QStringList &also = QStringList())
{
    // Keys are compared exactly, so a member whose name differs from the column only in letter
    // case is dropped too.
    const QStringList columns = Record::fields(table);
    QJsonObject kept;
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        if (columns.contains(it.key()) || also.contains(it.key()))
            kept.insert(it.key(), it.value());
    }
    // What is kept is a subset of what came, so the difference in size is the number dropped: 5
    // members sent and 3 kept logs 2.
    if (kept.size() != object.size())
        qCDebug(lcAccess) << "Odbacena polja koja nisu kolone tabele" << table << object.size() - kept.size();
    return kept;
}

// The same cut for an array of child rows. An element that is no object becomes an empty row, so
// the array keeps its length.
QJsonArray columnsOnly(const QJsonArray &rows, const QString &table)
{
    QJsonArray kept;
    for (const QJsonValue &row : rows)
        kept.append(columnsOnly(row.toObject(), table));
    return kept;
}

// A pushed id a new row may be stored under: none (absent, null, 0 or no number: the table numbers the row), or
// a whole number from 1 to below the largest value of an id. An id at that value would leave the table no number
// for the rows made after it, and one below 1 is no row's id.
bool storableId(const QJsonValue &id)
{
    // Text such as "5" counts as no id, in step with toInt(), which gives 0 for it; the callers
    // then remove the member before loading the row.
    if (!id.isDouble() || id.toDouble() == 0)
        return true;
    const double value = id.toDouble();
    // The test is made on the double, before any narrowing to int: 7 and 2147483646 pass, while
    // 2.5, -3 and 2147483647 are refused.
    return std::trunc(value) == value && value >= 1 && value < double(std::numeric_limits<int>::max());
}

QString idText(const QJsonValue &id)
{
    // Seventeen digits show the number as it was sent: 2147483647 stays whole, where the default
    // six digits would give 2.14748e+09.
    return QString::number(id.toDouble(), 'g', 17);
}

} // namespace

AccessCenter::AccessCenter(QObject *parent)
    : CommandProcessor(parent)
{
    m_server = new WebSocketServer(this);
    is(QStringLiteral("WebSocketServer"), m_server);
    connect(m_server, &WebSocketServer::received, this, &AccessCenter::read);
    // The configuration may give the accept list after the port: judged once it is all set.
    connect(m_server, &WebSocketServer::portChanged, this,
            [this] { QTimer::singleShot(0, this, &AccessCenter::warnOpenServer); });

    // Subjects, items and the graph are shared instances, while the route and the presences below
    // belong to this object. The route is a second model of the graph's type, filled from its own
    // table.
    m_subjects = SubjectModel::instance();
    m_items = ItemModel::instance();
    qCDebug(lcAccess) << objectName() << "Loading models...";

    m_graph = SubjectGraphModel::instance();
    m_route = new SubjectGraphModel(this);
    m_route->loadTable(QStringLiteral("route"));

    m_presences = new PresenceModel(this);
    m_presences->load();

    // Numbering goes on after a restart from the highest number held for each receipt day:
    // documents numbered 3, 7 and 5 today leave 7, and nextSequence() then starts at 8. The
    // presences must be loaded before this loop.
    for (const Record *row : qAsConst(m_presences->rows)) {
        const auto *document = static_cast<const Document *>(row);
        const QString day = document->receiptDate().toString(dayFormat);
        sequences[day] = qMax(sequences.value(day), document->number());
    }
    qCDebug(lcAccess) << "Ucitane sekvence " << sequences;

    m_status = QJsonObject { { QStringLiteral("text"),
                               QStringLiteral("Početak rada \n") + Clock::time().toString(QStringLiteral("HH:mm:ss")) },
                             { QStringLiteral("color"), QStringLiteral("green") } };
}

AccessCenter::~AccessCenter() = default;

void AccessCenter::warnOpenServer()
{
    // This only warns; the server goes on listening with the empty list.
    if (m_server->isListening() && m_server->acceptList().isEmpty())
        qCWarning(lcAccess) << objectName() << "Lista dozvoljenih adresa je prazna, centar prima sve klijente";
}

// Nothing is left to load here, since the constructor already fills the route and the presences.
void AccessCenter::load() { }

void AccessCenter::setDisplay(QString code, QString path)
{
    // A path that leads to no text display leaves the map as it was, with no error to the caller.
    auto *display = ObjectModel::instance()->findAs<TextDisplay>(path, nullptr, QStringLiteral("TextDisplay"));
    if (!display)
        return;
    m_displays.insert(code, display);
    // The same display may be set twice or under two codes; without the unique connection each of
    // its changes would then run displayUpdated() more than once.
    connect(display, &TextDisplay::textChanged, this, &AccessCenter::displayUpdated, Qt::UniqueConnection);
    connect(display, &TextDisplay::connectedChanged, this, &AccessCenter::displayUpdated, Qt::UniqueConnection);
}

void AccessCenter::read(QByteArray data)
{
    m_server->write(process(data));
    // Subject, presence and status pushes only queue their changes, so this call is what carries
    // them to the clients.
    notify();
}

QByteArray AccessCenter::process(QByteArray data)
{
    QString error;
    const QJsonObject request = AccessMessage::fromText(data, &error);
    qCDebug(lcAccess) << objectName() << "JSON parse result:\r\n" << error;

    QJsonObject reply = AccessMessage::reply(request);
    // A request with neither command below gets the bare reply back, without an error.
    const QString command = request.value(QStringLiteral("command")).toString();
    if (command == QLatin1String("clone")) {
        reply.insert(QStringLiteral("status"), m_status);
        reply.insert(QStringLiteral("subject"), m_subjects->toJsonArray());
        reply.insert(QStringLiteral("presence"), m_presences->toJsonArray());
        reply.insert(QStringLiteral("route"), m_route->toJsonArray());
        reply.insert(QStringLiteral("graph"), m_graph->toJsonArray());
        reply.insert(QStringLiteral("item"), m_items->toJsonArray());
        QJsonArray displays;
        for (auto it = m_displays.cbegin(); it != m_displays.cend(); ++it) {
            // The pointer turns null when a display is destroyed while its code stays in the map,
            // so such an entry is passed over.
            if (it.value())
                displays.append(AccessMessage::display(it.key(), it.value()->text(), it.value()->connected()));
        }
        reply.insert(QStringLiteral("display"), displays);
    } else if (command == QLatin1String("push")) {
        // The parts of one push are handled in turn and independently. A refused subject does not
        // stop the presence after it, so a reply can hold the result of one part beside the error
        // of another.
        if (request.contains(QStringLiteral("subject")))
            pushSubject(request.value(QStringLiteral("subject")).toObject(), reply);
        if (request.contains(QStringLiteral("display")))
            pushDisplay(request.value(QStringLiteral("display")).toObject(), reply);
        if (request.contains(QStringLiteral("presence")))
            pushPresence(request.value(QStringLiteral("presence")).toObject(), reply);
        if (request.contains(QStringLiteral("status"))) {
            // The sent status replaces the held one whole, without a merge, so a client must send
            // the members it wants to keep. The reply does not repeat it; it goes out with the
            // notice.
            m_status = request.value(QStringLiteral("status")).toObject();
            pendingParts.insert(QStringLiteral("status"), m_status);
        }
    }
    return AccessMessage::toText(reply);
}

void AccessCenter::pushSubject(const QJsonObject &object, QJsonObject &reply)
{
    const QJsonValue sentId = object.value(QStringLiteral("id"));
    // toInt() gives 0 for 2.5 just as for an absent id, so the value as sent is kept for
    // storableId() to tell the two apart.
    const int id = sentId.toInt();
    // A known id means an update. An unknown one means a new subject, stored under the sent id if
    // storableId() allows it.
    Subject *subject = id != 0 ? static_cast<Subject *>(m_subjects->idMap.value(id)) : nullptr;
    const bool isNew = subject == nullptr;
    if (isNew && !storableId(sentId)) {
        qCWarning(lcAccess) << objectName() << "Neispravan id subjekta" << idText(sentId);
        reply.insert(QStringLiteral("error"), QStringLiteral("Neispravan id subjekta ") + idText(sentId));
        return;
    }
    if (isNew)
        subject = new Subject();
    // A failed save leaves the held record as it was.
    SaveSnapshot snapshot;
    if (!isNew)
        snapshot.add(subject);
    // Zero stands for none: a file database would store a row under it.
    QJsonObject fields = columnsOnly(object, QStringLiteral("subject"));
    if (id == 0)
        fields.remove(QStringLiteral("id"));
    subject->loadJsonObject(fields);
    // Stamped after the pushed fields are loaded, so the centre's clock wins over a version the
    // client sent.
    subject->insert(QStringLiteral("version"), QVariant(qint64(Clock::now().toSecsSinceEpoch())));
    if (!subject->dbSave()) {
        qCWarning(lcAccess) << objectName() << "Greska cuvanja subjekta" << id;
        // A new subject is in no model yet and can simply be deleted; a held one stays in the
        // model and gets its old values back.
        if (isNew)
            delete subject;
        else
            snapshot.restore();
        reply.insert(QStringLiteral("error"), QStringLiteral("Greska cuvanja subjekta "));
        return;
    }
    // A new subject joins the model only once it is saved, which is why the failure branch above
    // can delete it without leaving a row behind.
    if (isNew)
        m_subjects->add(subject);
    reply.insert(QStringLiteral("subject"), subject->toJsonObject());
    // This queue holds plain pointers, unlike those of presences and displays, so a queued subject
    // must stay alive until notify() has run.
    pendingSubjects.append(subject);
}

void AccessCenter::pushDisplay(const QJsonObject &object, QJsonObject &reply)
{
    const QString code = object.value(QStringLiteral("code")).toString();
    // An unknown code and a destroyed display both give null here and are answered with the same
    // error.
    TextDisplay *display = m_displays.value(code);
    if (!display) {
        reply.insert(QStringLiteral("error"), QStringLiteral("Displej nije pronadjen ") + code);
        return;
    }
    // Success adds nothing to the reply. The clients learn of the new text from textChanged, which
    // leads through displayUpdated() to a notice. Members left out are passed as 0 or as empty
    // text.
    display->setText(object.value(QStringLiteral("number")).toInt(), object.value(QStringLiteral("text")).toString(),
                     object.value(QStringLiteral("fontColor")).toString(),
                     object.value(QStringLiteral("backColor")).toString());
}

void AccessCenter::pushPresence(const QJsonObject &object, QJsonObject &reply)
{
    const QJsonValue sentId = object.value(QStringLiteral("id"));
    const int id = sentId.toInt();
    auto *existing = id != 0 ? static_cast<Document *>(m_presences->idMap.value(id)) : nullptr;
    const QDateTime now = Clock::now();
    // A document already held takes only location_id and note from the push, in moveDocument();
    // the other members are ignored.
    if (existing) {
        moveDocument(existing, object, now, reply);
        return;
    }
    if (!storableId(sentId)) {
        qCWarning(lcAccess) << objectName() << "Neispravan id dokumenta" << idText(sentId);
        reply.insert(QStringLiteral("error"), QStringLiteral("Neispravan id dokumenta ") + idText(sentId));
        return;
    }
    QJsonObject fields = columnsOnly(object, QStringLiteral("document"),
                                     PresenceColumns::names()
                                         + QStringList { QStringLiteral("documentItem"), QStringLiteral("access") });
    if (id == 0)
        fields.remove(QStringLiteral("id"));
    // The cut above lets the two child arrays through by name with their rows untouched, so the
    // rows are cut here, each against the columns of its own table.
    if (fields.contains(QStringLiteral("documentItem")))
        fields.insert(
            QStringLiteral("documentItem"),
            columnsOnly(fields.value(QStringLiteral("documentItem")).toArray(), QStringLiteral("document_item")));
    if (fields.contains(QStringLiteral("access")))
        fields.insert(QStringLiteral("access"),
                      columnsOnly(fields.value(QStringLiteral("access")).toArray(), QStringLiteral("access")));
    // The centre is the parent only until newEntry() has saved the document and given it to the
    // table.
    auto *sent = new Presence(this);
    sent->loadJsonObject(fields);
    newEntry(sent, now, reply);
}

int AccessCenter::accessSubject(const Document *document) const
{
    // A document with customer 0 and vehicle 12 books subject 12; with neither, the result is 0.
    if (document->customerId() != 0)
        return document->customerId();
    // The row needs a subject: a vehicle that came without a company books itself.
    const int vehicle = document->value(QStringLiteral("vehicle_id")).toInt();
    qCDebug(lcAccess) << objectName() << "Dokument bez preduzeca, pristup se knjizi na vozilo" << vehicle;
    return vehicle;
}

void AccessCenter::moveDocument(Document *document, const QJsonObject &object, const QDateTime &now, QJsonObject &reply)
{
    // A failed save leaves the document as it was before this push.
    SaveSnapshot snapshot;
    document->addToSnapshot(snapshot);
    // Kept outside the block because a failed save must find the added row again. It stays null
    // when the push carries no location.
    Access *booked = nullptr;

    // Presence of the key decides, not its value: a location of 0 or null is a move too, namely
    // out of the site, while a push without the key can only change the note.
    if (object.contains(QStringLiteral("location_id"))) {
        const int location = object.value(QStringLiteral("location_id")).toInt();
        booked = new Access();
        booked->insert(QStringLiteral("subject_id"), accessSubject(document));
        // Read before location_id is overwritten below, so the row holds the area being left: a
        // move from 3 to 5 books leave 3 and enter 5.
        booked->insert(QStringLiteral("leave_area_id"), nullForZero(document->locationId()));
        booked->insert(QStringLiteral("enter_area_id"), nullForZero(location));
        booked->insert(QStringLiteral("access_time"), now);
        AccessModel *rows = document->accessRows;
        // The stay that ends now is the last row, so it must be taken before the new row is added
        // behind it.
        if (!rows->rows.isEmpty()) {
            auto *last = static_cast<Access *>(rows->rows.last());
            // Entered at 10:00:00 and moved at 10:02:30 gives 150 seconds. If the clock was set
            // back in between, the negative result is raised to 0.
            const qint64 seconds = last->accessTime().secsTo(now);
            // Zero would mean "up to now" to setDuration, which is the same here.
            last->setDuration(int(qMax<qint64>(0, seconds)));
        }
        rows->add(booked);
        document->insert(QStringLiteral("location_id"), nullForZero(location));
        // Any status but "open" makes notify() remove the document from the table, so this line is
        // what ends the visit.
        if (location == 0)
            document->insert(QStringLiteral("status"), QStringLiteral("ok"));
        document->insert(QStringLiteral("location_date"), now);

        // A display that still shows this document's number is stopped, as the vehicle has moved.
        // If that emits a change, notify() runs from inside this loop; this move is queued only
        // after the save and goes out with a later notice.
        for (auto it = m_displays.cbegin(); it != m_displays.cend(); ++it) {
            TextDisplay *display = it.value();
            if (display && display->intValue() == document->number()) {
                qCDebug(lcAccess) << objectName() << "automatsko uklanjanje vozila sa displeja "
                                  << display->objectName() << document->id();
                display->setStop();
            }
        }
    }
    if (object.contains(QStringLiteral("note")))
        document->setNote(object.value(QStringLiteral("note")).toString());

    if (!document->dbSave()) {
        snapshot.restore();
        // The snapshot was taken before this row was made and so does not cover it; the row is
        // taken out separately.
        if (booked)
            document->accessRows->removeRecord(booked);
        reply.insert(QStringLiteral("error"), QStringLiteral("Greska cuvanja dokumenta "));
        return;
    }
    reply.insert(QStringLiteral("presence"), document->toJsonObject());
    pendingPresences.append(document);
}

void AccessCenter::newEntry(Document *document, const QDateTime &now, QJsonObject &reply)
{
    qCDebug(lcAccess).noquote() << objectName() << "Document received \n"
                                << QString::fromUtf8(document->toJson(QJsonDocument::Indented));
    // The cast is unchecked, so the caller must pass a Presence, as pushPresence() does.
    auto *presence = static_cast<Presence *>(document);
    // These values are set after the pushed fields were loaded, so whatever a client sent for them
    // is overwritten.
    document->insert(QStringLiteral("company_id"), 1);
    document->setReceiptDate(now);
    document->insert(QStringLiteral("location_date"), now);
    document->setIssueDate(now);
    document->insert(QStringLiteral("status"), QStringLiteral("open"));
    document->setDescription(presence->vehicleCode() + QLatin1Char(' ') + document->customerName()
                             + QStringLiteral(" \n") + presence->driverName());
    // Taken before the document joins the table, so the search for a free number does not meet the
    // document itself. The number is used up even if the save below fails.
    document->insert(QStringLiteral("number"), nextSequence());

    // The first access row of the visit has no area to leave, so only the entered one is set.
    auto *entry = new Access();
    entry->insert(QStringLiteral("subject_id"), accessSubject(document));
    entry->insert(QStringLiteral("enter_area_id"), nullForZero(document->locationId()));
    entry->insert(QStringLiteral("access_time"), now);
    document->accessRows->add(entry);

    if (!document->dbSave()) {
        // The document is in no model or queue yet, so deleting it is all the undoing needed here.
        delete document;
        reply.insert(QStringLiteral("error"), QStringLiteral("Greska cuvanja dokumenta "));
        return;
    }
    // The table owns it from now on.
    document->setParent(nullptr);
    m_presences->add(document);
    reply.insert(QStringLiteral("presence"), document->toJsonObject());
    pendingPresences.append(document);
}

// Goes on from the last number given today, or starts at 1 on a new day, and then passes over
// numbers still in use. With 7 given last and an older open document carrying 8, the result is 9.
int AccessCenter::nextSequence()
{
    const QString today = Clock::today().toString(dayFormat);
    int candidate = 1;
    if (sequences.contains(today)) {
        candidate = sequences.value(today) + 1;
    } else {
        // The first number of a new day drops the counts of the days before, so the map does not
        // grow with time.
        sequences.clear();
    }
    for (int row = 0; row < m_presences->rows.size(); ++row) {
        const auto *document = static_cast<const Document *>(m_presences->rows.at(row));
        if (document->number() == candidate) {
            qCWarning(lcAccess) << objectName() << candidate
                                << " se ne moze iskoristiti jer postoji stariji nedovrsen zapis sa istim brojem";
            ++candidate;
            // The search starts again from the first row, because a row already passed may carry
            // the raised number. With rows numbered 9 and 8 and candidate 8, the second row raises
            // it to 9 and the restart then finds the first row and raises it to 10.
            row = -1;
        }
    }
    sequences.insert(today, candidate);
    return candidate;
}

void AccessCenter::notify()
{
    QJsonArray subjects;
    for (const Subject *subject : qAsConst(pendingSubjects))
        subjects.append(subject->toJsonObject());
    pendingSubjects.clear();
    if (!subjects.isEmpty())
        pendingParts.insert(QStringLiteral("subject"), subjects);

    QJsonArray presences;
    QList<int> closed;
    // The queue is copied and emptied before it is walked, so a document queued meanwhile waits
    // for the next notice and is not lost.
    const QList<QPointer<Document>> documents = pendingPresences;
    pendingPresences.clear();
    for (Document *document : documents) {
        if (!document)
            continue;
        presences.append(document->toJsonObject());
        // A document can be queued more than once before a notice goes out, so its id is noted
        // once for removal.
        if (document->status() != QLatin1String("open") && !closed.contains(document->id()))
            closed.append(document->id());
    }
    // Closed documents leave the table once all of them are written out.
    for (int id : qAsConst(closed))
        m_presences->removeId(id);
    if (!presences.isEmpty())
        pendingParts.insert(QStringLiteral("presence"), presences);

    QJsonArray displays;
    const QList<QPointer<TextDisplay>> changed = pendingDisplays;
    pendingDisplays.clear();
    for (TextDisplay *display : changed) {
        if (!display)
            continue;
        // Looked up by pointer, so a display set under two codes is reported under the first of
        // them in key order.
        const QString code = m_displays.key(display);
        // A display whose code was later given to another one is still connected and ends up here;
        // it is logged and left out.
        if (code.isNull()) {
            qCCritical(lcAccess).noquote()
                << objectName() << QStringLiteral("Nije pronadjena sifra za ") + display->property("path").toString();
            continue;
        }
        displays.append(AccessMessage::display(code, display->text(), display->connected()));
    }
    if (!displays.isEmpty())
        pendingParts.insert(QStringLiteral("display"), displays);

    // A clone or a refused push changes nothing, and then no notice is sent.
    if (pendingParts.isEmpty())
        return;
    QJsonObject message = AccessMessage::notification(m_status);
    for (auto it = pendingParts.cbegin(); it != pendingParts.cend(); ++it)
        message.insert(it.key(), it.value());
    // Emptied before the write, so a part goes out in one notice only.
    pendingParts.clear();
    m_server->write(AccessMessage::toText(message));
}

void AccessCenter::displayUpdated()
{
    // sender() is set only while a signal is being delivered; a direct call queues no display and
    // just sends what is pending.
    if (auto *display = qobject_cast<TextDisplay *>(sender()))
        pendingDisplays.append(display);
    notify();
}

void AccessCenter::setActiveIcon(QString icon)
{
    // Only the icon changes in the held status, but the notice carries the status whole.
    m_status.insert(QStringLiteral("icon"), icon);
    pendingParts.insert(QStringLiteral("status"), m_status);
    notify();
}
