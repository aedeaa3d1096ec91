/*
 * Covers the path of user records: the first UserModel::instance() on an empty table writes two
 * default users, load() or a failed find() brings rows into the model, and update() takes records
 * from JSON. The tests that read the table run once for each driver and empty it first, so that
 * the starting state is known. The others build their records from JSON alone and open no
 * database. The model is kept between calls, so it is reset after every test.
 */
#include "core/serviceowner.h"
#include "database/baza.h"
#include "logcapture.h"
#include "testdatabase.h"
#include "users/user.h"
#include "users/usermodel.h"

#include <QAbstractItemModelTester>
#include <QJsonArray>
#include <QJsonObject>
#include <QSqlQuery>
#include <QTest>

// Users of table user: the default users of an empty table, the server's snapshot and the change test.
class TestUserModel : public QObject
{
    Q_OBJECT

private:
    // Builds a record without a database or a model. It is returned by value, so User has to stay
    // copyable or movable.
    static User user(const QJsonObject &object)
    {
        User record;
        record.loadJsonObject(object);
        return record;
    }

private slots:
    void cleanup()
    {
        // Without this the next driver row would be handed the model that was filled from the
        // previous database.
        ServiceOwner::resetTables();
        TestDatabase::closeAll();
    }

    void emptyTableGetsTwoDefaultUsers_data() { TestDatabase::driverRows(); }
    void emptyTableGetsTwoDefaultUsers()
    {
        const auto database = TestDatabase::openForRow();
        if (!database)
            return;
        QVERIFY(TestDatabase::exec(QStringLiteral("DELETE FROM user")));
        LogCapture log;
        UserModel *model = UserModel::instance();
        // The second call must neither make another model nor add users again; the count of 2
        // below depends on it.
        QCOMPARE(UserModel::instance(), model);
        QCOMPARE(model->objectName(), QStringLiteral("UserModel"));
        // The new rows show at the next load only.
        QCOMPARE(model->rowCount(), 0);
        QVERIFY(log.contains(QStringLiteral("Kreiranje root korisnika")));
        // QDebug puts a QString in quotes and a space between items, so the text has to match down
        // to both spaces.
        QVERIFY(log.contains(QStringLiteral("Kreiran korisnik  \"morvant\"")));
        QCOMPARE(TestDatabase::value(QStringLiteral("SELECT COUNT(*) FROM user")).toInt(), 2);
        // The digest is written out instead of computed, so a change in the digest function shows
        // here as well.
        QCOMPARE(
            TestDatabase::value(QStringLiteral("SELECT password_hash FROM user WHERE username = 'morvant'")).toString(),
            QStringLiteral("b4c92676a10d0f4e7d9543a9d80abfd4"));
        QCOMPARE(
            TestDatabase::value(
                QStringLiteral("SELECT password_hash FROM user WHERE username = '%1'").arg(UserModel::secondUserName()))
                .toString(),
            User::passwordDigest(UserModel::secondUserPassword()));
        // Three columns are checked in one number: flags 0, plus 10 for visible 1, plus 100 for
        // active 1, gives 110.
        QCOMPARE(TestDatabase::value(QStringLiteral("SELECT flags + 10 * visible + 100 * active FROM user "
                                                    "WHERE username = 'morvant'"))
                     .toInt(),
                 110);
        // No digest reaches the log.
        QVERIFY(!log.text().contains(QStringLiteral("b4c92676a10d0f4e7d9543a9d80abfd4")));

        // The table is no longer empty, so this load shows the two users and must not add more.
        model->load();
        QCOMPARE(model->rowCount(), 2);
        QCOMPARE(TestDatabase::value(QStringLiteral("SELECT COUNT(*) FROM user")).toInt(), 2);
    }

    // The default users of a first start, made after the load, are found all the same: the table is read again.
    void findReadsUsersMadeAfterTheLoad_data() { TestDatabase::driverRows(); }
    void findReadsUsersMadeAfterTheLoad()
    {
        const auto database = TestDatabase::openForRow();
        if (!database)
            return;
        QVERIFY(TestDatabase::exec(QStringLiteral("DELETE FROM user")));
        UserModel *model = UserModel::instance();
        QCOMPARE(model->rowCount(), 0);
        // The id is asked for, because numbering need not start again at 1 after the rows were
        // deleted.
        const int root = TestDatabase::value(QStringLiteral("SELECT id FROM user WHERE username = 'morvant'")).toInt();
        QVERIFY(root > 0);
        // The model is still empty, so the id is not found at first and the table is read again;
        // that is how the row count goes from 0 to 2.
        User *user = model->find(root);
        QVERIFY(user);
        QCOMPARE(user->username(), QStringLiteral("morvant"));
        QCOMPARE(model->rowCount(), 2);
        // A second search returns the same object, so the pointer from the first one is still
        // good.
        QCOMPARE(model->find(root), user);
        QVERIFY(!model->find(0));
        // An id the table does not have ends in null, and looking for it must not double the rows:
        // there are still 2.
        QVERIFY(!model->find(root + 1000));
        QCOMPARE(model->rowCount(), 2);
    }

    void digestIsLowercaseMd5()
    {
        QCOMPARE(User::passwordDigest(QString()), QStringLiteral("d47674ac2c7e54972b55dccb0338e717"));
        // A letter outside ASCII ties down the text encoding too, since the digest depends on the
        // bytes the letter is turned into.
        QCOMPARE(User::passwordDigest(QStringLiteral("č")), QStringLiteral("aea9cc5fedd17a829fb4061798351530"));
    }

