#include "objectmodel.h"
#include "registry/connectionwiring.h"
#include "registry/methodcall.h"
#include "registry/propertyassignment.h"
#include "registry/registrylog.h"
#include "registry/textvalue.h"

#include "core/object.h"
#include "core/serviceowner.h"
#include "core/workerthread.h"

#include "database/baza.h"
#include "database/sqlquery.h"

#include <algorithm>
#include <iterator>

#include <QCoreApplication>
#include <QDebug>
#include <QHash>
#include <QLoggingCategory>
#include <QMetaType>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>
#include <QSqlError>
#include <QSqlRecord>
#include <QThread>

#include <optional>

ObjectModel *ObjectModel::one = nullptr;
QString ObjectModel::active = QStringLiteral("3");

namespace {

// The object itself, the companion attached under the class name, or null.
QObject *classTest(QObject *candidate, const QString &className)
{
    if (className.isEmpty())
        return candidate;
    if (candidate->qt_metacast(className.toUtf8().constData()))
        return candidate;
    if (auto *object = qobject_cast<Object *>(candidate)) {
        if (object->is(className))
            return object->as(className);
    }
    return nullptr;
}

// A window class needs a graphical application; without one (--no-gui) it must not be created.
bool refusedWithoutGui(const QMetaObject *meta, const QString &className)
{
    bool widget = false;
    for (const QMetaObject *m = meta; m && !widget; m = m->superClass())
        widget = qstrcmp(m->className(), "QWidget") == 0;
    const QCoreApplication *app = QCoreApplication::instance();
    if (!widget || (app && app->inherits("QApplication")))
        return false;
    qCCritical(lcRegistry)
        << QStringLiteral("Klasa %1 je prozor, a program radi bez grafickog okruzenja").arg(className);
    return true;
}

// A row of table object, as the registry holds it.
class ObjectRow : public Record
{
public:
    ObjectRow(const QMap<QString, QVariant> &columns, const QVector<QVariant> &values)
        : Record(QStringLiteral("object"))
    {
        loadValues(columns, values);
    }
};

} // namespace

ObjectModel::ObjectModel()
    : SyncTableTemplate<Subject>(nullptr)
{
    setObjectName(QStringLiteral("ObjectModel"));
    // A reader kept for the next steps of a load does not outlive the application object.
    qAddPostRoutine([]() {
        if (one)
            one->endReadAhead();
    });
}

ObjectModel::~ObjectModel()
{
    endReadAhead();
    if (one == this)
        one = nullptr;
}

int ObjectModel::columnCount(const QModelIndex &) const
{
    return 0;
}

QVariant ObjectModel::data(const QModelIndex &, int) const
{
    return QVariant();
}

ObjectModel *ObjectModel::instance()
{
    // The first call may come from any thread; the registry still belongs to the application's thread.
    static QBasicMutex creation;
    QMutexLocker locker(&creation);
    if (!one) {
        one = new ObjectModel();
        ServiceOwner::add(one, ServiceOwner::Lasting);
        WorkerThread::toApplicationThread(one);
    }
    return one;
}

void ObjectModel::registerMetaObject(const QMetaObject *metaObject)
{
    QMutexLocker locker(&m_lock);
    classMap.insert(QString::fromLatin1(metaObject->className()), metaObject);
}

QObject *ObjectModel::newObject(const QString &className)
{
    return newObject(className, nullptr);
}

