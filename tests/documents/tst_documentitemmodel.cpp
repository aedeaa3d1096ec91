/*
 * Checks the model that holds the lines of a document, from the text of a cell to the rows in the
 * database. init() installs the catalogue from which line() takes items and discounts, so it has
 * to run before a line is built; database tests also store that catalogue with
 * storeLineCatalogue(). The helpers lines() and discounts() turn the model into short string
 * lists, which lets a test compare content and row order at once. Signal spies and captured logs
 * show what the views and the log are told, including when a call is refused.
 */
#include "catalogue/itemstockmodel.h"
#include "documentlines.h"
#include "documents/documentitemmodel.h"
#include "logcapture.h"

#include <QAbstractItemModelTester>
#include <QFont>
#include <QIcon>
#include <QImage>
#include <QJsonArray>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTest>

#include <memory>

namespace {

using Rows = QList<QJsonObject>;

// A line of the installed catalogue, or a free line with its own price: keys item, quantity, price, size, color,
// discount (a catalogue discount id).
DocumentItem *line(const QJsonObject &spec)
{
    auto *item = new DocumentItem();
    // The item goes first because it brings its own price. A price in the spec is set afterwards
    // and so wins, as in the merge case of item 1 at 2.5.
    if (spec.contains("item"))
        item->setItemId(spec.value("item").toInt());
    if (spec.contains("price"))
        item->setPrice(spec.value("price").toDouble());
    if (spec.contains("size"))
        item->setSize(spec.value("size").toString());
    if (spec.contains("color"))
        item->setColor(spec.value("color").toString());
    if (spec.contains("discount"))
        item->applyDiscount(catalogueDiscount(spec.value("discount").toInt()));
    // A spec without a quantity means one piece.
    item->setQuantity(spec.value("quantity").toDouble(1));
    return item;
}

// The lines as "item:quantity", in row order.
QStringList lines(const DocumentItemModel &model)
{
    QStringList list;
    // The default number format drops trailing zeros, so a quantity of 2 reads "1:2" and three
    // quarters read "1:0.75".
    for (int r = 0; r < model.rowCount(); ++r)
        list.append(QStringLiteral("%1:%2").arg(model.at(r)->itemId()).arg(model.at(r)->quantity()));
    return list;
}

QStringList discounts(const DocumentItemModel &model)
{
    QStringList list;
    // QString::number() keeps six significant digits, so a third of 10 reads 3.33333. Tests that
    // need the exact share look at the number itself.
    for (int r = 0; r < model.rowCount(); ++r)
        list.append(QString::number(model.at(r)->discount()));
    return list;
}

// Icons cannot be compared directly, so both sides are drawn at the same size and converted to the
// same pixel format. resourceImage() has to use the same size and format, or equal icons would
// differ.
QImage iconImage(const QVariant &decoration)
{
    return decoration.value<QIcon>().pixmap(QSize(64, 64)).toImage().convertToFormat(QImage::Format_ARGB32);
}

QImage resourceImage(const QString &path)
{
    return QIcon(path).pixmap(QSize(64, 64)).toImage().convertToFormat(QImage::Format_ARGB32);
}

// A discount of the given values, not in the catalogue.
Discount *discountOf(const QJsonObject &values)
{
    QJsonObject object { { "id", 6 }, { "name", "Popust" } };
    // insert() replaces an existing key, so the given values win over the default id and name.
    for (auto it = values.constBegin(); it != values.constEnd(); ++it)
        object.insert(it.key(), it.value());
    return fromRow<Discount>(object);
}

// Every cell of the rows, as a selection hands them over.
QModelIndexList cells(const DocumentItemModel &model, const QList<int> &rows)
{
    QModelIndexList list;
    // A row is listed once per column, so the model receives seven indexes for one selected line
    // and has to reduce them to one. The order of the rows is kept as given, which lets a test
    // hand them over unsorted.
    for (int row : rows) {
        for (int column = 0; column < model.columnCount(); ++column)
            list.append(model.index(row, column));
    }
    return list;
}

int storedLines()
{
    return TestDatabase::value(QStringLiteral("SELECT COUNT(*) FROM document_item")).toInt();
}

} // namespace

// Stands at global scope because the macro specialises a Qt template there.
Q_DECLARE_METATYPE(Rows)

