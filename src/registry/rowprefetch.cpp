#include "rowprefetch.h"

#include "database/baza.h"

#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>

#include <sqlite3.h>

#include <algorithm>

namespace {

const QString sqlite = QStringLiteral("QSQLITE");

// Rows handed over at a time: few at first, so that the caller starts at once, more later.
constexpr int kFirstBatch = 16;
constexpr int kLargestBatch = 256;

qint64 firstValue(QSqlQuery &query)
{
    bool ok = false;
    const qint64 value = query.next() ? query.value(0).toLongLong(&ok) : -1;
    query.finish();
    return ok ? value : -1;
}

// The file the connection has open, as SQLite names it (a full path); empty for a database in memory or a
// temporary one, or when it cannot tell.
QString openFile(QSqlDatabase db)
{
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("PRAGMA database_list")))
        return QString();
    while (query.next()) {
        if (query.value(1).toString() == QLatin1String("main"))
            return query.value(2).toString();
    }
    return QString();
}

} // namespace

std::atomic<int> RowPrefetch::s_alive { 0 };

int RowPrefetch::alive()
{
    return s_alive.load();
}

bool RowPrefetch::usable(QSqlDatabase db)
{
    if (!db.isOpen() || db.driverName() != sqlite)
        return false;
    const QString name = db.databaseName();
    // A database in memory, a temporary one, or a URI that may name either: another connection would not see it.
    if (name.isEmpty() || name == QLatin1String(":memory:")
        || name.startsWith(QLatin1String("file:"), Qt::CaseInsensitive))
        return false;
    // Only a wait for locks: a shared cache, for one, would make readers and writers lock each other's tables.
    for (const QString &option : db.connectOptions().split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        if (!option.trimmed().startsWith(QLatin1String("QSQLITE_BUSY_TIMEOUT")))
            return false;
    }
    // What an open transaction wrote is not committed: no one else sees it.
    if (Baza::instance()->transactionDepth(db) > 0)
        return false;
    const QString file = openFile(db);
    if (file.isEmpty() || !QFileInfo(file).isFile())
        return false;
    QSqlQuery query(db);
    // In write-ahead mode readers block no writer and see what was committed before they began.
    if (!query.exec(QStringLiteral("PRAGMA journal_mode")) || !query.next()
        || query.value(0).toString().compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0)
        return false;
    query.finish();
    // Temporary tables stand before the file's own, and only this connection has them.
    if (!query.exec(QStringLiteral("SELECT count(*) FROM sqlite_temp_master")))
        return false;
    return firstValue(query) == 0;
}

RowPrefetch::WriteMark RowPrefetch::writeMark(QSqlDatabase db)
{
    WriteMark mark;
    if (!db.isOpen() || db.driverName() != sqlite)
        return mark;
    QSqlQuery query(db);
    if (query.exec(QStringLiteral("SELECT total_changes()")))
        mark.changes = firstValue(query);
    // Changes as soon as another connection commits to the file.
    if (query.exec(QStringLiteral("PRAGMA data_version")))
        mark.version = firstValue(query);
    return mark;
}

RowPrefetch::Changes::Changes(QSqlDatabase db)
    : m_query(db)
{
    m_query.setForwardOnly(true);
    if (db.driverName() == sqlite)
        m_query.prepare(QStringLiteral("SELECT total_changes()"));
}

qint64 RowPrefetch::Changes::value()
{
    return m_query.exec() ? firstValue(m_query) : -1;
}

RowPrefetch::RowPrefetch(const QSqlDatabase &db, const QVector<Statement> &statements)
    : m_driver(db.driverName())
    , m_file(openFile(db))
    , m_options(db.connectOptions())
    , m_connection(QStringLiteral("kasa-prefetch-%1").arg(quintptr(this), 0, 16))
    , m_statements(statements)
    , m_results(statements.size())
    , m_reader(new QObject)
    , m_worker(m_reader.get())
{
    ++s_alive;
    m_reader->setObjectName(QStringLiteral("RowPrefetch"));
    m_started = m_worker.start();
    if (m_started) {
        m_worker.call([this]() { run(); });
    } else {
        // No thread: every statement failed, so the caller reads them itself.
        for (Result &result : m_results)
            result.state = State::Failed;
    }
}

RowPrefetch::~RowPrefetch()
{
    stop();
    wait();
    --s_alive;
}

