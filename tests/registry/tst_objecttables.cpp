/*
 * Exercises the registry's load in its three steps, loadTable(), loadConnections() and
 * configureObjects(), which make objects, wire their signals and apply their configuration. On an
 * SQLite file a RowPrefetch reader reads the tables ahead on a connection of its own; with an open
 * transaction, a database in memory or another driver the loader's connection does the reading,
 * and the outcome has to be the same. Node records what reaches it, Witness notes whether a reader
 * was held, and Writer changes the tables in the middle of a load. The registry instance and the
 * helpers' static members outlive a test, so they are reset around or inside it.
 */
#include "core/object.h"
#include "logcapture.h"
#include "registry/objectmodel.h"
#include "registry/rowprefetch.h"
#include "testdatabase.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMetaMethod>
#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QThread>

// A configurable object with a signal to wire and slots that record their calls.
class Node : public Object
{
    Q_OBJECT
    Q_PROPERTY(QString label MEMBER m_label)

public:
    // Invokable so that the meta-object can construct a Node for a row whose class is 'Node'.
    Q_INVOKABLE explicit Node(QObject *parent = nullptr)
        : Object(parent)
    {
    }

    // Exposed as property label, so a configuration item such as label=x or a property row named
    // label can set it without a setter.
    QString m_label;
    // Calls in the order they arrived, with their arguments, so a test can check order and
    // repetition as well as the fact of a call.
    QStringList calls;

signals:
    // Connection rows name it as 2ping(QString): the leading 2 is what Qt's SIGNAL() puts before a
    // signature, and SLOT() puts 1. A row without the digit is expected to fail.
    void ping(QString text);

public slots:
    void pong(QString text) { calls << QStringLiteral("pong(%1)").arg(text); }
    void start() { calls << QStringLiteral("start()"); }
};

static bool exec(const QString &statement)
{
    return TestDatabase::exec(statement);
}

// Recognises the reader by the prefix of its connection name, so it answers true from the moment
// that connection is added until it is removed, whatever the reader is doing in between.
static bool readerAtWork()
{
    for (const QString &name : QSqlDatabase::connectionNames()) {
        if (name.startsWith(QLatin1String("kasa-prefetch-")))
            return true;
    }
    return false;
}

// Waits, handling no events, until the loader's reader has read all it reads: its connection goes last.
static void awaitReaderDone()
{
    // Gives up silently after 40 seconds, so a reader that hangs shows in the checks that follow
    // and not here.
    QElapsedTimer waited;
    waited.start();
    // Sleeping is deliberate: handling events would let the registry drop the reader it holds, as
    // stoppedLoadLeavesNoReader() shows, and the case of old rows in a held reader would never
    // arise.
    while (readerAtWork() && waited.elapsed() < 40000)
        QThread::msleep(1);
}

// Runs the statements on the loader's connection or on one of its own.
static void writeRows(const QStringList &texts, bool ownConnection)
{
    // A fixed name is enough because the connection is removed again before the function returns.
    const QString name = QStringLiteral("writer");
    {
        // The inner block ends the life of db before removeDatabase() is called; Qt warns that a
        // connection is still in use while a copy of its QSqlDatabase exists.
        QSqlDatabase db = Baza::instance()->threadConnection();
        if (ownConnection) {
            // Replaces the loader's connection in db by a second one to the same database, opened
            // with the settings the loader itself uses.
            db = QSqlDatabase::addDatabase(Baza::dbType, name);
            db.setHostName(Baza::dbHost);
            db.setDatabaseName(Baza::dbName);
            db.setUserName(Baza::dbUsername);
            db.setPassword(Baza::dbPassword());
            if (!db.open())
                qWarning() << "writer" << db.lastError().text();
        }
        for (const QString &statement : texts)
            TestDatabase::exec(statement, db);
    }
    if (ownConnection)
        QSqlDatabase::removeDatabase(name);
}

// Notes whether the loader held a reader of the tables of its own while it was made. The reader's thread may
// already have read all it reads and ended: only the reader the loader holds tells the rows came from it.
class Witness : public QObject
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit Witness(QObject *parent = nullptr)
        : QObject(parent)
    {
        // Taken in the constructor because that runs inside loadTable(), while the rows are being
        // handed over. Each Witness overwrites the note, so a test puts one Witness row in its
        // table.
        sawReader = RowPrefetch::alive() > 0;
    }

    // Static, so it can be read without finding the object. It keeps its value until another
    // Witness is made, and therefore tells something only after a load that contains one.
    static bool sawReader;
};

bool Witness::sawReader = false;

// Runs statements while it is made (the n-th writer made runs statements[n]) or while its signal is wired
// (statements[0]), on the loader's connection or on one of its own, once the loader's reader has read all it reads.
class Writer : public QObject
{
    Q_OBJECT

public:
    // Never makes a Writer passive, Made writes from the constructor during loadTable(), and Wired
    // writes from connectNotify() during loadConnections().
    enum When { Never, Made, Wired };

    Q_INVOKABLE explicit Writer(QObject *parent = nullptr)
        : QObject(parent)
    {
        // Counted before the lookup, so the first Writer made has number 1 and key 0 stays free
        // for the wired case.
        ++made;
        // A number without an entry gives an empty list from value(), and write() then returns
        // without waiting.
        if (when == Made)
            write(statements.value(made));
    }

    // Set by a test before its load and put back to Never by cleanup(), so a test that fails
    // halfway does not leave later writers active.
    static When when;
    static bool ownConnection;
    // Runs on over all writers ever made; a test has to set it to 0 before a load for the keys of
    // statements to fit.
    static int made;
    static QMap<int, QStringList> statements;

signals:
    void fired();

protected:
    // Qt calls this from connect() itself, which places the write between two rows of
    // loadConnections(). The comparison with fired() keeps connections to other signals, such as
    // destroyed(), from writing.
    void connectNotify(const QMetaMethod &signal) override
    {
        if (when == Wired && signal == QMetaMethod::fromSignal(&Writer::fired))
            write(statements.value(0));
    }

private:
    static void write(const QStringList &texts)
    {
        // Leaves before the wait, so a Writer with nothing to write does not slow the load.
        if (texts.isEmpty())
            return;
        // Written after the reader has read: only a check of what was written can tell its rows are old.
        awaitReaderDone();
        writeRows(texts, ownConnection);
    }
};

Writer::When Writer::when = Writer::Never;
bool Writer::ownConnection = false;
int Writer::made = 0;
QMap<int, QStringList> Writer::statements;