QObject *ObjectModel::newObject(const QString &className, const QMetaObject **created)
{
    // The registered classes first: they are nearly all that a configuration names.
    const QMetaObject *meta = nullptr;
    {
        ObjectModel *model = instance();
        QMutexLocker locker(&model->m_lock);
        meta = model->classMap.value(className, nullptr);
    }
    if (!meta) {
        const int type = QMetaType::type(className.toUtf8().constData());
        if (type != QMetaType::UnknownType) {
            if (!(QMetaType::typeFlags(type) & QMetaType::PointerToQObject) && !QMetaType::metaObjectForType(type)) {
                qCCritical(lcRegistry) << QStringLiteral("Class %1 does not inherit QObject").arg(className);
                return nullptr;
            }
            if (const QMetaObject *typeMeta = QMetaType::metaObjectForType(type)) {
                if (refusedWithoutGui(typeMeta, className))
                    return nullptr;
                if (QObject *object = typeMeta->newInstance())
                    return object;
            }
        }
    }
    if (meta) {
        if (refusedWithoutGui(meta, className))
            return nullptr;
        if (QObject *object = meta->newInstance()) {
            if (created)
                *created = meta;
            return object;
        }
        qCCritical(lcRegistry) << QStringLiteral(
                                      " Cannot create instance of class %1, is constuctor declared with Q_INVOKABLE?")
                                      .arg(className);
        return nullptr;
    }
    qCCritical(lcRegistry) << QStringLiteral("Class %1 does not exist").arg(className);
    return nullptr;
}

void ObjectModel::registerObject(const QString &path, QObject *object)
{
    QMutexLocker locker(&m_lock);
    fileObject(path, object, object->property("id"));
}

void ObjectModel::fileObject(const QString &path, QObject *object, const QVariant &id, const QString *config)
{
    object->setProperty("path", path);
    ++m_pathChanges;
    // Paths mostly arrive in order: past the last one the map takes the entry without comparing its way down
    // (the hint is checked, and ignored for a path that is not past the last).
    const int paths = pathMap.size();
    pathMap.insert(pathMap.constEnd(), path, object);
    if (pathMap.size() > paths)
        ++m_filedPaths;
    else
        m_pathTakenOver = true;
    const FiledEntry entry { path, id.isValid() ? id.toInt() : 0, id.isValid() };
    auto filed = m_filed.find(object);
    if (filed == m_filed.end()) {
        filed = m_filed.insert(object, Filed { entry, {}, {}, false });
        // A deleted object leaves the maps at once, whoever deletes it.
        connect(object, &QObject::destroyed, this, &ObjectModel::forgetObject, Qt::DirectConnection);
    } else if (!(filed->first == entry) && !filed->more.contains(entry)) {
        filed->more.append(entry);
    }
    if (config) {
        filed->config = *config;
        filed->hasConfig = true;
    }
    if (entry.hasId) {
        const auto idEntry = qMakePair(path, object);
        bool known = false;
        for (auto it = m_ids.constFind(entry.id); !known && it != m_ids.constEnd() && it.key() == entry.id; ++it)
            known = it.value() == idEntry;
        if (!known)
            m_ids.insert(entry.id, idEntry);
    }
    if (object->qt_metacast("QWidget"))
        return;
    const QObjectList children = object->children();
    for (int i = 0; i < children.size(); ++i) {
        QObject *child = children.at(i);
        const QVariant childPath = child->property("path");
        if (childPath.isValid())
            fileObject(path + QLatin1Char('/') + childPath.toString(), child, child->property("id"));
        else
            fileObject(path + QLatin1Char('/') + QString::number(i), child, child->property("id"));
    }
}

void ObjectModel::forgetObject(QObject *object)
{
    QMutexLocker locker(&m_lock);
    const auto filed = m_filed.constFind(object);
    if (filed == m_filed.constEnd())
        return;
    // Only the entries it was filed under, and only where it still is: a path may hold another object since.
    const auto leave = [this, object](const FiledEntry &entry) {
        const auto atPath = pathMap.find(entry.path);
        if (atPath != pathMap.end() && atPath.value() == object) {
            pathMap.erase(atPath);
            ++m_pathChanges;
            --m_filedPaths;
        }
        if (!entry.hasId)
            return;
        for (auto it = m_ids.find(entry.id); it != m_ids.end() && it.key() == entry.id;) {
            if (it.value().second == object)
                it = m_ids.erase(it);
            else
                ++it;
        }
    };
    leave(filed->first);
    for (const FiledEntry &entry : filed->more)
        leave(entry);
    m_filed.erase(filed);
    if (m_filed.isEmpty()) {
        // No id entry is left that a path could have been taken from.
        m_filedPaths = pathMap.size();
        m_pathTakenOver = false;
    }
}

