/*
 * Checks SubjectGraph, a record that links a parent subject to a child subject within a named
 * layer. The readers are tested on a loaded row and the debug text on a record filled by hand. The
 * last test saves two subjects and their link on each driver and reads the link back.
 */
#include "database/subject.h"
#include "database/subjectgraph.h"
#include "testdatabase.h"
#include "testrecords.h"

#include <QTest>

// The subject link record: its table, readers and debug form.
class TestSubjectGraph : public QObject
{
    Q_OBJECT

private slots:
    void readers_data()
    {
        QTest::addColumn<QVariant>("layer");
        QTest::addColumn<QVariant>("parent");
        QTest::addColumn<QVariant>("child");
        QTest::addColumn<QString>("expectedLayer");
        QTest::addColumn<int>("expectedParent");
        QTest::addColumn<int>("expectedChild");

        QTest::newRow("values") << QVariant("zona") << QVariant(3) << QVariant(4) << "zona" << 3 << 4;
        // A NULL layer reads as empty text and a NULL id as 0, so 0 stands for no subject at that
        // end of the link.
        QTest::newRow("NULL columns") << QVariant(QVariant::String) << QVariant(QVariant::Int)
                                      << QVariant(QVariant::Int) << "" << 0 << 0;
    }
    void readers()
    {
        QFETCH(QVariant, layer);
        QFETCH(QVariant, parent);
        QFETCH(QVariant, child);

        SubjectGraph link;
        link.loadRecord(sqlRow({ { "id", 9 }, { "layer", layer }, { "parent_id", parent }, { "child_id", child } }));
        // QTEST compares with the named column of the data row, so the expected values need no
        // QFETCH.
        QTEST(link.layer(), "expectedLayer");
        QTEST(link.parentId(), "expectedParent");
        QTEST(link.childId(), "expectedChild");
        QCOMPARE(link.tableName(), QStringLiteral("subject_graph"));
    }

    void debugForm()
    {
        SubjectGraph link;
        link.setId(5);
        link.insert(QStringLiteral("layer"), QStringLiteral("zona"));
        link.setName(QStringLiteral("Ulaz"));
        QString text;
        QDebug(&text) << link;
        // The layer comes before the id and the name after it, both in quotes.
        QCOMPARE(text, QStringLiteral("Subjekat \"zona\": 5 - \"Ulaz\""));
    }

    void linkOfSavedSubjects_data() { TestDatabase::driverRows(); }
    void linkOfSavedSubjects()
    {
        const auto database = openTestDatabase();
        if (!database)
            return;

        Subject area;
        area.setName(QStringLiteral("Parking"));
        Subject group;
        group.setName(QStringLiteral("Zaposleni"));
        // Both subjects are saved before the link is filled, because their ids exist only after
        // that and the link stores them.
        QVERIFY(area.dbSave());
        QVERIFY(group.dbSave());
        SubjectGraph link;
        link.insert(QStringLiteral("layer"), QStringLiteral("pristup"));
        link.insert(QStringLiteral("parent_id"), area.id());
        link.insert(QStringLiteral("child_id"), group.id());
        QVERIFY(link.dbSave());

        SubjectGraph read;
        read.dbSelect(link.id());
        QCOMPARE(read.layer(), QStringLiteral("pristup"));
        QCOMPARE(read.parentId(), area.id());
        QCOMPARE(read.childId(), group.id());
        // The linked subjects' names are not looked up.
        QCOMPARE(read.parentName(), QString());
        QCOMPARE(read.childName(), QString());
    }
};

QTEST_GUILESS_MAIN(TestSubjectGraph)
#include "tst_subjectgraph.moc"