    void dataColumns_data() { TestDatabase::driverRows(); }
    void dataColumns()
    {
        const auto database = TestDatabase::openForRow();
        if (!database)
            return;
        QVERIFY(TestDatabase::exec(QStringLiteral("DELETE FROM user")));
        // The higher id is inserted first, yet row 0 is expected to be id 2, so the model orders
        // its rows by id and not by insertion.
        QVERIFY(TestDatabase::exec(QStringLiteral("INSERT INTO user (id, username, password_hash, version) VALUES "
                                                  "(4, 'ana', 'x', 7), (2, 'bojan', 'y', NULL)")));
        UserModel model;
        // Attached before the load, so the tester also sees the signals sent while rows are added.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.load();
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(model.columnCount(), 5);
        QCOMPARE(model.data(model.index(0, 0)).toInt(), 2);
        QCOMPARE(model.data(model.index(0, 1)).toString(), QStringLiteral("bojan"));
        // Comparing with a QVariant tells a real 0 from an invalid value, which toInt() would also
        // turn into 0. A NULL version is shown as 0.
        QCOMPARE(model.data(model.index(0, 4)), QVariant(0));
        QCOMPARE(model.data(model.index(1, 4)).toInt(), 7);
        // Columns 2 and 3 are counted in the 5 but give no value.
        QVERIFY(!model.data(model.index(1, 2)).isValid());
        QVERIFY(!model.data(model.index(1, 3)).isValid());
        // The name is given for display only; the edit role gets nothing even in a column that has
        // text.
        QVERIFY(!model.data(model.index(1, 1), Qt::EditRole).isValid());
    }

    void updateTakesTheSnapshot()
    {
        UserModel model;
        // Two objects share id 2. The later one wins, so three objects give two rows and user 2 is
        // called c.
        const QJsonArray array { QJsonObject { { "id", 1 }, { "username", "a" }, { "email", "" } },
                                 QJsonObject { { "id", 2 }, { "username", "b" }, { "email", "b@x.me" } },
                                 QJsonObject { { "id", 2 }, { "username", "c" } } };
        model.update(array);
        QCOMPARE(model.rowCount(), 2);
        // An empty e-mail is not stored as an empty text: the key is missing altogether.
        QVERIFY(!model.idMap.value(1)->contains(QStringLiteral("email")));
        QCOMPARE(static_cast<User *>(model.idMap.value(2))->username(), QStringLiteral("c"));
        // The queue holds one entry for each id, not one for each object received.
        QCOMPARE(model.insertQueue.size(), 2);
        model.update(QJsonArray { QJsonObject { { "id", 2 }, { "username", "b" }, { "email", "b@x.me" } } });
        QCOMPARE(static_cast<User *>(model.idMap.value(2))->email(), QStringLiteral("b@x.me"));
    }

    // Each row lists only the fields that differ from the held record, and changed tells whether
    // the difference is to count.
    void changeTest_data()
    {
        QTest::addColumn<QJsonObject>("incoming");
        QTest::addColumn<bool>("changed");
        // The held record: id 5, version 3.
        QTest::newRow("same") << QJsonObject {} << false;
        // Flags, active and home_id may differ without the record being taken as changed.
        QTest::newRow("flags only") << QJsonObject { { "flags", 8 } } << false;
        QTest::newRow("active only") << QJsonObject { { "active", 0 } } << false;
        QTest::newRow("home only") << QJsonObject { { "home_id", 9 } } << false;
        QTest::newRow("name") << QJsonObject { { "name", "Other" } } << true;
        // Visible is compared as yes or no: 1 and 2 are both yes, while 0 differs from 1.
        QTest::newRow("visible 1 against 2") << QJsonObject { { "visible", 2 } } << false;
        QTest::newRow("visible 0") << QJsonObject { { "visible", 0 } } << true;
        QTest::newRow("password") << QJsonObject { { "password_hash", "zz" } } << true;
        QTest::newRow("email") << QJsonObject { { "email", "n@x.me" } } << true;
        QTest::newRow("status key") << QJsonObject { { "status", "ok" } } << true;
        QTest::newRow("newer version") << QJsonObject { { "version", 4 } } << true;
        // A different version counts in either direction, so 2 against the held 3 is a change just
        // as 4 is.
        QTest::newRow("older version") << QJsonObject { { "version", 2 } } << true;
        // Records with different ids are never a change of one another, even with a new name and
        // version 9.
        QTest::newRow("other id") << QJsonObject { { "id", 6 }, { "name", "x" }, { "version", 9 } } << false;
    }
    void changeTest()
    {
        QFETCH(QJsonObject, incoming);
        QFETCH(bool, changed);
        const QJsonObject held { { "id", 5 },      { "version", 3 },  { "username", "ana" }, { "password_hash", "h" },
                                 { "visible", 1 }, { "name", "Ana" }, { "flags", 0 },        { "active", 1 },
                                 { "home_id", 1 } };
        QJsonObject next = held;
        // insert() replaces a key that is there and adds one that is not, so next is the held
        // record with the row's fields laid over it.
        for (auto it = incoming.begin(); it != incoming.end(); ++it)
            next.insert(it.key(), it.value());
        // The operator is a change test and not an ordering: the incoming record stands on the
        // left, the held one on the right.
        QCOMPARE(user(next) > user(held), changed);
    }

    void debugForm()
    {
        User record = user(QJsonObject { { "id", 3 }, { "username", "ana" } });
        QString text;
        // The temporary stream ends with the statement, so the text is complete on the next line.
        // trimmed() there drops a space QDebug may leave at the end.
        QDebug(&text) << record;
        QCOMPARE(text.trimmed(), QStringLiteral("Korisnik: 3 - ana"));
    }
};

QTEST_GUILESS_MAIN(TestUserModel)
#include "tst_usermodel.moc"