QList<QObject *> ObjectModel::ownedObjects() const
{
    QMutexLocker locker(&m_lock);
    QList<QObject *> alive;
    for (const QPointer<QObject> &object : m_owned) {
        if (object)
            alive.append(object.data());
    }
    return alive;
}

void ObjectModel::shutdown()
{
    QVector<QPointer<QObject>> owned;
    {
        QMutexLocker locker(&m_lock);
        owned.swap(m_owned);
    }
    endReadAhead();
    qCDebug(lcRegistry) << objectName() << "Gasenje objekata:" << owned.size();
    // No lock while deleting: a destructor may wait for a thread that is looking something up.
    for (int i = owned.size() - 1; i >= 0; --i) {
        QObject *object = owned.at(i).data();
        if (!object)
            continue;
        forgetObject(object);
        // Its thread ends before any part of it goes; one that does not end in time keeps the object.
        if (!WorkerThread::stopFor(object)) {
            qCWarning(lcRegistry) << object->objectName() << "nije obrisan: njegova nit jos radi";
            continue;
        }
        delete object;
    }
}

QObject *ObjectModel::findObject(const QString &pathOrId, const QString &className) const
{
    QObject *found;
    {
        QMutexLocker locker(&m_lock);
        found = findLocked(pathOrId, className);
    }
    // Logged outside the lock: the message handler may look objects up itself.
    if (found)
        return found;
    if (className.isEmpty())
        qCWarning(lcRegistry) << QStringLiteral("Search object error, object with path %1 not found").arg(pathOrId);
    else
        qCWarning(lcRegistry) << QStringLiteral("Search object error, object with path %1 and class %2 not found")
                                     .arg(pathOrId, className);
    return nullptr;
}

QString ObjectModel::pathOf(const QObject *object) const
{
    QMutexLocker locker(&m_lock);
    for (auto it = pathMap.constBegin(); it != pathMap.constEnd(); ++it)
        if (it.value() == object)
            return it.key();
    return QString();
}

QObject *ObjectModel::findLocked(const QString &pathOrId, const QString &className) const
{
    if (pathOrId.startsWith(QLatin1Char('/'))) {
        if (QObject *candidate = pathMap.value(pathOrId, nullptr)) {
            if (QObject *found = classTest(candidate, className))
                return found;
        }
    } else {
        const int id = pathOrId.toInt();
        // Of the objects filed with the id, the one first in path order, as the scan below would find it.
        QObject *best = nullptr;
        QString bestPath;
        // While every path holds what was filed under it, each id entry still stands without a look at the map.
        const bool asFiled = !m_pathTakenOver && pathMap.size() == m_filedPaths;
        for (auto it = m_ids.constFind(id); it != m_ids.constEnd() && it.key() == id; ++it) {
            const QPair<QString, QObject *> &entry = it.value();
            if (best && bestPath < entry.first)
                continue;
            if (!asFiled) {
                const auto filed = pathMap.constFind(entry.first);
                if (filed == pathMap.constEnd() || filed.value() != entry.second)
                    continue;
            }
            const QVariant candidateId = entry.second->property("id");
            if (!candidateId.isValid() || candidateId.toInt() != id)
                continue;
            if (QObject *found = classTest(entry.second, className)) {
                best = found;
                bestPath = entry.first;
            }
        }
        if (best)
            return best;
        // An id given after the object was filed is found only by a scan.
        for (QObject *candidate : pathMap) {
            const QVariant candidateId = candidate->property("id");
            if (!candidateId.isValid() || candidateId.toInt() != id)
                continue;
            if (QObject *found = classTest(candidate, className))
                return found;
        }
    }
    return nullptr;
}