namespace {

// What the loaded registry holds and does: each object filed, its configuration, its wiring, and the rows.
QStringList registryState(ObjectModel *model)
{
    // Emitting changes the nodes, as the receivers add to their calls, so a second call on the
    // same load would give a longer result. Call it once per load.
    QStringList state;
    for (auto it = model->pathMap.cbegin(); it != model->pathMap.cend(); ++it) {
        QObject *object = it.value();
        // One line per filed object: path, name, id and configuration text, followed by the label
        // for a Node.
        QString line = it.key() + QLatin1Char(' ') + object->objectName() + QLatin1Char(' ')
            + object->property("id").toString() + QLatin1Char(' ') + object->property("configString").toString();
        if (auto *node = qobject_cast<Node *>(object)) {
            emit node->ping(QStringLiteral("from ") + node->objectName());
            line += QLatin1Char(' ') + node->m_label;
        }
        state.append(line);
    }
    // A second pass is needed because a receiver may come before its emitter in path order; its
    // calls are complete only after all pings have been sent.
    for (QObject *object : model->pathMap) {
        if (auto *node = qobject_cast<Node *>(object))
            state.append(node->objectName() + QLatin1String(": ") + node->calls.join(QLatin1Char(',')));
    }
    // The rows are compared as JSON text, so a difference in a column shows up in the joined
    // state.
    for (const Record *row : qAsConst(model->rows))
        state.append(QString::fromUtf8(row->toJson()));
    return state;
}

QStringList lines(const LogCapture &log)
{
    // Keeps the number stored with each message next to its text, in the captured order, so two
    // loads can be compared as whole logs.
    QStringList texts;
    for (const auto &message : log.messages())
        texts.append(QString::number(message.first) + QLatin1Char(' ') + message.second);
    return texts;
}

} // namespace

class TestObjectTables : public QObject
{
    Q_OBJECT

private slots:
    // Also called by destructorEndsTheReader() after it has deleted the instance these classes
    // were registered with.
    void initTestCase()
    {
        ObjectModel::instance()->registerMetaObject(&Node::staticMetaObject);
        ObjectModel::instance()->registerMetaObject(&Witness::staticMetaObject);
        ObjectModel::instance()->registerMetaObject(&Writer::staticMetaObject);
    }
    // Mask 3 lets rows with bit 0 or bit 1 in active through. It is set here before each test
    // because connectionsOfMaskedObjects() and activityMask() change it.
    void init()
    {
        ObjectModel::instance()->pathMap.clear();
        ObjectModel::active = QStringLiteral("3");
    }
    // Runs after failed tests too, so the objects of a load that stopped halfway do not reach the
    // next one.
    void cleanup()
    {
        ObjectModel::instance()->shutdown();
        ObjectModel::instance()->pathMap.clear();
        Writer::when = Writer::Never;
    }

    // On an SQLite file the tables are read by a reader of their own while the objects are made; what the
    // registry holds and does, and what it logs, is what a read on its own connection gives.
    void readAheadAsReadHere_data() { TestDatabase::driverRows(); }
    // Loads the same tables twice, first with the reader and then inside a transaction, and
    // compares state and log as whole texts. The rows are mixed so that each odd case, such as a
    // missing object or an inactive row, falls among ordinary ones.
    void readAheadAsReadHere()
    {
        QFETCH(QString, driver);
        if (!TestDatabase::available(driver))
            QSKIP(TestDatabase::skipReason());
        TestDatabase database(driver);
        QVERIFY(database.open());
        // Row 2 has no path, and its text holds a %3B, which stands for a semicolon inside a
        // value; a bare semicolon ends the item. Row 3 cannot be made and row 4 is inactive.
        QStringList objects { QStringLiteral("(1, '/w', 'g', 'Witness', 'w', NULL, 1)"),
                              QStringLiteral("(2, NULL, 'g', 'Node', 'null path', 'label=a%3Bb;start()', 1)"),
                              QStringLiteral("(3, '/bad', 'g', 'NoSuchClass', 'bad', NULL, 1)"),
                              QStringLiteral("(4, '/off', 'g', 'Node', 'inactive', NULL, 0)") };
        QStringList properties;
        // Both rows are meant to fail and leave messages to compare: the first names an emitter
        // that does not exist, the second lacks the digit before its signal.
        QStringList connections { QStringLiteral("(1, '/missing', '2ping(QString)', '2', '1pong(QString)', 1)"),
                                  QStringLiteral("(2, '2', 'ping(QString)', '2', '1pong(QString)', 1)") };
        // Enough rows to be handed over in several batches.
        for (int i = 5; i <= 700; ++i) {
            // Every third row takes path 1000 - i: row 6 gets /n994, and row 300 gets /n700, which
            // row 700 has as well, so paths used twice are compared too. Every eleventh row is
            // inactive.
            objects.append(QStringLiteral("(%1, '/n%2', 'g', 'Node', 'n%1', 'label=c%1', %3)")
                               .arg(i)
                               .arg(i % 3 ? i : 1000 - i)
                               .arg(i % 11 ? 1 : 0));
            // Ids fall while i rises, from 1990 for i = 5 to 600 for i = 700, so id order is the
            // reverse of insertion order. Multiples of 13 point to object 3, which cannot be made.
            // Odd rows set the label, even ones have no name and call pong().
            properties.append(QStringLiteral("(%1, %2, '%3', '%4')")
                                  .arg(2000 - 2 * i)
                                  .arg(i % 13 ? i : 3)
                                  .arg(i % 2 ? QStringLiteral("label") : QString())
                                  .arg(i % 2 ? QStringLiteral("p%1").arg(i) : QStringLiteral("pong(%1)").arg(i)));
            // Each object is wired to the next, by id or, for multiples of 17, by path. Multiples
            // of 19 are inactive, and the last row names receiver 701, which does not exist.
            connections.append(QStringLiteral("(%1, '%2', '2ping(QString)', '%3', '1pong(QString)', %4)")
                                   .arg(i)
                                   .arg(i)
                                   .arg(i % 17 ? QString::number(i + 1) : QStringLiteral("/n%1").arg(i + 1))
                                   .arg(i % 19 ? 1 : 0));
        }
        QVERIFY(exec(QStringLiteral("INSERT INTO object (id, path, `group`, class, name, config, active) VALUES ")
                     + objects.join(QLatin1Char(','))));
        QVERIFY(exec(QStringLiteral("INSERT INTO object_property (id, object_id, name, value) VALUES ")
                     + properties.join(QLatin1Char(','))));
        QVERIFY(exec(QStringLiteral(
                         "INSERT INTO object_connection (id, emiter_id, `signal`, receiver_id, `slot`, active) VALUES ")
                     + connections.join(QLatin1Char(','))));
        ObjectModel *model = ObjectModel::instance();
        QStringList states;
        QList<QStringList> logs;
        for (const bool readAhead : { true, false }) {
            // A transaction left open keeps the reading on the loader's connection.
            if (!readAhead)
                QVERIFY(Baza::instance()->beginTransaction());
            LogCapture log;
            model->loadTable();
            // Guards the comparison itself: without it both passes could read the same way and
            // agree without testing the reader.
            QCOMPARE(Witness::sawReader, readAhead && driver == QLatin1String("QSQLITE"));
            model->loadConnections();
            model->configureObjects();
            // Taken before registryState(), so messages caused by its pings would not count as
            // messages of the load.
            logs.append(lines(log));
            states.append(registryState(model).join(QLatin1Char('\n')));
            // The second pass has to start from an empty registry, or paths and rows left over
            // from the first would enter its state.
            model->shutdown();
            model->pathMap.clear();
            model->clear();
            if (!readAhead)
                QVERIFY(Baza::instance()->rollbackTransaction());
        }
        // The line breaks on both sides make this match a whole line, so start() is the one call
        // this object got.
        QVERIFY(states.first().contains(QStringLiteral("\nnull path: start()\n")));
        // Property row 700 is even and no multiple of 13, which gives pong(700) during
        // configuration; connection 699 is active and gives the second call when registryState()
        // pings.
        QVERIFY(states.first().contains(QStringLiteral("\nn700: pong(700),pong(from n699)\n")));
        QCOMPARE(states.first(), states.last());
        QVERIFY(logs.first()
                    .join(QLatin1Char('\n'))
                    .contains(QStringLiteral("error connecting signal ping(QString) of 2 to slot 1pong(QString) of 2, "
                                             "connection 2 failed ")));
        QCOMPARE(logs.first(), logs.last());
    }

