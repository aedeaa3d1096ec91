/*
 * Shows that a barcode's name comes from the stored barcode and not from one still waiting to be
 * written, and which columns make an incoming barcode count as changed. fromRow() builds a record
 * as if read from the table and fromJson() one with pending values, so the same fields can give
 * two different names. No slot opens a database or depends on another.
 */
#include "catalogue.h"
#include "catalogue/itembarcode.h"

#include <QJsonObject>
#include <QTest>

// A barcode's name, its debug form and the change test of the server's merge.
class TestItemBarcode : public QObject
{
    Q_OBJECT

private slots:
    void name_data()
    {
        QTest::addColumn<bool>("stored");
        QTest::addColumn<QJsonObject>("fields");
        QTest::addColumn<QString>("name");
        // A stored barcode goes before the name column, and as text it keeps its leading zero.
        QTest::newRow("stored barcode") << true << QJsonObject { { "barcode", "0123" }, { "name", "Pak" } } << "0123";
        QTest::newRow("stored without barcode") << true << QJsonObject { { "id", 3 }, { "name", " Pak " } } << "Pak";
        // The same fields while still pending: the barcode is passed over and the name column
        // answers, or an empty text if there is none.
        QTest::newRow("pending barcode") << false << QJsonObject { { "barcode", "0123" }, { "name", "Pak" } } << "Pak";
        QTest::newRow("pending barcode, no name") << false << QJsonObject { { "barcode", "0123" } } << "";
    }
    void name()
    {
        QFETCH(bool, stored);
        QFETCH(QJsonObject, fields);
        QFETCH(QString, name);
        QScopedPointer<ItemBarcode> barcode(stored ? fromRow<ItemBarcode>(fields) : fromJson<ItemBarcode>(fields));
        QCOMPARE(barcode->name(), name);
    }

    void savedBarcodeIsItsName()
    {
        QScopedPointer<ItemBarcode> barcode(fromRow<ItemBarcode>({ { "id", 1 }, { "barcode", "111" } }));
        barcode->insert(QStringLiteral("barcode"), QStringLiteral("222"));
        // The pending value is not the name until it is written.
        QCOMPARE(barcode->name(), QStringLiteral("111"));
    }

    void debugForm()
    {
        QScopedPointer<ItemBarcode> barcode(fromJson<ItemBarcode>({ { "item_id", 7 }, { "barcode", "0123" } }));
        // The text is trimmed because QDebug puts a space after each item, the last one included.
        QCOMPARE(debugText(*barcode).trimmed(),
                 QStringLiteral("ArtikalBarkod:  QVariant(qlonglong, 7)  -  QVariant(QString, \"0123\")"));
    }

    void changeTest_data()
    {
        QTest::addColumn<QJsonObject>("incoming");
        QTest::addColumn<QJsonObject>("held");
        QTest::addColumn<bool>("changed");
        const QJsonObject held {
            { "id", 4 }, { "item_id", 10 }, { "barcode", "abc" }, { "quantity", 1 }, { "version", 3 }
        };
        const auto with = [&held](const QString &key, const QJsonValue &value) {
            QJsonObject changed = held;
            changed.insert(key, value);
            return changed;
        };
        QTest::newRow("same") << held << held << false;
        QTest::newRow("other id") << with("id", 5) << held << false;
        // Another id means another barcode, so even a different code is no change.
        QJsonObject otherRow = with("id", 5);
        otherRow.insert(QStringLiteral("barcode"), QStringLiteral("xyz"));
        QTest::newRow("other id and barcode") << otherRow << held << false;
        QTest::newRow("higher version") << with("version", 4) << held << true;
        // Any difference in version counts, a lower one too.
        QTest::newRow("lower version") << with("version", 2) << held << true;
        // Barcodes are compared with regard to case, so "ABC" is not "abc".
        QTest::newRow("barcode case") << with("barcode", "ABC") << held << true;
        QTest::newRow("other item") << with("item_id", 11) << held << true;
        // A new quantity alone goes unnoticed. In the last row it is the version, 4 against 3,
        // that reports the change, so a new pack size has to come with a new version.
        QTest::newRow("quantity only") << with("quantity", 6) << held << false;
        QJsonObject packAtNewVersion = with("quantity", 6);
        packAtNewVersion.insert(QStringLiteral("version"), 4);
        QTest::newRow("quantity at a new version") << packAtNewVersion << held << true;
    }
    void changeTest()
    {
        QFETCH(QJsonObject, incoming);
        QFETCH(QJsonObject, held);
        QFETCH(bool, changed);
        QScopedPointer<ItemBarcode> a(fromJson<ItemBarcode>(incoming));
        // The held side is built as a stored row and the incoming side as pending values, so the
        // comparison has to read both kinds.
        QScopedPointer<ItemBarcode> b(fromRow<ItemBarcode>(held));
        QCOMPARE(*a > *b, changed);
    }
};

QTEST_MAIN(TestItemBarcode)
#include "tst_itembarcode.moc"
