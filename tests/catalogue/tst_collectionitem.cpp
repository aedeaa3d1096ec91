/*
 * Checks the record that puts an item into a group: its debug text and operator>, the test for
 * whether a server record changes the held one. The cases are built from one base record with
 * single fields replaced, and the two sides are then made by fromJson() and fromRow() so that both
 * sources are compared with each other.
 */
#include "catalogue.h"
#include "catalogue/collectionitem.h"

#include <QJsonObject>
#include <QTest>

// The debug form and the change test of a group link.
class TestCollectionItem : public QObject
{
    Q_OBJECT

private slots:
    void debugForm()
    {
        QScopedPointer<CollectionItem> link(
            fromRow<CollectionItem>({ { "id", 4 }, { "collection_id", 2 }, { "item_id", 1 } }));
        // The group is printed before the item, so 2 is collection_id and 1 is item_id. Both
        // appear as variants, unlike the id.
        QCOMPARE(debugText(*link).trimmed(),
                 QStringLiteral("Veza Kolekcija-> artikal:  4 QVariant(qlonglong, 2) QVariant(qlonglong, 1)"));
    }

    void changeTest_data()
    {
        QTest::addColumn<QJsonObject>("incoming");
        QTest::addColumn<QJsonObject>("held");
        QTest::addColumn<bool>("changed");
        const QJsonObject held { { "id", 1 }, { "collection_id", 2 }, { "item_id", 3 }, { "version", 5 } };
        // The base is captured by reference and copied inside, so no row can alter the base that
        // the later rows use.
        const auto with = [&held](const QString &key, const QJsonValue &value) {
            QJsonObject changed = held;
            changed.insert(key, value);
            return changed;
        };
        QTest::newRow("same") << held << held << false;
        QTest::newRow("collection_id") << with("collection_id", 7) << held << true;
        QTest::newRow("item_id") << with("item_id", 7) << held << true;
        // NULL equals NULL here, unlike in SQL, while NULL against the number 3 is a change.
        QTest::newRow("NULL on both") << with("item_id", QJsonValue::Null) << with("item_id", QJsonValue::Null)
                                      << false;
        QTest::newRow("NULL against a number") << with("item_id", QJsonValue::Null) << held << true;
        // Version 4 against a held 5 is still a change: any difference counts, in either
        // direction.
        QTest::newRow("lower version") << with("version", 4) << held << true;
        QTest::newRow("other id") << with("id", 2) << held << false;
        // A differing item_id means nothing when the ids are 2 and 1, because the two records are
        // then not the same link.
        QTest::newRow("other id and item_id") << with("id", 2) << with("item_id", 9) << false;
    }
    void changeTest()
    {
        QFETCH(QJsonObject, incoming);
        QFETCH(QJsonObject, held);
        QFETCH(bool, changed);
        // The order of the operands matters to the reader: the incoming record stands on the left
        // and the held one on the right.
        QScopedPointer<CollectionItem> a(fromJson<CollectionItem>(incoming));
        QScopedPointer<CollectionItem> b(fromRow<CollectionItem>(held));
        QCOMPARE(*a > *b, changed);
    }
};

QTEST_MAIN(TestCollectionItem)
#include "tst_collectionitem.moc"