    // What an object writes while the objects are made or wired is what the loader reads afterwards: its property
    // and connection rows apply, whichever connection wrote them; object rows it changes after it are read again
    // on an SQLite file, as the file's open statement would show them.
    void writesDuringTheLoad_data()
    {
        // The enum travels as an int, a type Qt Test can store in a column without further
        // declaration.
        QTest::addColumn<QString>("driver");
        QTest::addColumn<int>("when");
        // The key under which the statements are filed in Writer::statements: 1 or 2 for the
        // writer made first or last, 0 for the one being wired.
        QTest::addColumn<int>("writer");
        QTest::addColumn<bool>("ownConnection");
        for (const auto &driver : TestDatabase::drivers()) {
            for (const bool own : { false, true }) {
                const QByteArray connection = own ? "own connection" : "loader's connection";
                QTest::newRow(driver.first + "first made, " + connection)
                    << driver.second << int(Writer::Made) << 1 << own;
                QTest::newRow(driver.first + "last made, " + connection)
                    << driver.second << int(Writer::Made) << 2 << own;
                QTest::newRow(driver.first + "wired, " + connection) << driver.second << int(Writer::Wired) << 0 << own;
            }
        }
    }
    void writesDuringTheLoad()
    {
        QFETCH(QString, driver);
        QFETCH(int, when);
        QFETCH(int, writer);
        QFETCH(bool, ownConnection);
        if (!TestDatabase::available(driver))
            QSKIP(TestDatabase::skipReason());
        TestDatabase database(driver);
        QVERIFY(database.open());
        // Ids 1 and 80 enclose the nodes 2 to 79. Objects are made in id order, so one writer runs
        // before the nodes exist and the other after all of them.
        QStringList objects { QStringLiteral("(1, '/w1', 'g', 'Writer', 'w1', NULL, 1)"),
                              QStringLiteral("(80, '/w80', 'g', 'Writer', 'w80', NULL, 1)") };
        for (int i = 2; i < 80; ++i)
            objects.append(QStringLiteral("(%1, '/n%1', 'g', 'Node', 'n%1', NULL, 1)").arg(i));
        QVERIFY(exec(QStringLiteral("INSERT INTO object (id, path, `group`, class, name, config, active) VALUES ")
                     + objects.join(QLatin1Char(','))));
        // The writer adds a further label for object 40 with id 3. Property rows apply in id
        // order, so the later one wins over original, while object 41 shows that untouched rows
        // still apply.
        QVERIFY(exec(QStringLiteral("INSERT INTO object_property (id, object_id, name, value) VALUES "
                                    "(1, 40, 'label', 'original'), (2, 41, 'label', 'kept')")));
        // Gives fired() a connection, which triggers the Wired case. The signal is never emitted,
        // so start() is not called on /n40.
        QVERIFY(exec(QStringLiteral("INSERT INTO object_connection (id, emiter_id, `signal`, receiver_id, `slot`, "
                                    "active) VALUES (1, '/w1', '2fired()', '/n40', '1start()', 1)")));
        // These statics have to be in place before loadTable(), because the constructors run
        // inside it and read them.
        Writer::when = Writer::When(when);
        Writer::ownConnection = ownConnection;
        Writer::made = 0;
        QStringList statements {
            QStringLiteral(
                "INSERT INTO object_property (id, object_id, name, value) VALUES (3, 40, 'label', 'written')"),
        };
        // Row 75 is still far ahead when the first writer is made, so this tells whether object
        // rows not yet reached are read again.
        if (writer == 1)
            statements.append(QStringLiteral("UPDATE object SET name = 'renamed' WHERE id = 75"));
        // Written once all objects exist but before loadConnections() is called, so the new row
        // has to be wired like the older ones.
        if (writer == 2)
            statements.append(QStringLiteral("INSERT INTO object_connection (id, emiter_id, `signal`, receiver_id, "
                                             "`slot`, active) VALUES (2, '/n41', '2ping(QString)', '/n42', "
                                             "'1pong(QString)', 1)"));
        // One key is filled; the other writer finds no entry and writes nothing.
        Writer::statements = { { writer, statements } };
        ObjectModel *model = ObjectModel::instance();
        LogCapture log;
        model->loadTable();
        model->loadConnections();
        model->configureObjects();
        auto *written = qobject_cast<Node *>(model->findObject(QStringLiteral("/n40")));
        auto *kept = qobject_cast<Node *>(model->findObject(QStringLiteral("/n41")));
        auto *receiver = qobject_cast<Node *>(model->findObject(QStringLiteral("/n42")));
        auto *later = model->findObject(QStringLiteral("/n75"));
        QVERIFY(written && kept && receiver && later);
        QCOMPARE(written->m_label, QStringLiteral("written"));
        QCOMPARE(kept->m_label, QStringLiteral("kept"));
        // This ping reaches /n42 only through the connection row that the second writer added.
        emit kept->ping(QStringLiteral("wired"));
        QCOMPARE(receiver->calls, writer == 2 ? QStringList { "pong(wired)" } : QStringList());
        // A result that MySQL hands over whole, and a file another connection writes, show the rows as they were.
        const bool seen = driver == QLatin1String("QSQLITE") && writer == 1 && !ownConnection;
        QCOMPARE(later->objectName(), seen ? QStringLiteral("renamed") : QStringLiteral("n75"));
        // Two writers and 78 nodes: a repeated read must neither lose an object nor file one
        // twice.
        QCOMPARE(model->pathMap.size(), 80);
        // An empty text matches a message of any wording, so a single warning or error during the
        // load fails the test.
        QVERIFY2(!log.contains(QString(), QtCriticalMsg) && !log.contains(QString(), QtWarningMsg),
                 qPrintable(log.text()));
    }

