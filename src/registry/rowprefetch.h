#pragma once

#include "core/workerthread.h"

#include <QObject>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QVariant>
#include <QVector>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

struct sqlite3;

// Reads statements, one after another, on a read-only connection of its own in a thread of its own, while the
// caller takes each statement's rows in order. The thread ends before the object is gone.
class RowPrefetch
{
public:
    struct Statement
    {
        QString sql;
        QVariantList values;
    };

    // What an SQLite connection has written and what other connections have committed to its file: two equal
    // marks taken on one connection mean no write in between. Invalid when the connection cannot tell.
    struct WriteMark
    {
        qint64 changes = -1;
        qint64 version = -1;
        bool isValid() const { return changes >= 0 && version >= 0; }
        bool operator==(const WriteMark &other) const
        {
            return isValid() && changes == other.changes && version == other.version;
        }
    };

    // Whether a second connection reads exactly what db reads: an open SQLite file (not in memory) in
    // write-ahead mode, with no transaction open and no temporary table on db. Other drivers: false.
    static bool usable(QSqlDatabase db);
    static WriteMark writeMark(QSqlDatabase db);

    // What an SQLite connection has written so far, through one statement prepared for checks made often.
    class Changes
    {
    public:
        explicit Changes(QSqlDatabase db);
        // -1 when the connection cannot tell.
        qint64 value();

    private:
        QSqlQuery m_query;
    };

    // Starts reading at once; db is only asked for its file and options.
    RowPrefetch(const QSqlDatabase &db, const QVector<Statement> &statements);
    ~RowPrefetch();
    RowPrefetch(const RowPrefetch &) = delete;
    RowPrefetch &operator=(const RowPrefetch &) = delete;

    // Waits until the statement ran: true with its columns, false when the connection or the statement failed.
    bool columns(int statement, QSqlRecord *record);
    // The next rows of the statement, their values one row after another; waits for them. False once no row
    // is left.
    bool nextBatch(int statement, QVector<QVariant> *values);
    // Once nextBatch() said no row is left: whether the statement stopped at a failure instead of its end.
    bool failed(int statement);
    // The thread reads no further, a statement it is in included; what it has read stays.
    void stop();
    // Waits for the thread to end.
    void wait();
    // Once the thread ended: whether the statement was read to its end.
    bool complete(int statement);
    // Waits until the statement stopped: whether it was read to its end.
    bool awaitEnd(int statement);

    // Readers made and not yet gone: each one's thread ends before it goes.
    static int alive();

private:
    enum class State { Waiting, Reading, Done, Failed };
    struct Result
    {
        State state = State::Waiting;
        bool ran = false;
        QSqlRecord columns;
        std::deque<QVector<QVariant>> batches;
    };

    void run();
    // Hands the rows over; false once the reader is to stop.
    bool publish(int statement, State state, QVector<QVariant> *batch);

    const QString m_driver;
    const QString m_file;
    const QString m_options;
    const QString m_connection;
    const QVector<Statement> m_statements;

    std::mutex m_mutex;
    std::condition_variable m_changed;
    QVector<Result> m_results;
    bool m_stop = false;
    // The reader's open connection, while it reads: a stop interrupts the statement it is in.
    sqlite3 *m_handle = nullptr;
    std::unique_ptr<QObject> m_reader;
    WorkerThread m_worker;
    bool m_started = false;
    bool m_finished = false;
    static std::atomic<int> s_alive;
};