QList<QObject *> ObjectModel::findClass(const QString &className) const
{
    QList<QObject *> found;
    const QByteArray name = className.toUtf8();
    QMutexLocker locker(&m_lock);
    for (QObject *candidate : pathMap) {
        if (className == QLatin1String(candidate->metaObject()->className())
            || candidate->qt_metacast(name.constData()))
            found.append(candidate);
    }
    return found;
}

bool ObjectModel::saveProperty(QObject *object, QString property, QVariant value)
{
    Q_UNUSED(object)
    Q_UNUSED(property)
    Q_UNUSED(value)
    return false;
}

QString ObjectModel::percentDecoded(const QString &text)
{
    return TextValue::percentDecoded(text);
}

namespace {

const QString objectStatement = QStringLiteral("SELECT * FROM object WHERE (active & ?) <> 0 ORDER BY id");
// The rest of the rows, once the ones before have been taken from elsewhere.
const QString objectsAfterStatement
    = QStringLiteral("SELECT * FROM object WHERE (active & ?) <> 0 AND id > ? ORDER BY id");
const QString connectionStatement
    = QStringLiteral("Select id, emiter_id, `signal`, receiver_id, `slot` FROM object_connection WHERE active = 1");
// The rows the mask leaves out, asked only when a connection names an object that is missing.
const QString maskedStatement = QStringLiteral("SELECT id, path FROM object WHERE (active & ?) = 0");
// In id order, the table's own (no index walk); grouped by object afterwards.
const QString propertyStatement = QStringLiteral("SELECT object_id, name, value FROM object_property ORDER BY id");

// Statements of the reader that loadTable() starts: the object rows while the objects are made, then the
// connection rows and the property rows for the next steps.
enum LoadStatement { ReadObjects, ReadConnections, ReadProperties };

// The objects made from read-ahead rows are checked for writes this often: what they write to the table is
// then read again for the rows after them.
constexpr int kRowsBetweenChecks = 32;

// Where the loader finds what it needs in the columns of table object.
struct ObjectColumns
{
    explicit ObjectColumns(const QSqlRecord &record)
        : id(record.indexOf(QStringLiteral("id")))
        , path(record.indexOf(QStringLiteral("path")))
        , className(record.indexOf(QStringLiteral("class")))
        , name(record.indexOf(QStringLiteral("name")))
        , config(record.indexOf(QStringLiteral("config")))
        , count(record.count())
    {
        // Each row's record takes its names from one map of the columns: no names compared or copied per row.
        for (int i = 0; i < count; ++i)
            names.insert(record.fieldName(i), i);
    }
    int id;
    int path;
    int className;
    int name;
    int config;
    int count;
    QMap<QString, QVariant> names;
};

} // namespace