    // A reader that cannot run a statement leaves it to the loader's connection, which logs what it logs.
    void readerFailureReadsHere()
    {
        TestDatabase database(QStringLiteral("QSQLITE"));
        QVERIFY(database.open());
        QVERIFY(exec(QStringLiteral("INSERT INTO object (id, path, `group`, class, name, config, active) VALUES "
                                    "(1, '/w', 'g', 'Witness', 'w', NULL, 1), (2, '/a', 'g', 'Node', 'a', NULL, 1),"
                                    "(3, '/b', 'g', 'Node', 'b', NULL, 1)")));
        // Tables that only the loader's connection sees: the reader's statements fail.
        const QString extra = database.folder() + QStringLiteral("/extra.db");
        // An attached database belongs to the connection that attached it. After the two tables
        // are dropped from the main file, their plain names lead to extra on the loader's
        // connection, while for the reader the tables no longer exist.
        for (const QString &statement :
             { QStringLiteral("DROP TABLE object_connection"), QStringLiteral("DROP TABLE object_property"),
               QStringLiteral("ATTACH DATABASE '%1' AS extra").arg(extra),
               QStringLiteral("CREATE TABLE extra.object_connection (id INTEGER PRIMARY KEY, emiter_id TEXT, "
                              "`signal` TEXT, receiver_id TEXT, `slot` TEXT, active INTEGER)"),
               QStringLiteral("CREATE TABLE extra.object_property (id INTEGER PRIMARY KEY, object_id INTEGER, "
                              "name TEXT, value TEXT)"),
               QStringLiteral("INSERT INTO extra.object_connection VALUES (1, '/a', '2ping(QString)', '/b', "
                              "'1pong(QString)', 1)"),
               QStringLiteral("INSERT INTO extra.object_property VALUES (1, 3, 'label', 'attached')") })
            QVERIFY(exec(statement));
        ObjectModel *model = ObjectModel::instance();
        LogCapture log;
        model->loadTable();
        // Shows that a reader was at work, so the rows checked below really had to come from the
        // fallback.
        QVERIFY(Witness::sawReader);
        model->loadConnections();
        model->configureObjects();
        auto *a = qobject_cast<Node *>(model->findObject(QStringLiteral("/a")));
        auto *b = qobject_cast<Node *>(model->findObject(QStringLiteral("/b")));
        QVERIFY(a && b);
        // This text exists only in the attached table, which proves where the property row was
        // read.
        QCOMPARE(b->m_label, QStringLiteral("attached"));
        emit a->ping(QStringLiteral("x"));
        QCOMPARE(b->calls, QStringList { "pong(x)" });
        QVERIFY2(!log.contains(QString(), QtCriticalMsg) && !log.contains(QString(), QtWarningMsg),
                 qPrintable(log.text()));
        // The loader's connection keeps extra.db open until it is detached, and that file lies in
        // the folder of the test database.
        QVERIFY(exec(QStringLiteral("DETACH DATABASE extra")));
    }

    // A database in memory has one connection: the loader reads on it.
    void inMemoryReadsHere()
    {
        TestDatabase database(QStringLiteral("QSQLITE"));
        // Replaces the name chosen by TestDatabase and therefore has to be set before dbConnect()
        // opens the connection.
        Baza::dbName = QStringLiteral(":memory:");
        ScriptedPrompt prompt;
        QVERIFY(Baza::instance()->dbConnect());
        // Only this test's objects: not the installation that fills a database in memory.
        for (const char *table : { "object", "object_property", "object_connection" })
            QVERIFY(exec(QStringLiteral("DELETE FROM ") + QLatin1String(table)));
        QVERIFY(exec(QStringLiteral("INSERT INTO object (id, path, `group`, class, name, config, active) VALUES "
                                    "(1, '/w', 'g', 'Witness', 'w', NULL, 1), (2, '/a', 'g', 'Node', 'a', NULL, 1),"
                                    "(3, '/b', 'g', 'Node', 'b', 'label=text', 1)")));
        // With an empty name the value is a call, not a property: start() runs on object 2.
        QVERIFY(exec(QStringLiteral("INSERT INTO object_property (id, object_id, name, value) VALUES "
                                    "(1, 2, '', 'start()')")));
        QVERIFY(exec(QStringLiteral("INSERT INTO object_connection (id, emiter_id, `signal`, receiver_id, `slot`, "
                                    "active) VALUES (1, '/a', '2ping(QString)', '/b', '1pong(QString)', 1)")));
        ObjectModel *model = ObjectModel::instance();
        LogCapture log;
        model->loadTable();
        // A second connection to :memory: would open another, empty database, so no reader may be
        // held here.
        QVERIFY(!Witness::sawReader);
        model->loadConnections();
        model->configureObjects();
        auto *a = qobject_cast<Node *>(model->findObject(QStringLiteral("/a")));
        auto *b = qobject_cast<Node *>(model->findObject(QStringLiteral("/b")));
        QVERIFY(a && b);
        QCOMPARE(a->calls, QStringList { "start()" });
        QCOMPARE(b->m_label, QStringLiteral("text"));
        emit a->ping(QStringLiteral("y"));
        QCOMPARE(b->calls, QStringList { "pong(y)" });
        QVERIFY2(!log.contains(QString(), QtCriticalMsg) && !log.contains(QString(), QtWarningMsg),
                 qPrintable(log.text()));
    }