// The lines of a document: columns, sums, merging repeated items, loading and discounts over selected lines.
class TestDocumentItemModel : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test function and each of its data rows, so changes to the catalogue do not
    // reach the next one.
    void init() { installLineCatalogue(); }
    void cleanup()
    {
        resetCatalogue();
        TestDatabase::closeAll();
    }

    void columns()
    {
        DocumentItemModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(model.objectName(), QStringLiteral("DocumentItemModel"));
        model.add(line({ { "item", 1 }, { "quantity", 2 }, { "color", "red" }, { "size", "42" } }));
        model.add(line({ { "item", 1 }, { "quantity", 1 }, { "size", "42" }, { "discount", 5 } }));
        // A line without an item: it has a price of its own, but no code, name or tax rate.
        model.add(line({ { "price", 3 }, { "discount", 6 } }));
        QCOMPARE(model.columnCount(), 7);
        const auto text = [&](int row, int column) { return model.data(model.index(row, column)).toString(); };
        QCOMPARE(text(0, 0), QStringLiteral("A1 (red 42)\nMajica"));
        // The space between colour and size stays when the colour is missing.
        QCOMPARE(text(1, 0), QStringLiteral("A1 ( 42)\nMajica"));
        QCOMPARE(text(2, 0), QStringLiteral("\n"));
        QCOMPARE(text(0, 1), QStringLiteral("2.000\nkom"));
        // The first number is the price without tax: 3.00 / 1.21 = 2.479, shown as 2.48. The
        // second is the price with tax.
        QCOMPARE(text(0, 2), QStringLiteral("2.48\n3.00"));
        QCOMPARE(model.data(model.index(0, 3)), QVariant());
        // Item 1 costs 3.00, and 10 % of that is 0.30.
        QCOMPARE(text(1, 3), QStringLiteral("10%\n0.30"));
        // This discount takes 2.00 off a price of 3.00, and the percent is worked back from it: 2
        // / 3 = 66.67 %.
        QCOMPARE(text(2, 3), QStringLiteral("66.67%\n2.00"));
        // Tax is taken out of the total, not added to it: 6.00 - 6.00 / 1.21 = 1.041, shown as
        // 1.04.
        QCOMPARE(text(0, 4), QStringLiteral("21%\n1.04"));
        QCOMPARE(text(2, 4), QStringLiteral("0%\n0.00"));
        QCOMPARE(text(0, 5), QStringLiteral("6.00"));
        QCOMPARE(text(1, 5), QStringLiteral("2.70"));
        QCOMPARE(text(0, 6), QStringLiteral("0.000\nkom"));
        // The model has seven columns, so index 7 is invalid and must give no data, just like the
        // empty index below.
        QCOMPARE(model.data(model.index(0, 7)), QVariant());
        QCOMPARE(model.data(QModelIndex()), QVariant());

        // The edit role gives raw values for the same row: the item id in place of the text, and
        // numbers without units. The tax is already rounded to 1.04 here.
        const QVariantList edit { 1, 2.0, 3.0, 0.0, 1.04, 6.0, 0.0 };
        for (int column = 0; column < 7; ++column)
            QCOMPARE(model.data(model.index(0, column), Qt::EditRole), edit.at(column));

        QCOMPARE(model.data(model.index(0, 0), Qt::ToolTipRole).toString(), QStringLiteral("Id artikla: 1"));
        QCOMPARE(model.data(model.index(0, 1), Qt::ToolTipRole).toString(), QStringLiteral("2.000 kom"));
        QCOMPARE(model.data(model.index(0, 4), Qt::ToolTipRole).toString(), QString());
        // The second line of the tooltip appears once something is left to deliver.
        QVERIFY(model.setData(model.index(0, 6), 1.5));
        QCOMPARE(model.data(model.index(0, 1), Qt::ToolTipRole).toString(),
                 QStringLiteral("2.000 kom\n(Za isporuku 1.500 kom)"));

        for (int column = 0; column < 7; ++column) {
            const QFont font = model.data(model.index(0, column), Qt::FontRole).value<QFont>();
            // Column 5, the total, is the one column with a heavier font, and column 0 is the one
            // with a different alignment.
            QCOMPARE(font.weight(), column == 5 ? 75 : QFont().weight());
            QCOMPARE(model.data(model.index(0, column), Qt::TextAlignmentRole).toInt(), column == 0 ? 129 : 130);
        }
        QCOMPARE(model.data(model.index(0, 0), Qt::BackgroundRole), QVariant());
    }

    void headers()
    {
        DocumentItemModel model;
        const QStringList expected { "šira\nnaziv artikla", "količina\nmjera",  "cijena\ncij.+pdv",
                                     "popust %\npopust €",  "porez %\nporez €", "ukupno",
                                     "količina\nza dostavu" };
        for (int section = 0; section < 7; ++section) {
            QCOMPARE(model.headerData(section, Qt::Horizontal).toString(), expected.at(section));
            // Headers share one alignment in all seven sections, unlike the cells, where column 0
            // differs from the rest.
            QCOMPARE(model.headerData(section, Qt::Horizontal, Qt::TextAlignmentRole).toInt(), 129);
        }
        QCOMPARE(model.headerData(0, Qt::Vertical), QVariant());
        QCOMPARE(model.headerData(0, Qt::Horizontal, Qt::ToolTipRole), QVariant());
    }

    void onlyDeliveryIsEditable()
    {
        DocumentItemModel model;
        // Even a read-only model lets the delivery column be edited.
        model.modelReadOnly = true;
        model.add(line({ { "item", 1 }, { "quantity", 2 } }));
        for (int column = 0; column < 7; ++column)
            QCOMPARE(bool(model.flags(model.index(0, column)) & Qt::ItemIsEditable), column == 6);
        QCOMPARE(model.flags(QModelIndex()), Qt::NoItemFlags);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        // A refused write returns false and sends no signal, whether the column or the role is the
        // wrong one.
        QVERIFY(!model.setData(model.index(0, 1), 5.0));
        QVERIFY(!model.setData(model.index(0, 6), 1.0, Qt::DisplayRole));
        QCOMPARE(changed.count(), 0);
        QVERIFY(model.setData(model.index(0, 6), 7.0));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).toModelIndex(), model.index(0, 6));
        // The delivery is capped at the quantity of the line: 7 was written, 2 is kept. The write
        // still counts as accepted and is announced once.
        QCOMPARE(model.at(0)->delivery(), 2.0);
        QCOMPARE(model.at(0)->quantity(), 2.0);
    }

    void icons()
    {
        DocumentItemModel model;
        model.add(line({ { "item", 1 }, { "quantity", -1 } }));
        model.add(line({ { "item", 1 }, { "quantity", 3 } }));
        // Row 2 has the same positive quantity as row 1 but nothing to deliver, so it must show no
        // icon.
        model.add(line({ { "item", 1 }, { "quantity", 3 } }));
        model.at(1)->setDelivery(1);
        const QImage error = resourceImage(QStringLiteral(":/RES/Error.png"));
        const QImage delivery = resourceImage(QStringLiteral(":/RES/Delivery.png"));
        // Two null images would compare equal, so a missing resource has to fail here or the
        // checks below would prove nothing.
        QVERIFY(!error.isNull() && !delivery.isNull());
        QCOMPARE(iconImage(model.data(model.index(0, 5), Qt::DecorationRole)), error);
        QCOMPARE(iconImage(model.data(model.index(1, 5), Qt::DecorationRole)), delivery);
        QCOMPARE(model.data(model.index(2, 5), Qt::DecorationRole), QVariant());
        QCOMPARE(model.data(model.index(2, 0), Qt::DecorationRole), QVariant());
    }

    void stockIcon_data()
    {
        QTest::addColumn<int>("stockRowId");
        QTest::addColumn<int>("direction");
        QTest::addColumn<double>("quantity");
        QTest::addColumn<bool>("icon");
        // The icon appears when stock plus direction times quantity drops below zero. With 5 in
        // stock, taking out 5 leaves 0 and is still fine; taking out 5.5 leaves -0.5 and is
        // flagged. Direction 1 adds to the stock and direction 0 leaves it alone, so neither is
        // flagged.
        QTest::newRow("out 5 of 5") << 4 << -1 << 5.0 << false;
        QTest::newRow("out 5.5 of 5") << 4 << -1 << 5.5 << true;
        QTest::newRow("in 5.5") << 4 << 1 << 5.5 << false;
        QTest::newRow("no effect on an empty row") << 2 << 0 << 1.0 << false;
        QTest::newRow("out of an empty row") << 2 << -1 << 1.0 << true;
        // A line whose stock row is not in the stock model, or which has none, cannot be judged
        // and gets no icon, however large the quantity.
        QTest::newRow("unknown stock row") << 9 << -1 << 50.0 << false;
        QTest::newRow("no stock row") << 0 << -1 << 50.0 << false;
    }
    void stockIcon()
    {
        QFETCH(int, stockRowId);
        QFETCH(int, direction);
        QFETCH(double, quantity);
        QFETCH(bool, icon);
        // Declared before the document model, so it is destroyed after it and the pointer set
        // below stays valid.
        ItemStockModel stock;
        QMap<int, Record *> map;
        map.insert(4, fromRow<ItemStock>(QJsonObject { { "id", 4 }, { "item_id", 1 }, { "quantity", 5 } }));
        map.insert(2, fromRow<ItemStock>(QJsonObject { { "id", 2 }, { "item_id", 1 }, { "quantity", 0 } }));
        stock.setMap(map);
        DocumentItemModel model;
        model.add(line({ { "item", 1 }, { "quantity", quantity } }));
        model.at(0)->setItemStockId(stockRowId);
        model.stockDirection = direction;
        const QString plain = QString::number(quantity, 'f', 3) + QStringLiteral(" kom");
        // Without a stock model there is nothing to compare with: no icon, and a tooltip with just
        // the quantity.
        QCOMPARE(model.data(model.index(0, 1), Qt::DecorationRole), QVariant());
        QCOMPARE(model.data(model.index(0, 1), Qt::ToolTipRole).toString(), plain);
        model.stockModel = &stock;
        const QVariant decoration = model.data(model.index(0, 1), Qt::DecorationRole);
        if (icon)
            QCOMPARE(iconImage(decoration), resourceImage(QStringLiteral(":/RES/Error.png")));
        else
            QCOMPARE(decoration, QVariant());
        // The lookup gives null for ids 9 and 0, which are not in the map.
        const auto *row = static_cast<ItemStock *>(stock.idMap.value(stockRowId));
        // The stock level is shown for a known stock row whether or not the icon is, so the
        // tooltip depends on the row alone.
        QCOMPARE(model.data(model.index(0, 1), Qt::ToolTipRole).toString(),
                 row ? plain + QStringLiteral("\n(Stanje zaliha %1 kom)").arg(row->quantity(), 0, 'f', 3) : plain);
    }

    void sums()
    {
        DocumentItemModel model;
        model.add(line({ { "item", 1 }, { "quantity", 3 } }));
        model.add(line({ { "price", 5 } }));
        model.add(line({ { "item", 2 }, { "quantity", 1 } }));
        QCOMPARE(model.total(), 9.0 + 5.0 + 18.0);
        // The free line has no tax rate and is left out of the base, which is not rounded. Base
        // and tax therefore do not add up to the total of 32.
        QCOMPARE(model.taxBaseSum(), 9 / 1.21 + 18 / 1.21);
        // Tax is rounded per line before it is summed: 9 - 9 / 1.21 = 1.562 becomes 1.56, and 18 -
        // 18 / 1.21 = 3.124 becomes 3.12.
        QCOMPARE(model.taxValue(), 1.56 + 0.0 + 3.12);
    }

    void rowSetters()
    {
        DocumentItemModel model;
        model.add(line({ { "item", 1 }, { "quantity", 1 } }));
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        // The setters take the value first and the row second.
        model.setItemPrice(4, 0);
        QCOMPARE(model.at(0)->total(), 4.0);
        model.setItemQuantity(2.5, 0);
        QCOMPARE(model.at(0)->total(), 10.0);
        // A new total changes the quantity and keeps the price: 6 / 4 = 1.5.
        model.setItemTotal(6, 0);
        QCOMPARE(model.at(0)->quantity(), 1.5);
        QCOMPARE(model.at(0)->price(), 4.0);
        LogCapture log;
        model.setItemPrice(9, 3);
        model.setItemTotal(9, -1);
        model.setItemQuantity(9, 1);
        // The model has one row, so 3, -1 and 1 are all out of range. They are logged and change
        // nothing.
        QCOMPARE(log.count(QStringLiteral("invalid list index"), QtDebugMsg), 3);
        QCOMPARE(model.at(0)->total(), 6.0);
        // The row setters send no model signals, so a view does not learn of the change from them.
        QCOMPARE(changed.count() + reset.count(), 0);
    }

    void addItemId()
    {
        DocumentItemModel model;
        model.addItemId(1, 2);
        // The quantity defaults to 1.
        model.addItemId(2);
        QCOMPARE(lines(model), QStringList({ "1:2", "2:1" }));
        QCOMPARE(model.at(0)->total(), 6.0);
        // Item 2 brings its own discount along when it is added.
        QCOMPARE(model.at(1)->discount(), 2.0);
        LogCapture log;
        model.addItemId(0);
        QVERIFY(log.contains(QStringLiteral("\"DocumentItemModel\" Artikal nije dodat  0"), QtDebugMsg));
        QCOMPARE(model.rowCount(), 2);
        // An unknown item is still a line; the line reports it.
        model.addItemId(42, 3);
        QVERIFY(log.contains(QStringLiteral("Artikal nije pronadjen  42"), QtCriticalMsg));
        QCOMPARE(lines(model), QStringList({ "1:2", "2:1", "42:3" }));
        QCOMPARE(model.at(2)->total(), 0.0);
    }

    void merge_data()
    {
        QTest::addColumn<Rows>("held");
        QTest::addColumn<QJsonObject>("incoming");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<bool>("added");
        // Two plain lines with nothing but their item to tell them apart, so each case below
        // changes one property of the incoming line.
        const Rows held { { { "item", 1 }, { "quantity", 1 } }, { { "item", 3 }, { "quantity", 1 } } };
        // The joined line moves to the end, so item 3 comes first in the result.
        QTest::newRow("same item twice") << held << QJsonObject { { "item", 1 }, { "quantity", 1 } }
                                         << QStringList { "3:1", "1:2" } << true;
        // 1 - 1 = 0: the held line goes, and the incoming one is not added either.
        QTest::newRow("return of the line")
            << held << QJsonObject { { "item", 1 }, { "quantity", -1 } } << QStringList { "3:1" } << false;
        QTest::newRow("part returned") << held << QJsonObject { { "item", 1 }, { "quantity", -0.25 } }
                                       << QStringList { "3:1", "1:0.75" } << true;
        QTest::newRow("other price") << held << QJsonObject { { "item", 1 }, { "price", 2.5 } }
                                     << QStringList { "1:1", "3:1", "1:1" } << true;
        QTest::newRow("other size") << held << QJsonObject { { "item", 1 }, { "size", "L" } }
                                    << QStringList { "1:1", "3:1", "1:1" } << true;
        QTest::newRow("other colour") << held << QJsonObject { { "item", 1 }, { "color", "plava" } }
                                      << QStringList { "1:1", "3:1", "1:1" } << true;
        // A discount on either side keeps the lines apart, even when item and price agree.
        QTest::newRow("incoming with a discount")
            << held << QJsonObject { { "item", 1 }, { "discount", 5 } } << QStringList { "1:1", "3:1", "1:1" } << true;
        QTest::newRow("held with a discount") << Rows { { { "item", 1 }, { "discount", 6 } } }
                                              << QJsonObject { { "item", 1 } } << QStringList { "1:1", "1:1" } << true;
        // Free lines have item id 0 and are not joined, though their prices are equal.
        QTest::newRow("free lines") << Rows { { { "price", 2 } } } << QJsonObject { { "price", 2 } }
                                    << QStringList { "0:1", "0:1" } << true;
        // The incoming piece joins the first line, 1 + 1 = 2, and moves to the end. The second
        // line keeps its 4, so matching lines already held are not folded together.
        QTest::newRow("first match only") << Rows { { { "item", 1 } }, { { "item", 1 }, { "quantity", 4 } } }
                                          << QJsonObject { { "item", 1 } } << QStringList { "1:4", "1:2" } << true;
    }
    void merge()
    {
        QFETCH(Rows, held);
        QFETCH(QJsonObject, incoming);
        QFETCH(QStringList, expected);
        QFETCH(bool, added);
        DocumentItemModel model;
        for (const QJsonObject &spec : qAsConst(held))
            model.add(line(spec));
        // Attached after the held lines are in, so the tester follows the merge alone.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        DocumentItem *item = line(incoming);
        model.merge(item);
        // The merged line goes and the new one comes at the end, each announced; the views keep the other rows.
        QCOMPARE(reset.count(), 0);
        // The removed count follows from the sizes. A joined line gives 2 + 1 - 2 = 1, a full
        // return 2 + 0 - 1 = 1, and a line that stays apart 2 + 1 - 3 = 0.
        QCOMPARE(removed.count(), held.size() + (added ? 1 : 0) - expected.size());
        QCOMPARE(inserted.count(), added ? 1 : 0);
        if (added)
            QCOMPARE(inserted.at(0).at(1).toInt(), model.rowCount() - 1);
        QCOMPARE(lines(model), expected);
        // When the line is not taken in, it still belongs to the caller, who has to delete it.
        QCOMPARE(model.rows.contains(item), added);
        if (!added)
            delete item;
        else
            QCOMPARE(item->value(QStringLiteral("tax_amount")).toDouble(), item->taxValue());
    }

    // The matched line cannot be deleted: the two lines stay apart, each with its own quantity.
    void mergeWhenTheDeleteFails_data() { TestDatabase::driverRows(); }
    void mergeWhenTheDeleteFails()
    {
        const auto database = openCatalogueDatabase();
        if (!database)
            return;
        installLineCatalogue();
        QVERIFY(storeLineCatalogue());
        // This record is used just to fill the table. The model reads its own copy through
        // loadTable().
        std::unique_ptr<DocumentItem> stored(line({ { "item", 3 }, { "quantity", 2 } }));
        stored->setDocumentId(1);
        QVERIFY(stored->dbSave());
        DocumentItemModel model;
        model.loadTable(1);
        QCOMPARE(lines(model), QStringList({ "3:2" }));
        // With the table renamed, the delete inside merge() fails.
        QVERIFY(TestDatabase::exec(QStringLiteral("ALTER TABLE document_item RENAME TO di_away")));
        LogCapture log;
        // The quantity would cancel the stored line exactly, so a merge that ignored the failure
        // would leave the model empty.
        DocumentItem *item = line({ { "item", 3 }, { "quantity", -2 } });
        model.merge(item);
        QVERIFY(log.contains(QStringLiteral("Stavka nije obrisana iz baze, dodajem novu stavku"), QtCriticalMsg));
        QCOMPARE(lines(model), QStringList({ "3:2", "3:-2" }));
        // The two lines stand apart but balance out, so the document total is still right.
        QCOMPARE(model.total(), 0.0);
        QVERIFY(TestDatabase::exec(QStringLiteral("ALTER TABLE di_away RENAME TO document_item")));

        // With the table back the same merge removes the stored line.
        model.rows.removeOne(item);
        // The line added after the failure is taken out by hand: first from the rows, then the
        // model's share of it is released. Otherwise it would be the second line of item 3 in the
        // next merge.
        releaseShared(static_cast<Record *>(item), &model);
        DocumentItem *again = line({ { "item", 3 }, { "quantity", 1 } });
        model.merge(again);
        QCOMPARE(lines(model), QStringList({ "3:3" }));
        // The stored row is deleted during the merge, while the joined line of 2 + 1 = 3 exists in
        // memory until it is saved.
        QCOMPARE(storedLines(), 0);
        // The deleted record must not linger in the map by id.
        QCOMPARE(model.idMap.size(), 0);
    }

    void setDocumentId()
    {
        DocumentItemModel model;
        model.add(line({ { "item", 1 } }));
        model.add(line({ { "item", 3 } }));
        QSignalSpy spy(&model, &DocumentItemModel::documentIdChanged);
        model.setDocumentId(5);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toInt(), 5);
        QCOMPARE(model.property("documentId").toInt(), 5);
        // Gives one line a foreign document id behind the model's back.
        model.at(1)->insert(QStringLiteral("document_id"), 9);
        model.setDocumentId(5);
        // The same id again sends no signal, yet the lines are stamped all the same, which brings
        // the strayed line back to 5.
        QCOMPARE(spy.count(), 1);
        QCOMPARE(model.at(0)->value(QStringLiteral("document_id")).toInt(), 5);
        QCOMPARE(model.at(1)->value(QStringLiteral("document_id")).toInt(), 5);
    }

    void loadTable_data() { TestDatabase::driverRows(); }
    void loadTable()
    {
        const auto database = openCatalogueDatabase();
        if (!database)
            return;
        installLineCatalogue();
        QVERIFY(storeLineCatalogue());
        QVERIFY(TestDatabase::exec(QStringLiteral("INSERT INTO document (id, issue_date) VALUES (2, '2026-03-15')")));
        QVERIFY(
            TestDatabase::exec(QStringLiteral("INSERT INTO document_item (id, document_id, item_id, quantity, price, "
                                              "discount) VALUES (12, 1, 2, 1, 20, 2), (7, 1, 1, 2, 3, 0), "
                                              "(9, 2, 1, 1, 3, 0)")));
        QVERIFY(TestDatabase::exec(
            QStringLiteral("INSERT INTO document_item_discount (id, document_item_id, discount_id, name, percent, "
                           "amount, apply) VALUES (3, 12, 5, 'Akcija', 10, 2, 1)")));
        DocumentItemModel model;
        LogCapture log;
        model.loadTable(1);
        QVERIFY(log.contains(QStringLiteral("\"DocumentItemModel\" Učitavanje stavki za dokument 1"), QtDebugMsg));
        QCOMPARE(lines(model), QStringList({ "1:2", "2:1" }));
        QCOMPARE(model.at(1)->discountModel()->rowCount(), 1);
        // 2 x 3.00 = 6 plus 20 - 2 = 18 makes 24.
        QCOMPARE(model.total(), 24.0);
        QVERIFY(!model.at(0)->isModified());

        QVERIFY(TestDatabase::exec(QStringLiteral("ALTER TABLE document_item RENAME TO di_away")));
        model.loadTable(2);
        QVERIFY(log.contains(QStringLiteral("\"DocumentItemModel\" Greska ucitavanja stavki za dokument  2"),
                             QtCriticalMsg));
        // A failed load keeps the lines already held.
        QCOMPARE(lines(model), QStringList({ "1:2", "2:1" }));
        QVERIFY(TestDatabase::exec(QStringLiteral("ALTER TABLE di_away RENAME TO document_item")));

        // Detached, the lines are saved again as new rows of another document.
        model.dbDetach();
        QVERIFY(!model.at(0)->contains(QStringLiteral("document_id")));
        QCOMPARE(model.at(0)->dbState(), Record::NotInDatabase);
        model.setDocumentId(2);
        QVERIFY(model.dbSave());
        // Three lines were stored and two more are added. The discount row is copied along with
        // its line, which makes 2 of them, and document 1 keeps its own lines.
        QCOMPARE(storedLines(), 5);
        QCOMPARE(TestDatabase::value(QStringLiteral("SELECT COUNT(*) FROM document_item_discount")).toInt(), 2);
        QCOMPARE(
            TestDatabase::value(QStringLiteral("SELECT COUNT(*) FROM document_item WHERE document_id = 1")).toInt(), 2);
    }

    void shares_data()
    {
        QTest::addColumn<QList<double>>("prices");
        QTest::addColumn<double>("amount");
        QTest::addColumn<QStringList>("expected");
        // An amount is split by the worth of the lines: 9 x 15 / 60 = 2.25 and 9 x 45 / 60 = 6.75.
        QTest::newRow("9.00 over 15 and 45") << QList<double> { 15, 45 } << 9.0 << QStringList { "2.25", "6.75" };
        QTest::newRow("10 over 20 and 60") << QList<double> { 20, 60 } << 10.0 << QStringList { "2.5", "7.5" };
        QTest::newRow("10 over 30 and 70") << QList<double> { 30, 70 } << 10.0 << QStringList { "3", "7" };
        // 10 x 5 / 15 is not rounded to cents, so the three shares still add up to 10.
        QTest::newRow("10 over three equal")
            << QList<double> { 5, 5, 5 } << 10.0 << QStringList { "3.33333", "3.33333", "3.33333" };
    }
    void shares()
    {
        QFETCH(QList<double>, prices);
        QFETCH(double, amount);
        QFETCH(QStringList, expected);
        DocumentItemModel model;
        QList<int> rows;
        for (double price : qAsConst(prices)) {
            rows.append(model.rowCount());
            model.add(line({ { "price", price } }));
        }
        // The test owns this discount; the model must neither keep nor change it.
        const std::unique_ptr<Discount> discount(discountOf({ { "amount", amount }, { "apply", 1 } }));
        model.applyDiscount(discount.get(), cells(model, rows));
        QCOMPARE(discounts(model), expected);
        double sum = 0;
        for (int r = 0; r < model.rowCount(); ++r)
            sum += model.at(r)->discount();
        QVERIFY(qAbs(sum - amount) < 1e-9);
        // The catalogue discount keeps its amount.
        QCOMPARE(discount->value(QStringLiteral("amount")).toDouble(), amount);
    }

    void selectedRowsInAscendingOrder()
    {
        DocumentItemModel model;
        for (int i = 0; i < 6; ++i)
            model.add(line({ { "item", 1 } }));
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        // The selection is out of order and names row 2 twice and row 3 by a single cell. The
        // model has to visit rows 2, 3 and 5 once each.
        QModelIndexList selection = cells(model, { 5 });
        selection += cells(model, { 2 });
        selection.append(model.index(3, 4));
        selection.append(model.index(2, 1));
        model.applyDiscount(catalogueDiscount(5), selection);
        QList<int> order;
        for (const QList<QVariant> &signal : qAsConst(changed)) {
            order.append(signal.at(0).toModelIndex().row());
            // The signal spans columns 0 to 6, because a discount changes the total and the tax as
            // well as its own column.
            QCOMPARE(signal.at(0).toModelIndex().column(), 0);
            QCOMPARE(signal.at(1).toModelIndex().column(), 6);
        }
        QCOMPARE(order, QList<int>({ 2, 3, 5 }));
        QCOMPARE(discounts(model), QStringList({ "0", "0", "0.3", "0.3", "0", "0.3" }));
        // Row 2 was selected twice but must carry the discount once.
        QCOMPARE(model.at(2)->discountModel()->rowCount(), 1);
    }

    void applyTwoFollowsTheDiscountedTotal()
    {
        DocumentItemModel model;
        model.add(line({ { "item", 2 } }));
        model.add(line({ { "price", 18 } }));
        // With apply 2 the shares follow what is left after earlier discounts, not the full
        // prices. By full prices the first line would bear 9 x 20 / 38 = 4.74 instead of 4.5.
        const std::unique_ptr<Discount> onTotal(discountOf({ { "amount", 9 }, { "apply", 2 } }));
        model.applyDiscount(onTotal.get(), cells(model, { 0, 1 }));
        // 18.00 and 18.00 after the 10 % of the first line: half each.
        QCOMPARE(model.at(0)->discountModel()->at(1)->value(QStringLiteral("amount")).toDouble(), 4.5);
        QCOMPARE(model.at(1)->discount(), 4.5);
        // Its own discount of 2 plus the share of 4.5.
        QCOMPARE(model.at(0)->discount(), 6.5);
    }

    void refusedSelections_data()
    {
        QTest::addColumn<Rows>("held");
        QTest::addColumn<QList<int>>("selected");
        QTest::addColumn<QJsonObject>("discount");
        QTest::addColumn<QString>("warning");
        // The returns are worth -1 x 3 and -2 x 4, together -11, which is the sum named in the
        // warnings.
        const Rows returns { { { "item", 1 }, { "quantity", -1 } }, { { "price", 4 }, { "quantity", -2 } } };
        QTest::newRow("nothing selected") << returns << QList<int>() << QJsonObject { { "percent", 10 } }
                                          << "\"DocumentItemModel\" Nije odabran artikal za popust";
        QTest::newRow("percent over returns") << returns << QList<int> { 0, 1 } << QJsonObject { { "percent", 10 } }
                                              << "\"DocumentItemModel\" Ne moze se racunati popust za iznos  -11";
        QTest::newRow("amount over returns") << returns << QList<int> { 0, 1 } << QJsonObject { { "amount", 5 } }
                                             << "\"DocumentItemModel\" Ne moze se racunati popust za iznos  -11";
        // A sum of 0 cannot be split by worth, since the share would divide by zero.
        QTest::newRow("amount over lines worth 0")
            << Rows { { { "price", 0 } } } << QList<int> { 0 } << QJsonObject { { "amount", 5 } }
            << "\"DocumentItemModel\" Ne moze se racunati popust za iznos  0";
    }
    void refusedSelections()
    {
        QFETCH(Rows, held);
        QFETCH(QList<int>, selected);
        QFETCH(QJsonObject, discount);
        QFETCH(QString, warning);
        DocumentItemModel model;
        for (const QJsonObject &spec : qAsConst(held))
            model.add(line(spec));
        const std::unique_ptr<Discount> given(discountOf(discount));
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        LogCapture log;
        model.applyDiscount(given.get(), cells(model, selected));
        // On failure the captured log is printed, which shows what was said instead of the
        // expected warning.
        QVERIFY2(log.contains(warning, QtWarningMsg), qPrintable(log.text()));
        QCOMPARE(changed.count(), 0);
        // A refused discount must leave no trace on any line, not even on the first ones.
        for (int r = 0; r < model.rowCount(); ++r)
            QCOMPARE(model.at(r)->discountModel()->rowCount(), 0);
    }

    void nullClearsTheSelectedRowsOnly()
    {
        DocumentItemModel model;
        for (int i = 0; i < 3; ++i)
            model.add(line({ { "item", 2 } }));
        QCOMPARE(discounts(model), QStringList({ "2", "2", "2" }));
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        // A null discount means clearing, and it touches the selected rows alone. The rows are
        // passed as 2 and 0 to show that their order does not matter.
        model.applyDiscount(nullptr, cells(model, { 2, 0 }));
        QCOMPARE(discounts(model), QStringList({ "0", "2", "0" }));
        QCOMPARE(model.at(0)->discountModel()->rowCount(), 0);
        QCOMPARE(model.at(1)->discountModel()->rowCount(), 1);
        QCOMPARE(changed.count(), 2);
        // With the discount gone the line is back at its full price.
        QCOMPARE(model.at(0)->total(), 20.0);
        LogCapture log;
        // An empty selection is refused for clearing too, with the same warning.
        model.applyDiscount(nullptr, QModelIndexList());
        QVERIFY(log.contains(QStringLiteral("Nije odabran artikal za popust"), QtWarningMsg));
    }
};

// The icon tests draw pixmaps, which need a GUI application object, so the variant of this macro
// without a GUI would not do.
QTEST_MAIN(TestDocumentItemModel)
#include "tst_documentitemmodel.moc"
