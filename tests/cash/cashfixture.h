#pragma once

#include "cash/banknote.h"
#include "testdatabase.h"
#include "testprogram.h"

#include <QMap>
#include <QPair>
#include <QProcess>
#include <QTest>
#include <QThread>

#include <cstdio>
#include <memory>

// The banknote catalogue and the stock subjects the cash tests book on, the stock figures they compare, and the
// child process a test kills to see what a restart finds.
namespace cashfixture {

// The escrow subject of openDatabase. A coin changer's escrow counts the coins of a payment without moves of its
// own: its rows are left out where they are compared with item_log.
constexpr int escrowSubject = 3;

// A fresh, open database of the driver in the current row's column "driver", with one catalogue item per
// denomination (its value in cents as id) and the subjects 3 to 6. Null when the row is skipped or failed.
inline std::unique_ptr<TestDatabase> openDatabase()
{
    auto database = TestDatabase::openForRow();
    if (!database)
        return nullptr;
    QStringList items;
    for (int cents : { 5, 10, 20, 50, 100, 200, 250, 500, 1000, 2000, 2050, 5000, 12000 })
        items.append(QStringLiteral("(%1, 'novcanica %1', %2)").arg(cents).arg(cents / 100.0));
    if (!TestDatabase::exec(QStringLiteral("INSERT INTO item (id, name, price) VALUES ") + items.join(QLatin1Char(',')))
        || !TestDatabase::exec(QStringLiteral("INSERT INTO subject (id, name, type) VALUES (3, 'Escrow', 'escrow'), "
                                              "(4, 'Kasa', 'cashbox'), (5, 'Recycler', 'stock'), "
                                              "(6, 'Kupac', 'customer')"))) {
        QTest::qFail("the catalogue was not stored", __FILE__, __LINE__);
        return nullptr;
    }
    return database;
}

// The subject's rows as "item_id:quantity", by item id; quantities as whole numbers.
inline QStringList rows(int subject)
{
    return TestDatabase::column(QStringLiteral("SELECT %1 FROM item_stock WHERE subject_id = %2 ORDER BY item_id")
                                    .arg(Baza::dbType == QLatin1String("QMYSQL")
                                             ? QStringLiteral("CONCAT(item_id, ':', CAST(quantity AS SIGNED))")
                                             : QStringLiteral("item_id || ':' || CAST(quantity AS INTEGER)"))
                                    .arg(subject));
}

// A row of item_stock for the subject, before the stocks load it.
inline bool storeRow(int subject, const QString &banknote, int count)
{
    return TestDatabase::exec(
        QStringLiteral("INSERT INTO item_stock (subject_id, item_id, quantity) VALUES (%1, %2, %3)")
            .arg(subject)
            .arg(Banknote(banknote).intValue())
            .arg(count));
}

// Every item_log row as "item source destination count", in the order written.
inline QStringList logRows()
{
    return TestDatabase::column(
        Baza::dbType == QLatin1String("QMYSQL")
            ? QStringLiteral("SELECT CONCAT(item_id, ' ', IFNULL(source_id, 0), ' ', IFNULL(destination_id, 0), ' ', "
                             "count) FROM item_log ORDER BY id")
            : QStringLiteral("SELECT item_id || ' ' || IFNULL(source_id, 0) || ' ' || IFNULL(destination_id, 0) || ' ' "
                             "|| count FROM item_log ORDER BY id"));
}

// Quantities by subject and item.
using Figures = QMap<QPair<int, int>, int>;

// The start figures plus every move of item_log, the zero ones left out. A row that does not read stands as the
// figure (-1, -1), so that no comparison passes.
inline Figures replayLog(Figures totals)
{
    for (const QString &row : logRows()) {
        const QStringList parts = row.split(QLatin1Char(' '));
        if (parts.size() != 4) {
            qWarning() << "item_log row does not read:" << row;
            return { { qMakePair(-1, -1), 1 } };
        }
        const int item = parts.at(0).toInt();
        const int count = parts.at(3).toInt();
        if (parts.at(1) != QLatin1String("0"))
            totals[qMakePair(parts.at(1).toInt(), item)] -= count;
        if (parts.at(2) != QLatin1String("0"))
            totals[qMakePair(parts.at(2).toInt(), item)] += count;
    }
    for (auto it = totals.begin(); it != totals.end();)
        it = it.value() == 0 ? totals.erase(it) : it + 1;
    return totals;
}

// Every stock figure as "subject/item:quantity" from item_stock, by subject then item; a subject that keeps
// counts without moves of its own may be left out.
inline QStringList stockRows(int leftOut = 0)
{
    return TestDatabase::column(
        QStringLiteral(
            "SELECT %1 FROM item_stock WHERE quantity <> 0 AND subject_id <> %2 ORDER BY subject_id, item_id")
            .arg(Baza::dbType == QLatin1String("QMYSQL")
                     ? QStringLiteral("CONCAT(subject_id, '/', item_id, ':', CAST(quantity AS SIGNED))")
                     : QStringLiteral("subject_id || '/' || item_id || ':' || CAST(quantity AS INTEGER)"))
            .arg(leftOut));
}

// The same figures from the start rows plus item_log: equal to stockRows when each move is booked once in both.
inline QStringList stockFromLog(const Figures &start)
{
    const Figures totals = replayLog(start);
    QStringList rows;
    for (auto it = totals.constBegin(); it != totals.constEnd(); ++it)
        rows.append(QStringLiteral("%1/%2:%3").arg(it.key().first).arg(it.key().second).arg(it.value()));
    return rows;
}

// In a child process run by ChildRun: true when this process runs the current test function for its parent.
inline bool runsAsChild()
{
    return qEnvironmentVariable("KASA_CASH_CHILD") == QLatin1String(QTest::currentTestFunction());
}

// In the child: opens the parent's database.
inline bool connectAsChild()
{
    Baza::dbType = qEnvironmentVariable("KASA_CASH_DRIVER");
    Baza::dbName = qEnvironmentVariable("KASA_CASH_NAME");
    Baza::dbUsername = qEnvironmentVariable("KASA_CASH_USER");
    Baza::dbHost = QStringLiteral("localhost");
    Baza::setDbPassword(QStringLiteral("Tajna-lozinka-7"));
    return Baza::instance()->dbConnect();
}

// In the child: tells the parent it got to the step of the marker.
inline void tellParent(const char *marker)
{
    fputs(marker, stdout);
    fputc('\n', stdout);
    fflush(stdout);
}

// In the child: tells the parent it got where it should be killed, and waits for that.
inline void waitToBeKilled(const char *marker)
{
    tellParent(marker);
    QThread::sleep(600);
}

// One test function of this program run in a child process on the test's database, which the test kills. The
// parent's connections are closed first, so that the child opens the database on its own.
class ChildRun
{
public:
    explicit ChildRun(const TestDatabase &database)
        : environment(QProcessEnvironment::systemEnvironment())
    {
        TestDatabase::closeAll();
        environment.insert(QStringLiteral("KASA_CASH_DRIVER"), database.driver());
        environment.insert(QStringLiteral("KASA_CASH_NAME"), database.name());
        environment.insert(QStringLiteral("KASA_CASH_USER"), database.user());
    }
    ~ChildRun()
    {
        if (child.state() != QProcess::NotRunning) {
            child.kill();
            child.waitForFinished(60000);
        }
    }