    void loadConfigureAndWire_data() { TestDatabase::driverRows(); }
    // Follows one small configuration through all three steps and checks what each of them adds,
    // including the messages for rows that cannot be used.
    void loadConfigureAndWire()
    {
        QFETCH(QString, driver);
        if (!TestDatabase::available(driver))
            QSKIP(TestDatabase::skipReason());
        TestDatabase database(driver);
        QVERIFY(database.open());
        // With mask 3 the rows with active 1 and 2 are loaded and the one with 0 is not. Row 2 has
        // no path and is filed as /2.
        QVERIFY(exec(QStringLiteral("INSERT INTO object (id, path, `group`, class, name, config, active) VALUES "
                                    "(1, '/a', 'g', 'Node', 'first', 'label=x%3By;start()', 1),"
                                    "(2, NULL, 'g', 'Node', 'second', NULL, 2),"
                                    "(3, '/off', 'g', 'Node', 'inactive', NULL, 0),"
                                    "(4, '/bad', 'g', 'NoSuchClass', 'bad', NULL, 1)")));
        // The two values are treated differently on purpose: a%3Db belongs to a named property and
        // stays as written, while %41 in the call is decoded to A.
        QVERIFY(exec(QStringLiteral("INSERT INTO object_property (id, object_id, name, value) VALUES "
                                    "(1, 2, 'label', 'a%3Db'), (2, 2, '', 'pong(%41)')")));
        // Only the first row can be wired. The second lacks the digit before its signal, the third
        // names an unknown emitter, and the fourth is inactive.
        QVERIFY(exec(QStringLiteral(
            "INSERT INTO object_connection (id, emiter_id, `signal`, receiver_id, `slot`, active) VALUES "
            "(1, '/a', '2ping(QString)', '2', '1pong(QString)', 1),"
            "(2, '/a', 'ping(QString)', '2', '1pong(QString)', 1),"
            "(3, '/missing', '2ping(QString)', '2', '1pong(QString)', 1),"
            "(4, '/a', '2ping(QString)', '/a', '1pong(QString)', 0)")));

        ObjectModel *model = ObjectModel::instance();
        LogCapture log;
        model->loadTable();
        QVERIFY2(log.contains(QStringLiteral("Ne moze se kreirati objekat klase NoSuchClass")), qPrintable(log.text()));
        QCOMPARE(model->pathMap.keys(), (QStringList { "/2", "/a" }));
        auto *first = qobject_cast<Node *>(model->findObject(QStringLiteral("/a")));
        // An id without a slash finds the object too, which is how connection rows may name it.
        auto *second = qobject_cast<Node *>(model->findObject(QStringLiteral("2")));
        QVERIFY(first && second);
        QCOMPARE(first->objectName(), QStringLiteral("first"));
        QCOMPARE(first->id(), 1);
        // The registry keeps the text encoded; decoding is left to configureObjects().
        QCOMPARE(first->property("configString").toString(), QStringLiteral("label=x%3By;start()"));

        model->loadConnections();
        QVERIFY(log.contains(QStringLiteral(
            "error connecting signal ping(QString) of /a to slot 1pong(QString) of 2, connection 2 failed")));
        QVERIFY(log.contains(QStringLiteral(" emiter object id: /missing not found")));

        model->configureObjects();
        // The text is split at semicolons first and decoded afterwards: label=x%3By stays one item
        // and becomes x;y. Decoding first would cut the label to x and leave a stray y.
        QCOMPARE(first->m_label, QStringLiteral("x;y"));
        QCOMPARE(first->calls, QStringList { "start()" });
        // Property rows are taken as they are; a row without a name is a call with decoded arguments.
        QCOMPARE(second->m_label, QStringLiteral("a%3Db"));
        QCOMPARE(second->calls, QStringList { "pong(A)" });

        emit first->ping(QStringLiteral("hi"));
        // One new call, not two: the second connection row, with the same ends, must not have been
        // wired.
        QCOMPARE(second->calls, (QStringList { "pong(A)", "pong(hi)" }));
        // The inactive row would have wired the object to itself, and its own ping would appear
        // here.
        QCOMPARE(first->calls, QStringList { "start()" });
    }

    // A connection of an object that the start's mask left out is skipped quietly; a missing object is an error.
    void connectionsOfMaskedObjects_data() { TestDatabase::driverRows(); }
    // Names objects left out by the mask in the different forms a row can use, and checks that the
    // log speaks of the two that have no row at all.
    void connectionsOfMaskedObjects()
    {
        QFETCH(QString, driver);
        if (!TestDatabase::available(driver))
            QSKIP(TestDatabase::skipReason());
        TestDatabase database(driver);
        QVERIFY(database.open());
        // With mask 2, rows 1 and 2 pass, as 2 & 2 and 3 & 2 are both 2; rows 3 and 4 have active
        // 1, and 1 & 2 is 0.
        QVERIFY(exec(QStringLiteral("INSERT INTO object (id, path, `group`, class, name, config, active) VALUES "
                                    "(1, '/a', 'g', 'Node', 'a', NULL, 2),"
                                    "(2, '/b', 'g', 'Node', 'b', NULL, 3),"
                                    "(3, '/gui/touch', 'g', 'Node', 'touch', NULL, 1),"
                                    "(4, NULL, 'g', 'Node', 'screen', NULL, 1)")));
        // Rows 1 to 5 name a masked object by path, by id, or as /4 for the object without a path.
        // Rows 6 and 7 name objects found nowhere, and row 8 can be wired.
        QVERIFY(exec(QStringLiteral(
            "INSERT INTO object_connection (id, emiter_id, `signal`, receiver_id, `slot`, active) VALUES "
            "(1, '/gui/touch', '2ping(QString)', '/a', '1pong(QString)', 1),"
            "(2, '/a', '2ping(QString)', '/gui/touch', '1pong(QString)', 1),"
            "(3, '3', '2ping(QString)', '/a', '1pong(QString)', 1),"
            "(4, '/4', '2ping(QString)', '/a', '1pong(QString)', 1),"
            "(5, '/a', '2ping(QString)', '4', '1pong(QString)', 1),"
            "(6, '/missing', '2ping(QString)', '/a', '1pong(QString)', 1),"
            "(7, '/a', '2ping(QString)', '9', '1pong(QString)', 1),"
            "(8, '/a', '2ping(QString)', '/b', '1pong(QString)', 1)")));
        // A start without a display: the rows of mask 1 are not loaded.
        ObjectModel::active = QStringLiteral("2");
        ObjectModel *model = ObjectModel::instance();
        LogCapture log;
        model->loadTable();
        QCOMPARE(model->pathMap.keys(), (QStringList { "/a", "/b" }));
        // Seven of the eight rows find an end missing, five of them because of the mask, which
        // must leave no message.
        model->loadConnections();
        // Only the two objects that no row names are reported: once warned by the lookup, once an error.
        QCOMPARE(log.count(QString(), QtWarningMsg), 2);
        QCOMPARE(log.count(QString(), QtCriticalMsg), 2);
        QVERIFY2(log.contains(QStringLiteral(" emiter object id: /missing not found"), QtCriticalMsg),
                 qPrintable(log.text()));
        QVERIFY2(log.contains(QStringLiteral(" receiver object id: 9 not found"), QtCriticalMsg),
                 qPrintable(log.text()));

        auto *a = qobject_cast<Node *>(model->findObject(QStringLiteral("/a")));
        auto *b = qobject_cast<Node *>(model->findObject(QStringLiteral("/b")));
        QVERIFY(a && b);
        emit a->ping(QStringLiteral("x"));
        // The one usable row still has to be wired after all the skipped ones.
        QCOMPARE(b->calls, QStringList { "pong(x)" });
        // Completes the load; a reader kept since loadTable() ends with this step.
        model->configureObjects();
    }