void ObjectModel::loadTable()
{
    qCDebug(lcRegistry) << objectName() << QStringLiteral("Učitavanje objekata...");
    bool maskOk = false;
    int mask = active.toInt(&maskOk);
    if (!maskOk)
        mask = 0;
    QSqlDatabase db = Baza::instance()->threadConnection();
    // A reader of the load before is no longer needed.
    endReadAhead();
    m_loadError.clear();
    // An SQLite file is read by a reader of its own while the objects are made: the object rows, handed over as
    // they come, then the connection rows and the property rows, which the next steps take if nothing was
    // written in between.
    ReadAhead ahead
        = readAhead(db, { { objectStatement, { mask } }, { connectionStatement, {} }, { propertyStatement, {} } });
    ahead.connections = ReadConnections;
    ahead.properties = ReadProperties;
    std::unique_ptr<RowPrefetch> &reader = ahead.rows;
    QSqlRecord prefetched;
    if (reader && (!reader->columns(ReadObjects, &prefetched) || prefetched.indexOf(QStringLiteral("id")) < 0)) {
        // Read here as before, with the errors it gives.
        reader.reset();
    }
    SqlQuery query(db);
    query.setForwardOnly(true);
    const auto failed = [this, &query]() {
        m_loadError = query.lastError().text();
        qCCritical(lcRegistry) << objectName() << "Greska ucitavanja objekata iz baze" << m_loadError;
    };
    // The object rows read here: all of them, or those after the last id taken from the reader.
    const auto readHereFrom = [&](const int *afterId) {
        // SQLite refuses an unreadable table already when preparing; exec() would then only report the bind count.
        const bool prepared = query.prepare(afterId ? objectsAfterStatement : objectStatement);
        query.addBindValue(mask);
        if (afterId)
            query.addBindValue(*afterId);
        if (prepared && query.exec())
            return true;
        failed();
        return false;
    };
    if (!reader && !readHereFrom(nullptr))
        return;
    QMap<int, Record *> map;
    m_loadingRows = true;
    m_reloadConfigTexts = false;
    // Rows mostly name a few classes: each is looked up once.
    QHash<QString, const QMetaObject *> classes;
    QThread *const loaderThread = QThread::currentThread();
    const auto loadRow = [&](const ObjectColumns &columns, const QVector<QVariant> &values) {
        const auto text = [&values](int column) { return column >= 0 ? values.at(column).toString() : QString(); };
        const int id = columns.id >= 0 ? values.at(columns.id).toInt() : 0;
        const bool noPath = columns.path < 0 || values.at(columns.path).isNull();
        const QString path = noPath ? QStringLiteral("/") + QString::number(id) : text(columns.path);
        const QString className = text(columns.className);
        const QString name = text(columns.name);
        const QString config = text(columns.config);
        const QMetaObject *&known = classes[className];
        QObject *object = known ? known->newInstance() : nullptr;
        if (!object)
            object = newObject(className, &known);
        if (!object) {
            qCCritical(lcRegistry) << QStringLiteral("Ne moze se kreirati objekat klase ") + className;
            return;
        }
        object->setObjectName(name);
        object->setProperty("id", id);
        const bool setConfig = object->thread() == loaderThread;
        if (setConfig)
            object->setProperty("configString", config);
        else
            qCCritical(lcRegistry) << name << "is in different thread, cannot set objConfig " << config;
        {
            // Sets the path property too; the id and the text are the ones just set.
            QMutexLocker locker(&m_lock);
            fileObject(path, object, id, setConfig ? &config : nullptr);
            m_owned.append(object);
        }
        auto *record = new ObjectRow(columns.names, values);
        delete map.value(id);
        map.insert(id, record);
        minId = qMin(minId, id);
    };
    bool readHere = !reader;
    if (reader) {
        const ObjectColumns columns(prefetched);
        QVector<QVariant> values(columns.count);
        QVector<QVariant> batch;
        RowPrefetch::Changes changes(db);
        int unchecked = 0;
        bool taken = false;
        int lastId = 0;
        bool written = false;
        while (!written && reader->nextBatch(ReadObjects, &batch)) {
            for (int at = 0; at + columns.count <= batch.size(); at += columns.count) {
                // What the objects made so far wrote to the table is read again from here on.
                if (unchecked == kRowsBetweenChecks) {
                    unchecked = 0;
                    written = changes.value() != ahead.mark.changes;
                    if (written)
                        break;
                }
                ++unchecked;
                std::move(batch.begin() + at, batch.begin() + at + columns.count, values.begin());
                lastId = values.at(columns.id).toInt();
                taken = true;
                loadRow(columns, values);
            }
        }
        readHere = written || reader->failed(ReadObjects);
        if (readHere) {
            // The rows read ahead no longer count; the rest is read here, the rows after the last one taken.
            reader.reset();
            if (!readHereFrom(taken ? &lastId : nullptr)) {
                readHere = false;
                if (!taken) {
                    // As if read here from the start: nothing was made, the registry's rows stay as they were.
                    m_loadingRows = false;
                    return;
                }
            }
        }
    }
    if (readHere) {
        const ObjectColumns columns(query.record());
        QVector<QVariant> values(columns.count);
        while (query.next()) {
            for (int i = 0; i < values.size(); ++i)
                values[i] = query.value(i);
            loadRow(columns, values);
        }
        // A damaged file can fail part way through the rows.
        if (query.lastError().isValid())
            failed();
    }
    keepReadAhead(std::move(ahead));
    m_loadingRows = false;
    if (m_reloadConfigTexts) {
        m_reloadConfigTexts = false;
        reloadConfigTexts();
    }
    setMap(map);
}

