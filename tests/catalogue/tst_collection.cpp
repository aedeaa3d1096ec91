/*
 * Checks a single item group without a database or a model: the shared root, a group's row and
 * item count as worked out from its lists, its debug text, and operator>, which decides whether a
 * server record differs from the held one. The tree is wired by hand from stack objects, and both
 * the children and parents lists have to be filled, since nothing here links one from the other.
 */
#include "catalogue.h"
#include "catalogue/collection.h"

#include <QJsonObject>
#include <QTest>

// An item group: the root, its place and counts in the tree, its debug form and the change test.
class TestCollection : public QObject
{
    Q_OBJECT

private slots:
    void rootIsHome()
    {
        Collection *root = Collection::instance();
        // A second call must give the same object, because other code reaches the root through the
        // pointer in one.
        QCOMPARE(Collection::instance(), root);
        QCOMPARE(Collection::one, root);
        QCOMPARE(root->id(), 0);
        QCOMPARE(root->name(), QStringLiteral("Home"));
        QCOMPARE(root->value(QStringLiteral("icon")), QVariant(":/RES/home.png"));
        QCOMPARE(root->tableName(), QStringLiteral("collection"));
        QCOMPARE(root->parent(), nullptr);
    }

    void placeAndCount()
    {
        // The lists take plain addresses of these local objects, so a group must not delete its
        // children or items when it is destroyed.
        Collection top;
        Collection first;
        Collection second;
        Item a, b, c, d, e;
        // A group without a parent counts as row 0, not as an error.
        QCOMPARE(top.row(), 0);
        QCOMPARE(top.itemCount(), 0);
        top.items = { &a, &b };
        top.children = { &first, &second };
        first.parents = { &top };
        second.parents = { &top };
        second.items = { &c, &d, &e };
        // The count takes in subgroups: two items of its own and three in the second group make 5.
        QCOMPARE(top.itemCount(), 5);
        QCOMPARE(first.row(), 0);
        QCOMPARE(second.row(), 1);
        QCOMPARE(second.parent(), &top);
        // A parent that does not list the group.
        Collection stranger;
        stranger.parents = { &first };
        // The row is found by searching the parent's children. Here the link exists in one
        // direction only, so the search fails and gives -1, which differs from the 0 of a group
        // with no parent.
        QCOMPARE(stranger.row(), -1);
    }

    void debugForm()
    {
        QScopedPointer<Collection> group(fromRow<Collection>({ { "id", 3 }, { "name", "Pice" } }));
        // The id is printed as a plain number but the name as a QVariant, so the expected text
        // includes the variant's type.
        QCOMPARE(debugText(*group).trimmed(), QStringLiteral("Grupa artikala:  3 QVariant(QString, \"Pice\")"));
    }

    void changeTest_data()
    {
        QTest::addColumn<QJsonObject>("incoming");
        QTest::addColumn<QJsonObject>("held");
        QTest::addColumn<bool>("changed");
        const QJsonObject held { { "id", 1 }, { "name", "Sokovi" }, { "icon", "" }, { "version", 5 } };
        // Each call copies the base object and replaces one key, so a row differs from the held
        // record in that key alone.
        const auto with = [&held](const QString &key, const QJsonValue &value) {
            QJsonObject changed = held;
            changed.insert(key, value);
            return changed;
        };
        QTest::newRow("same") << held << held << false;
        QTest::newRow("one letter of the name") << with("name", "Sokavi") << held << true;
        QTest::newRow("icon") << with("icon", ":/RES/home.png") << held << true;
        // The version is compared for difference, not for order: 4 against 5 counts as a change
        // just as 6 does.
        QTest::newRow("lower version on the server") << with("version", 4) << held << true;
        QTest::newRow("higher version") << with("version", 6) << held << true;
        QJsonObject other = with("id", 2);
        other.insert(QStringLiteral("name"), QStringLiteral("Voda"));
        // Records with different ids are never a change of each other, so the result is false even
        // though the name differs as well.
        QTest::newRow("other id") << other << held << false;
        QJsonObject noIcon = held;
        noIcon.remove(QStringLiteral("icon"));
        // A missing icon is not the same as an empty one, while two missing icons are equal.
        QTest::newRow("icon absent on one side") << noIcon << held << true;
        QTest::newRow("icon absent on both") << noIcon << noIcon << false;
    }
    void changeTest()
    {
        QFETCH(QJsonObject, incoming);
        QFETCH(QJsonObject, held);
        QFETCH(bool, changed);
        // The incoming side is built from JSON and the held side as a database row. The row named
        // same therefore also proves that both ways of building store comparable values.
        QScopedPointer<Collection> a(fromJson<Collection>(incoming));
        QScopedPointer<Collection> b(fromRow<Collection>(held));
        QCOMPARE(*a > *b, changed);
    }
};

QTEST_MAIN(TestCollection)
#include "tst_collection.moc"