    // Property rows of several objects, interleaved by id, reach each object in id order; objects named by
    // several connection rows are wired for each row.
    void rowsOfManyObjects_data() { TestDatabase::driverRows(); }
    // Mixes the rows of several objects so that grouping them by object can neither change their
    // order nor hand a row to a neighbour.
    void rowsOfManyObjects()
    {
        QFETCH(QString, driver);
        if (!TestDatabase::available(driver))
            QSKIP(TestDatabase::skipReason());
        TestDatabase database(driver);
        QVERIFY(database.open());
        // Splitting the text of /a at semicolons gives three items: label=x=y, an empty one and
        // label=plain. The empty one must not stop the last from being applied.
        QVERIFY(exec(QStringLiteral("INSERT INTO object (id, path, `group`, class, name, config, active) VALUES "
                                    "(1, '/a', 'g', 'Node', 'a', 'label=x=y;;label=plain', 1),"
                                    "(2, '/b', 'g', 'Node', 'b', NULL, 1),"
                                    "(3, '/c', 'g', 'Node', 'c', NULL, 1)")));
        // Inserted out of id order. Object 1 gets rows 3 and 5, object 2 gets 2, 4 and 9, and row
        // 7 belongs to an object that does not exist.
        QVERIFY(exec(QStringLiteral("INSERT INTO object_property (id, object_id, name, value) VALUES "
                                    "(5, 1, '', 'pong(five)'), (2, 2, '', 'pong(two)'), (3, 1, '', 'pong(three)'),"
                                    "(9, 2, 'label', 'last'), (4, 2, 'label', 'first'), (7, 99, 'label', 'none')")));
        // Object 1 emits to 2 and 3, and object 2 emits to 3. Rows 4 and 5 each have one end,
        // object 7, that is missing.
        QVERIFY(exec(QStringLiteral(
            "INSERT INTO object_connection (id, emiter_id, `signal`, receiver_id, `slot`, active) VALUES "
            "(1, '1', '2ping(QString)', '2', '1pong(QString)', 1),"
            "(2, '1', '2ping(QString)', '3', '1pong(QString)', 1),"
            "(3, '2', '2ping(QString)', '3', '1pong(QString)', 1),"
            "(4, '7', '2ping(QString)', '3', '1pong(QString)', 1),"
            "(5, '1', '2ping(QString)', '7', '1pong(QString)', 1)")));
        ObjectModel *model = ObjectModel::instance();
        LogCapture log;
        model->loadTable();
        model->loadConnections();
        QVERIFY(log.contains(QStringLiteral(" emiter object id: 7 not found")));
        QVERIFY(log.contains(QStringLiteral(" receiver object id: 7 not found")));
        model->configureObjects();
        auto *a = qobject_cast<Node *>(model->findObject(QStringLiteral("/a")));
        auto *b = qobject_cast<Node *>(model->findObject(QStringLiteral("/b")));
        auto *c = qobject_cast<Node *>(model->findObject(QStringLiteral("/c")));
        QVERIFY(a && b && c);
        // An item with two "=" is a call text without parentheses: refused, the next item still runs.
        QVERIFY(log.contains(QStringLiteral("method label=x=y not recognized label=x=y")));
        QCOMPARE(a->m_label, QStringLiteral("plain"));
        QCOMPARE(a->calls, (QStringList { "pong(three)", "pong(five)" }));
        QCOMPARE(b->calls, QStringList { "pong(two)" });
        // Row 4 set first, then row 9 set last; in insertion order the label would have ended as
        // first.
        QCOMPARE(b->m_label, QStringLiteral("last"));
        QVERIFY(c->calls.isEmpty());

        emit a->ping(QStringLiteral("from a"));
        emit b->ping(QStringLiteral("from b"));
        // Only the ping of a arrives, because pong() records its text and sends nothing on.
        QCOMPARE(b->calls, (QStringList { "pong(two)", "pong(from a)" }));
        QCOMPARE(c->calls, (QStringList { "pong(from a)", "pong(from b)" }));
    }

    // A configuration of many objects: every made object has its row, in id order, and each connection row finds
    // its objects by id as a single lookup would: the current id, and the first path filed with it.
    void manyObjectsWiredById_data() { TestDatabase::driverRows(); }
    // Wires a chain of 300 rows and then moves ids about between load and wiring, so a lookup by
    // the ids found in the table would give other connections than the expected ones.
    void manyObjectsWiredById()
    {
        QFETCH(QString, driver);
        if (!TestDatabase::available(driver))
            QSKIP(TestDatabase::skipReason());
        TestDatabase database(driver);
        QVERIFY(database.open());
        constexpr int kObjects = 300;
        QStringList objects;
        QStringList connections;
        // Every tenth row names a class that does not exist; each node pings the next one.
        for (int id = 1; id <= kObjects; ++id) {
            // Paths are padded to three digits so that path order agrees with id order: /n007
            // comes before /n010, where /n7 would come after /n10.
            objects.append(QStringLiteral("(%1, '/n%2', 'g', '%3', 'n%1', 1)")
                               .arg(id)
                               .arg(id, 3, 10, QLatin1Char('0'))
                               .arg(id % 10 == 0 ? QStringLiteral("Missing") : QStringLiteral("Node")));
            if (id < kObjects)
                connections.append(
                    QStringLiteral("(%1, '%1', '2ping(QString)', '%2', '1pong(QString)', 1)").arg(id).arg(id + 1));
        }
        // No row has id 500; this connection works only because node 5 takes that id before the
        // wiring.
        connections.append(QStringLiteral("(%1, '500', '2ping(QString)', '2', '1pong(QString)', 1)").arg(kObjects));
        QVERIFY(exec(QStringLiteral("INSERT INTO object (id, path, `group`, class, name, active) VALUES ")
                     + objects.join(QLatin1Char(','))));
        QVERIFY(exec(QStringLiteral(
                         "INSERT INTO object_connection (id, emiter_id, `signal`, receiver_id, `slot`, active) VALUES ")
                     + connections.join(QLatin1Char(','))));
        ObjectModel *model = ObjectModel::instance();
        LogCapture log;
        model->loadTable();
        // Thirty of the 300 rows name the missing class, which leaves 270.
        QCOMPARE(model->rowCount(), kObjects - kObjects / 10);
        for (int row = 0; row < model->rowCount(); ++row) {
            // Each ten ids give nine rows, so one id is skipped after every ninth row: row 8 is id
            // 9, row 9 is 9 + 1 + 1 = 11, and row 269 is 299.
            const int id = row + 1 + row / 9;
            QCOMPARE(model->rows.at(row)->id(), id);
            QCOMPARE(model->rows.at(row)->value(QStringLiteral("path")).toString(),
                     QStringLiteral("/n%1").arg(id, 3, 10, QLatin1Char('0')));
            QCOMPARE(model->rows.at(row)->value(QStringLiteral("class")).toString(), QStringLiteral("Node"));
        }
        // Node 5 takes another id after it was filed; a node filed before the others takes id 7 as well.
        model->findObject(QStringLiteral("/n005"))->setProperty("id", 500);
        Node extra;
        extra.setObjectName(QStringLiteral("extra"));
        extra.setProperty("id", 7);
        // The path /a sorts before /n007, so a lookup of id 7 finds extra first. Connection 6 then
        // ends at extra, and connection 7 starts there.
        model->registerObject(QStringLiteral("/a"), &extra);
        model->loadConnections();
        QVERIFY(log.contains(QStringLiteral(" emiter object id: 5 not found")));
        QVERIFY(log.contains(QStringLiteral(" receiver object id: 10 not found")));
        QVERIFY(log.contains(QStringLiteral(" emiter object id: 10 not found")));
        // All nodes ping before anything is compared, so a call that went to the wrong node is
        // seen wherever it landed.
        for (int id = 1; id <= kObjects; ++id) {
            if (id % 10 != 0)
                emit qobject_cast<Node *>(model->findObject(QStringLiteral("/n%1").arg(id, 3, 10, QLatin1Char('0'))))
                    ->ping(QString::number(id));
        }
        emit extra.ping(QStringLiteral("extra"));
        for (int id = 1; id <= kObjects; ++id) {
            if (id % 10 == 0)
                continue;
            const auto *node
                = qobject_cast<Node *>(model->findObject(QStringLiteral("/n%1").arg(id, 3, 10, QLatin1Char('0'))));
            QStringList expected;
            // Node 2 hears node 1 through connection 1 and node 5 through connection 300, in the
            // order of the pings.
            if (id == 2)
                expected = QStringList { "pong(1)", "pong(5)" };
            else if (id == 8)
                expected = QStringList { "pong(extra)" };
            else if (id != 1 && id != 5 && id != 6 && id != 7 && id % 10 != 1)
                expected = QStringList { QStringLiteral("pong(%1)").arg(id - 1) };
            QCOMPARE(node->calls, expected);
        }
        QCOMPARE(extra.calls, QStringList { "pong(6)" });
    }