ObjectModel::ReadAhead ObjectModel::readAhead(QSqlDatabase db, const QVector<RowPrefetch::Statement> &statements) const
{
    ReadAhead ahead;
    // The later steps read on the default connection, which belongs to the manager's thread; the reader is kept
    // and ended on the registry's.
    if (QThread::currentThread() != Baza::instance()->thread() || QThread::currentThread() != thread()
        || db.connectionName() != QLatin1String(QSqlDatabase::defaultConnection) || !RowPrefetch::usable(db))
        return ahead;
    ahead.mark = RowPrefetch::writeMark(db);
    if (!ahead.mark.isValid())
        return ahead;
    ahead.driver = db.driver();
    ahead.rows.reset(new RowPrefetch(db, statements));
    return ahead;
}

RowPrefetch *ObjectModel::aheadRows(ReadAhead &ahead, int statement)
{
    if (!ahead.rows || statement < 0 || QThread::currentThread() != Baza::instance()->thread()) {
        ahead = ReadAhead();
        return nullptr;
    }
    const QSqlDatabase db = QSqlDatabase::database(QLatin1String(QSqlDatabase::defaultConnection), false);
    // A statement that has begun reads the file as it was then: with nothing written from the mark to now, that is
    // what a read here gives. Any write since, on the loader's connection or committed by another, and the rows
    // are read again.
    ahead.rows->columns(statement, nullptr);
    if (db.driver() != ahead.driver || !(RowPrefetch::writeMark(db) == ahead.mark)
        || !ahead.rows->awaitEnd(statement)) {
        ahead = ReadAhead();
        return nullptr;
    }
    return ahead.rows.get();
}

void ObjectModel::keepReadAhead(ReadAhead ahead)
{
    m_ahead = std::move(ahead);
    if (!m_ahead.rows)
        return;
    // A load that stops before its last step leaves no reader behind the events that come next.
    const quint64 generation = ++m_aheadGeneration;
    QMetaObject::invokeMethod(
        this,
        [this, generation]() {
            if (generation == m_aheadGeneration)
                endReadAhead();
        },
        Qt::QueuedConnection);
}

void ObjectModel::endReadAhead()
{
    ++m_aheadGeneration;
    // Stops the reader and waits for its thread.
    m_ahead = ReadAhead();
}

