/*
 * Checks the record that links a child group to a parent group: its debug text and operator>,
 * which tells whether a server record changes the held one. The data rows vary one field at a time
 * from a common base, and changeTest() builds the two sides in different ways before it compares
 * them.
 */
#include "catalogue.h"
#include "catalogue/collectiongraph.h"

#include <QJsonObject>
#include <QTest>

// The debug form and the change test of a group link.
class TestCollectionGraph : public QObject
{
    Q_OBJECT

private slots:
    void debugForm()
    {
        QScopedPointer<CollectionGraph> link(
            fromRow<CollectionGraph>({ { "id", 4 }, { "child_id", 2 }, { "parent_id", 1 } }));
        // The child comes before the parent in the text: 2 is child_id and 1 is parent_id, the
        // reverse of the column order in the model.
        QCOMPARE(debugText(*link).trimmed(),
                 QStringLiteral("Veza Kolekcija:  4 QVariant(qlonglong, 2) QVariant(qlonglong, 1)"));
    }

    void changeTest_data()
    {
        QTest::addColumn<QJsonObject>("incoming");
        QTest::addColumn<QJsonObject>("held");
        QTest::addColumn<bool>("changed");
        const QJsonObject held { { "id", 1 }, { "child_id", 2 }, { "parent_id", 3 }, { "version", 5 } };
        // Inserting an existing key overwrites its value, so the copy keeps the same four keys as
        // the base.
        const auto with = [&held](const QString &key, const QJsonValue &value) {
            QJsonObject changed = held;
            changed.insert(key, value);
            return changed;
        };
        QTest::newRow("same") << held << held << false;
        QTest::newRow("child_id") << with("child_id", 7) << held << true;
        QTest::newRow("parent_id") << with("parent_id", 7) << held << true;
        // Two NULL parents are equal. A group directly under the root has a NULL parent, and it
        // would otherwise look changed at each merge.
        QTest::newRow("NULL on both") << with("parent_id", QJsonValue::Null) << with("parent_id", QJsonValue::Null)
                                      << false;
        QTest::newRow("NULL against a number") << with("parent_id", QJsonValue::Null) << held << true;
        // A version that went down still counts as a change, since the test asks only whether it
        // differs.
        QTest::newRow("lower version") << with("version", 4) << held << true;
        QTest::newRow("other id") << with("id", 2) << held << false;
        // The id is decisive: with ids 2 and 1 the differing parent_id is not looked at as a
        // change.
        QTest::newRow("other id and parent_id") << with("id", 2) << with("parent_id", 9) << false;
    }
    void changeTest()
    {
        QFETCH(QJsonObject, incoming);
        QFETCH(QJsonObject, held);
        QFETCH(bool, changed);
        QScopedPointer<CollectionGraph> a(fromJson<CollectionGraph>(incoming));
        // The held side goes through the database form of the record, so numbers read from JSON
        // and from a row must compare as equal for the unchanged case to pass.
        QScopedPointer<CollectionGraph> b(fromRow<CollectionGraph>(held));
        QCOMPARE(*a > *b, changed);
    }
};

QTEST_MAIN(TestCollectionGraph)
#include "tst_collectiongraph.moc"