    // Texts moved to property rows after the load: configuration takes the texts read again, once each.
    void configTextsReadAgain_data() { TestDatabase::driverRows(); }
    // Moves a configuration text from the object row to a property row between loading and
    // configuring, as a change of the tables at that moment would.
    void configTextsReadAgain()
    {
        QFETCH(QString, driver);
        if (!TestDatabase::available(driver))
            QSKIP(TestDatabase::skipReason());
        TestDatabase database(driver);
        QVERIFY(database.open());
        QVERIFY(exec(QStringLiteral("INSERT INTO object (id, path, `group`, class, name, config, active) VALUES "
                                    "(1, '/a', 'g', 'Node', 'a', 'label=old;start()', 1),"
                                    "(2, '/b', 'g', 'Node', 'b', 'label=kept', 1)")));
        ObjectModel *model = ObjectModel::instance();
        model->loadTable();
        QVERIFY(exec(QStringLiteral("UPDATE object SET config = '' WHERE id = 1")));
        QVERIFY(exec(QStringLiteral("INSERT INTO object_property (id, object_id, name, value) VALUES "
                                    "(1, 1, 'label', 'moved')")));
        // The objects still hold the texts from loadTable(). Without this call the old text would
        // be applied as well, and start() would run.
        model->reloadConfigTexts();
        auto *a = qobject_cast<Node *>(model->findObject(QStringLiteral("/a")));
        auto *b = qobject_cast<Node *>(model->findObject(QStringLiteral("/b")));
        QVERIFY(a && b);
        QCOMPARE(a->property("configString").toString(), QString());
        model->configureObjects();
        QCOMPARE(a->m_label, QStringLiteral("moved"));
        // The call was part of the emptied text, so none may arrive, neither from the old copy nor
        // twice.
        QVERIFY(a->calls.isEmpty());
        QCOMPARE(b->m_label, QStringLiteral("kept"));
    }

    // Rows the load's reader read before a write between the steps, by any connection, are read again: what was
    // written applies. The reader is gone once the last step returns.
    void writeBetweenSteps_data()
    {
        // Two moments are crossed with two connections for each driver; afterConnections false
        // means the write falls between loadTable() and loadConnections().
        QTest::addColumn<QString>("driver");
        QTest::addColumn<bool>("afterConnections");
        QTest::addColumn<bool>("ownConnection");
        for (const auto &driver : TestDatabase::drivers()) {
            for (const bool own : { false, true }) {
                const QByteArray connection = own ? ", own connection" : ", loader's connection";
                QTest::newRow(driver.first + "after loadTable" + connection) << driver.second << false << own;
                QTest::newRow(driver.first + "after loadConnections" + connection) << driver.second << true << own;
            }
        }
    }
    // Differs from writesDuringTheLoad() in that the tables change while no step is running, so
    // each later step has to notice by itself that the rows kept for it are old.
    void writeBetweenSteps()
    {
        QFETCH(QString, driver);
        QFETCH(bool, afterConnections);
        QFETCH(bool, ownConnection);
        if (!TestDatabase::available(driver))
            QSKIP(TestDatabase::skipReason());
        TestDatabase database(driver);
        QVERIFY(database.open());
        QVERIFY(exec(QStringLiteral("INSERT INTO object (id, path, `group`, class, name, config, active) VALUES "
                                    "(1, '/a', 'g', 'Node', 'a', NULL, 1), (2, '/b', 'g', 'Node', 'b', NULL, 1),"
                                    "(3, '/c', 'g', 'Node', 'c', NULL, 1)")));
        QVERIFY(exec(QStringLiteral(
            "INSERT INTO object_property (id, object_id, name, value) VALUES (1, 2, 'label', 'original')")));
        QVERIFY(exec(QStringLiteral("INSERT INTO object_connection (id, emiter_id, `signal`, receiver_id, `slot`, "
                                    "active) VALUES (1, '/a', '2ping(QString)', '/b', '1pong(QString)', 1)")));
        // One row is changed and one is added, so a check that compared nothing but the number of
        // rows would not be enough.
        const QStringList properties {
            QStringLiteral("UPDATE object_property SET value = 'changed' WHERE id = 1"),
            QStringLiteral(
                "INSERT INTO object_property (id, object_id, name, value) VALUES (2, 3, 'label', 'written')"),
        };
        const QString connection = QStringLiteral(
            "INSERT INTO object_connection (id, emiter_id, `signal`, receiver_id, `slot`, active) VALUES "
            "(2, '/a', '2ping(QString)', '/c', '1pong(QString)', 1)");
        const bool sqlite = driver == QLatin1String("QSQLITE");
        ObjectModel *model = ObjectModel::instance();
        LogCapture log;
        model->loadTable();
        // Kept for the next steps on a file; it has read every table before anything is written.
        QCOMPARE(RowPrefetch::alive(), sqlite ? 1 : 0);
        // Makes sure the reader holds the old rows; a write that came earlier might be read by
        // chance and prove nothing.
        awaitReaderDone();
        if (!afterConnections)
            writeRows(properties + QStringList { connection }, ownConnection);
        model->loadConnections();
        QCOMPARE(RowPrefetch::alive(), sqlite ? 1 : 0);
        // The connection row is left out here because the wiring is already done.
        if (afterConnections)
            writeRows(properties, ownConnection);
        model->configureObjects();
        QCOMPARE(RowPrefetch::alive(), 0);
        // Also asks for the connection itself, as the count of readers alone does not show that
        // the name has been removed.
        QVERIFY(!readerAtWork());
        auto *a = qobject_cast<Node *>(model->findObject(QStringLiteral("/a")));
        auto *b = qobject_cast<Node *>(model->findObject(QStringLiteral("/b")));
        auto *c = qobject_cast<Node *>(model->findObject(QStringLiteral("/c")));
        QVERIFY(a && b && c);
        QCOMPARE(b->m_label, QStringLiteral("changed"));
        QCOMPARE(c->m_label, QStringLiteral("written"));
        emit a->ping(QStringLiteral("x"));
        QCOMPARE(b->calls, QStringList { "pong(x)" });
        // The ping reaches c only if its connection row was there before loadConnections() ran.
        QCOMPARE(c->calls, afterConnections ? QStringList() : QStringList { "pong(x)" });
        QVERIFY2(!log.contains(QString(), QtCriticalMsg) && !log.contains(QString(), QtWarningMsg),
                 qPrintable(log.text()));
    }