void ObjectModel::loadConnections()
{
    qCDebug(lcRegistry) << " - - object_connection - - ";
    // Taken for this step: nothing handled while the objects are wired ends it.
    ReadAhead kept = std::move(m_ahead);
    m_ahead = ReadAhead();
    const int statement = kept.connections;
    RowPrefetch *const ahead = aheadRows(kept, statement);
    if (!ahead && QThread::currentThread() == Baza::instance()->thread()) {
        // The property rows are read while the objects are wired.
        kept = readAhead(QSqlDatabase::database(QLatin1String(QSqlDatabase::defaultConnection), false),
                         { { propertyStatement, {} } });
        kept.properties = 0;
    }
    SqlQuery query;
    // Read once, front to back: a scrollable result would copy its cache as it grows.
    query.setForwardOnly(true);
    QSqlRecord columns;
    if (ahead) {
        ahead->columns(statement, &columns);
    } else {
        if (!query.exec(connectionStatement))
            qCCritical(lcRegistry) << query.lastError().text();
        columns = query.record();
    }
    QStringList header;
    for (int i = 0; i < columns.count(); ++i)
        header << columns.fieldName(i);
    qCDebug(lcRegistry) << header.join(QLatin1Char('\t'));
    // The paths and ids of the rows the mask left out, read at the first missing object a row names.
    std::optional<QSet<QString>> left;
    const auto masked = [this, &left](const QString &pathOrId) {
        if (!left)
            left = maskedRows();
        const bool path = pathOrId.startsWith(QLatin1Char('/'));
        return left->contains(path ? pathOrId : QString::number(pathOrId.toInt()));
    };
    const auto find = [this, &masked](const QString &pathOrId) -> QObject * {
        {
            QMutexLocker locker(&m_lock);
            if (QObject *found = findLocked(pathOrId, QString()))
                return found;
        }
        // The wiring says why it is missing; a masked object is no fault to warn about.
        return masked(pathOrId) ? nullptr : findObject(pathOrId);
    };
    ConnectionWiring wiring(find, pathMap.size(), masked);
    if (ahead) {
        QVector<QVariant> batch;
        while (ahead->nextBatch(statement, &batch)) {
            // The five columns of the statement, row after row.
            for (int at = 0; at + 5 <= batch.size(); at += 5)
                wiring.connect(batch.at(at), batch.at(at + 1).toString(), batch.at(at + 2).toString(),
                               batch.at(at + 3).toString(), batch.at(at + 4).toString());
        }
    }
    while (!ahead && query.isActive() && query.next()) {
        // The row's id is text only for the lines that show it.
        wiring.connect(query.value(0), query.value(1).toString(), query.value(2).toString(), query.value(3).toString(),
                       query.value(4).toString());
    }
    // The property rows are still read, for configureObjects().
    kept.connections = -1;
    keepReadAhead(std::move(kept));
}

QSet<QString> ObjectModel::maskedRows() const
{
    bool maskOk = false;
    int mask = active.toInt(&maskOk);
    if (!maskOk)
        mask = 0;
    QSet<QString> rows;
    SqlQuery query;
    query.setForwardOnly(true);
    if (!query.prepare(maskedStatement))
        return rows;
    query.addBindValue(mask);
    if (!query.exec())
        return rows;
    while (query.next()) {
        const QString id = QString::number(query.value(0).toInt());
        rows.insert(id);
        // A row without a path is filed under its id.
        rows.insert(query.value(1).isNull() ? QStringLiteral("/") + id : query.value(1).toString());
    }
    return rows;
}

void ObjectModel::configureObjects()
{
    // One query for the rows of every object instead of one per object, or the rows read ahead while the objects
    // were made. Grouped by object afterwards: each object's rows keep their id order.
    SqlQuery query;
    query.setForwardOnly(true);
    // The load's last step: the reader is gone when this returns.
    ReadAhead kept = std::move(m_ahead);
    endReadAhead();
    const int statement = kept.properties;
    RowPrefetch *const reader = aheadRows(kept, statement);
    const bool ahead = reader;
    if (reader)
        m_propertyRows.take(reader, statement);
    kept = ReadAhead();
    if (ahead || query.exec(propertyStatement)) {
        if (!ahead)
            m_propertyRows.read(query);
        m_propertyRows.finish();
    }
    // In path order; an object that a configuration files later in the order is configured in its turn.
    for (auto it = pathMap.constBegin(); it != pathMap.constEnd();) {
        const QString path = it.key();
        QObject *object = it.value();
        const quint64 changes = m_pathChanges;
        QString config;
        bool known = false;
        {
            // The text the registry set, without asking the object for its property.
            QMutexLocker locker(&m_lock);
            const auto filed = m_filed.constFind(object);
            known = filed != m_filed.constEnd() && filed->hasConfig;
            if (known)
                config = filed->config;
        }
        init(object, known ? config : object->property("configString").toString());
        // Unchanged, the map's nodes still stand; else the entry may be gone and the walk goes on after its path.
        it = changes == m_pathChanges ? std::next(it) : pathMap.upperBound(path);
    }
    m_propertyRows.clear();
}