void RowPrefetch::run()
{
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(m_driver, m_connection);
        db.setDatabaseName(m_file);
        // Read-only: the reader never writes, and never makes a file that is missing.
        db.setConnectOptions(m_options.isEmpty() ? QStringLiteral("QSQLITE_OPEN_READONLY")
                                                 : m_options + QStringLiteral(";QSQLITE_OPEN_READONLY"));
        // The file the caller has open, whatever the working folder is now.
        bool go = !m_file.isEmpty() && db.open();
        if (go) {
            const QVariant handle = db.driver()->handle();
            if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0) {
                std::unique_lock<std::mutex> locker(m_mutex);
                m_handle = *static_cast<sqlite3 *const *>(handle.constData());
                go = !m_stop;
            }
        }
        for (int i = 0; i < m_statements.size(); ++i) {
            if (!go) {
                publish(i, State::Failed, nullptr);
                continue;
            }
            QSqlQuery query(db);
            query.setForwardOnly(true);
            bool ok = query.prepare(m_statements.at(i).sql);
            for (const QVariant &value : m_statements.at(i).values)
                query.addBindValue(value);
            ok = ok && query.exec();
            if (!ok) {
                go = publish(i, State::Failed, nullptr);
                continue;
            }
            const QSqlRecord columns = query.record();
            {
                std::unique_lock<std::mutex> locker(m_mutex);
                m_results[i].columns = columns;
                m_results[i].ran = true;
                m_results[i].state = State::Reading;
                go = !m_stop;
            }
            m_changed.notify_all();
            const int count = columns.count();
            int limit = kFirstBatch;
            int rows = 0;
            QVector<QVariant> batch;
            batch.reserve(limit * count);
            while (go && query.next()) {
                for (int c = 0; c < count; ++c)
                    batch.append(query.value(c));
                if (++rows < limit)
                    continue;
                go = publish(i, State::Reading, &batch);
                rows = 0;
                limit = std::min(limit * 2, kLargestBatch);
                batch.reserve(limit * count);
            }
            const bool whole = go && !query.lastError().isValid();
            go = publish(i, whole ? State::Done : State::Failed, &batch) && go;
        }
        {
            std::unique_lock<std::mutex> locker(m_mutex);
            m_handle = nullptr;
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(m_connection);
    {
        std::unique_lock<std::mutex> locker(m_mutex);
        m_finished = true;
    }
    m_changed.notify_all();
}

bool RowPrefetch::publish(int statement, State state, QVector<QVariant> *batch)
{
    bool go;
    {
        std::unique_lock<std::mutex> locker(m_mutex);
        Result &result = m_results[statement];
        if (batch && !batch->isEmpty()) {
            result.batches.push_back(std::move(*batch));
            *batch = QVector<QVariant>();
        }
        result.state = state;
        go = !m_stop;
    }
    m_changed.notify_all();
    return go;
}

bool RowPrefetch::columns(int statement, QSqlRecord *record)
{
    std::unique_lock<std::mutex> locker(m_mutex);
    Result &result = m_results[statement];
    while (result.state == State::Waiting)
        m_changed.wait(locker);
    if (record)
        *record = result.columns;
    return result.ran;
}

bool RowPrefetch::nextBatch(int statement, QVector<QVariant> *values)
{
    std::unique_lock<std::mutex> locker(m_mutex);
    Result &result = m_results[statement];
    while (result.batches.empty() && (result.state == State::Waiting || result.state == State::Reading))
        m_changed.wait(locker);
    if (result.batches.empty())
        return false;
    *values = std::move(result.batches.front());
    result.batches.pop_front();
    return true;
}

bool RowPrefetch::failed(int statement)
{
    std::unique_lock<std::mutex> locker(m_mutex);
    return m_results[statement].state == State::Failed;
}

bool RowPrefetch::complete(int statement)
{
    std::unique_lock<std::mutex> locker(m_mutex);
    return m_results[statement].state == State::Done;
}

bool RowPrefetch::awaitEnd(int statement)
{
    std::unique_lock<std::mutex> locker(m_mutex);
    Result &result = m_results[statement];
    while (result.state == State::Waiting || result.state == State::Reading)
        m_changed.wait(locker);
    return result.state == State::Done;
}

void RowPrefetch::stop()
{
    std::unique_lock<std::mutex> locker(m_mutex);
    m_stop = true;
    // The connection stays open while the lock is held: the reader lets go of it under the lock.
    if (m_handle)
        sqlite3_interrupt(m_handle);
}

void RowPrefetch::wait()
{
    if (!m_started)
        return;
    {
        // The reader works on this object's members until its last step.
        std::unique_lock<std::mutex> locker(m_mutex);
        while (!m_finished)
            m_changed.wait(locker);
    }
    m_worker.stop();
    m_started = false;
}