    // A load that stops after a step, or begins again, leaves no reader once the thread's events are handled; the
    // steps called later read on the connection and give what they gave.
    void stoppedLoadLeavesNoReader_data()
    {
        QTest::addColumn<QString>("driver");
        // The number of load steps run before events are handled: 1 stops after loadTable(), 2
        // after loadConnections().
        QTest::addColumn<int>("steps");
        QTest::addColumn<bool>("again");
        for (const auto &driver : TestDatabase::drivers()) {
            QTest::newRow(driver.first + "after loadTable") << driver.second << 1 << false;
            QTest::newRow(driver.first + "after loadConnections") << driver.second << 2 << false;
            QTest::newRow(driver.first + "loaded again") << driver.second << 1 << true;
        }
    }
    // Leaves a load unfinished, lets the event loop run, and then takes the remaining steps to
    // show that they work without the reader.
    void stoppedLoadLeavesNoReader()
    {
        QFETCH(QString, driver);
        QFETCH(int, steps);
        QFETCH(bool, again);
        if (!TestDatabase::available(driver))
            QSKIP(TestDatabase::skipReason());
        TestDatabase database(driver);
        QVERIFY(database.open());
        QStringList objects;
        QStringList properties;
        for (int i = 1; i <= 200; ++i) {
            objects.append(QStringLiteral("(%1, '/n%1', 'g', 'Node', 'n%1', NULL, 1)").arg(i));
            properties.append(QStringLiteral("(%1, %1, 'label', 'l%1')").arg(i));
        }
        QVERIFY(exec(QStringLiteral("INSERT INTO object (id, path, `group`, class, name, config, active) VALUES ")
                     + objects.join(QLatin1Char(','))));
        QVERIFY(exec(QStringLiteral("INSERT INTO object_property (id, object_id, name, value) VALUES ")
                     + properties.join(QLatin1Char(','))));
        QVERIFY(exec(QStringLiteral("INSERT INTO object_connection (id, emiter_id, `signal`, receiver_id, `slot`, "
                                    "active) VALUES (1, '/n1', '2ping(QString)', '/n200', '1pong(QString)', 1)")));
        const bool sqlite = driver == QLatin1String("QSQLITE");
        ObjectModel *model = ObjectModel::instance();
        model->loadTable();
        if (again) {
            // The reader of the first load ends before the second one starts its own.
            model->shutdown();
            model->pathMap.clear();
            // shutdown() ends the reader at once, with no events handled in between.
            QCOMPARE(RowPrefetch::alive(), 0);
            model->loadTable();
            QCOMPARE(RowPrefetch::alive(), sqlite ? 1 : 0);
            // Called on top of a load that still holds its reader; the count below must be 1 and
            // not 2.
            model->loadTable();
        }
        QCOMPARE(RowPrefetch::alive(), sqlite ? 1 : 0);
        if (steps > 1)
            model->loadConnections();
        QCOMPARE(RowPrefetch::alive(), sqlite ? 1 : 0);
        // Until here the reader is kept for the next step, as the checks above show. Handling
        // events is the point at which a load not carried on gives it up.
        QCoreApplication::processEvents();
        QCOMPARE(RowPrefetch::alive(), 0);
        QVERIFY(!readerAtWork());
        // The objects were loaded more than once in this case, so only the reader is checked.
        if (again)
            return;
        // Runs the step that was left out, now without a reader; with steps 2 it has been done
        // already.
        if (steps < 2)
            model->loadConnections();
        model->configureObjects();
        QCOMPARE(RowPrefetch::alive(), 0);
        auto *first = qobject_cast<Node *>(model->findObject(QStringLiteral("/n1")));
        auto *last = qobject_cast<Node *>(model->findObject(QStringLiteral("/n200")));
        QVERIFY(first && last);
        QCOMPARE(first->m_label, QStringLiteral("l1"));
        QCOMPARE(last->m_label, QStringLiteral("l200"));
        emit first->ping(QStringLiteral("x"));
        QCOMPARE(last->calls, QStringList { "pong(x)" });
    }

    // The registry going away ends the reader it kept for the next steps.
    void destructorEndsTheReader()
    {
        TestDatabase database(QStringLiteral("QSQLITE"));
        QVERIFY(database.open());
        QVERIFY(exec(QStringLiteral("INSERT INTO object (id, path, `group`, class, name, config, active) VALUES "
                                    "(1, '/a', 'g', 'Node', 'a', NULL, 1)")));
        ObjectModel *model = ObjectModel::instance();
        model->loadTable();
        QCOMPARE(RowPrefetch::alive(), 1);
        // Copied before the delete, because the list cannot be asked for once the registry is
        // gone.
        const QList<QObject *> owned = model->ownedObjects();
        QCOMPARE(owned.size(), 1);
        delete model;
        // With the static pointer back at null, the next call of instance() can make a new
        // registry instead of returning a deleted one.
        QCOMPARE(ObjectModel::one, nullptr);
        QCOMPARE(RowPrefetch::alive(), 0);
        QVERIFY(!readerAtWork());
        // Deleting the registry leaves its objects alive, unlike shutdown(), so the test deletes
        // them itself.
        qDeleteAll(owned);
        // The next tests use a registry of their own.
        initTestCase();
    }

    void activityMask_data()
    {
        QTest::addColumn<QString>("mask");
        QTest::addColumn<QStringList>("paths");
        // A row is loaded when its active value and the mask share a bit: 1, 2 and 3 each share
        // one with mask 3, while 0 shares none with any mask.
        QTest::newRow("default") << "3" << QStringList { "/1", "/2", "/3" };
        QTest::newRow("bit 1 only") << "2" << QStringList { "/2", "/3" };
        // A text that is no number selects nothing, which is not the same as falling back to the
        // default.
        QTest::newRow("not a number") << "x" << QStringList();
    }

    void activityMask()
    {
        QFETCH(QString, mask);
        QFETCH(QStringList, paths);
        TestDatabase database(QStringLiteral("QSQLITE"));
        QVERIFY(database.open());
        // Without paths the objects are filed as / and their id, so the keys of pathMap tell
        // directly which rows passed.
        QVERIFY(exec(QStringLiteral("INSERT INTO object (id, path, `group`, class, name, active) VALUES "
                                    "(1, NULL, 'g', 'Node', 'a', 1), (2, NULL, 'g', 'Node', 'b', 2),"
                                    "(3, NULL, 'g', 'Node', 'c', 3), (4, NULL, 'g', 'Node', 'd', 0)")));
        // Set after init(), which has just put the default back, and before loadTable(), which
        // reads it.
        ObjectModel::active = mask;
        ObjectModel::instance()->loadTable();
        QCOMPARE(ObjectModel::instance()->pathMap.keys(), paths);
    }
};

// Creates a QCoreApplication without a GUI; the application object is needed because
// stoppedLoadLeavesNoReader() handles events.
QTEST_GUILESS_MAIN(TestObjectTables)
#include "tst_objecttables.moc"