void ObjectModel::reloadConfigTexts()
{
    if (m_loadingRows) {
        m_reloadConfigTexts = true;
        return;
    }
    QSqlDatabase db = Baza::instance()->threadConnection();
    const QSqlRecord columns = db.record(QStringLiteral("object"));
    if (columns.isEmpty()) {
        qCCritical(lcRegistry) << objectName() << "Tabela object nije dostupna, konfiguracija nije ponovo ucitana";
        return;
    }
    // Without the column every text moved; rows left in it did not.
    QHash<int, QString> texts;
    if (columns.indexOf(QStringLiteral("config")) >= 0) {
        SqlQuery query(db);
        if (!query.exec(QStringLiteral("SELECT id, config FROM object"))) {
            qCCritical(lcRegistry) << objectName() << "Greska ponovnog ucitavanja konfiguracije objekata";
            return;
        }
        while (query.next())
            texts.insert(query.value(0).toInt(), query.value(1).toString());
    }
    QMutexLocker locker(&m_lock);
    for (const QPointer<QObject> &object : qAsConst(m_owned)) {
        if (!object || object->thread() != QThread::currentThread())
            continue;
        const QString text = texts.value(object->property("id").toInt());
        object->setProperty("configString", text);
        const auto filed = m_filed.find(object.data());
        if (filed != m_filed.end()) {
            filed->config = text;
            filed->hasConfig = true;
        }
    }
}

void ObjectModel::loadPropertyRows(QObject *object)
{
    if (m_propertyRows.loaded()) {
        const QVariant id = object->property("id");
        bool numeric = false;
        const int number = id.toInt(&numeric);
        if (!numeric)
            return;
        for (size_t at = m_propertyRows.firstOf(number);
             at < m_propertyRows.size() && m_propertyRows.at(at).objectId == number; ++at) {
            const PropertyRows::Row current = m_propertyRows.at(at);
            loadProperty(object, current.name, current.value);
        }
        return;
    }
    SqlQuery query;
    query.prepare(QStringLiteral("SELECT id, name, value FROM object_property WHERE object_id = ? ORDER BY id"));
    const QVariant id = object->property("id");
    query.addBindValue(id.isValid() ? id.toString() : QString(QLatin1String("")));
    if (!query.exec()) {
        qCCritical(lcRegistry) << query.lastError().text();
        return;
    }
    while (query.next())
        loadProperty(object, query.value(1).toString(), query.value(2));
}

void ObjectModel::init(QObject *object, const QString &config)
{
    // Items are cut out of the text in place; only the parts handed on become strings of their own.
    for (int start = 0; start < config.size();) {
        int end = config.indexOf(QLatin1Char(';'), start);
        if (end < 0)
            end = config.size();
        const QStringRef item = config.midRef(start, end - start);
        start = end + 1;
        if (item.isEmpty())
            continue;
        const int equals = item.indexOf(QLatin1Char('='));
        if (equals >= 0 && item.indexOf(QLatin1Char('='), equals + 1) < 0)
            loadProperty(object, item.left(equals).toString(),
                         TextValue::percentDecoded(item.mid(equals + 1).toString()));
        else
            invokeObjectMethod(object, item.toString());
    }
    // While configureObjects() runs the rows are at hand; no need to ask for the connection per object.
    if (m_propertyRows.loaded()
        || QSqlDatabase::database(QLatin1String(QSqlDatabase::defaultConnection), false).isOpen())
        loadPropertyRows(object);
}

bool ObjectModel::loadProperty(QObject *object, const QString &key, const QVariant &value)
{
    return PropertyAssignment::apply(object, key, value);
}

bool ObjectModel::invokeObjectMethod(const QString &pathOrId, const QString &call)
{
    return invokeObjectMethod(findObject(pathOrId), call);
}

bool ObjectModel::invokeObjectMethod(QObject *object, const QString &text)
{
    return MethodCall::invoke(object, text);
}