    // Starts the function and reads the child's output until the marker line. False, the test failed, when the
    // child ends or falls silent before it.
    bool startUntil(const QString &function, const QByteArray &marker) { return start(function) && readUntil(marker); }

    bool start(const QString &function)
    {
        environment.insert(QStringLiteral("KASA_CASH_CHILD"), function);
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::SeparateChannels);
        child.start(testprogram::program(), testprogram::arguments({ function }));
        if (child.waitForStarted(60000))
            return true;
        QTest::qFail("the child did not start", __FILE__, __LINE__);
        return false;
    }

    bool readUntil(const QByteArray &marker)
    {
        const QByteArray line = marker + '\n';
        while (!m_output.contains(line) && child.state() == QProcess::Running) {
            if (!child.waitForReadyRead(90000))
                break;
            m_output += child.readAllStandardOutput();
        }
        if (m_output.contains(line))
            return true;
        QTest::qFail((m_output + child.readAllStandardError()).constData(), __FILE__, __LINE__);
        return false;
    }

    // Starts the function and kills the child once it told the marker. False, the test failed, when it did not
    // get there or did not end as killed.
    bool killAt(const QString &function, const QByteArray &marker) { return startUntil(function, marker) && kill(); }

    // Kills the child. False, the test failed, unless it ended as killed.
    bool kill()
    {
        child.kill();
        if (!child.waitForFinished(60000)) {
            QTest::qFail("the killed child did not end", __FILE__, __LINE__);
            return false;
        }
        if (child.exitStatus() != QProcess::CrashExit) {
            QTest::qFail("the child was not killed: it ended on its own", __FILE__, __LINE__);
            return false;
        }
        return true;
    }

    // The child's environment; a test adds its own values before the start.
    QProcessEnvironment environment;
    QProcess child;

private:
    QByteArray m_output;
};

} // namespace cashfixture
