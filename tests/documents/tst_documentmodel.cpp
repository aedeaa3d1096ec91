/*
 * Checks two separate sides of the document model: the static registry that maps a name to a
 * model, and the table built from JSON. The registry outlives a single model, so the first test
 * removes what it registers or lets the model's destruction do so. The second test loads three
 * JSON objects, reads the resulting cells by column, then checks the headers and the answers for
 * positions outside the table.
 */
#include "documents/documentmodel.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

class TestDocumentModel : public QObject
{
    Q_OBJECT

private slots:
    void registry()
    {
        QVERIFY(!DocumentModel::registeredModel(QStringLiteral("nikad")));
        DocumentModel first;
        DocumentModel second;
        DocumentModel::registerModel(QStringLiteral("prisustvo"), &first);
        QCOMPARE(DocumentModel::registeredModel(QStringLiteral("prisustvo")), &first);
        // Registering a name again replaces the earlier pointer instead of being refused.
        DocumentModel::registerModel(QStringLiteral("prisustvo"), &second);
        QCOMPARE(DocumentModel::registeredModel(QStringLiteral("prisustvo")), &second);
        DocumentModel::unregisterModel(QStringLiteral("nikad"));
        DocumentModel::unregisterModel(QStringLiteral("prisustvo"));
        QVERIFY(!DocumentModel::registeredModel(QStringLiteral("prisustvo")));
        {
            // Nothing unregisters this model by hand: leaving the block destroys it, and the
            // lookup below must then give null rather than a dangling pointer.
            DocumentModel gone;
            DocumentModel::registerModel(QStringLiteral("privremeni"), &gone);
        }
        QVERIFY(!DocumentModel::registeredModel(QStringLiteral("privremeni")));
    }

    void loadJsonAndCells()
    {
        DocumentModel model;
        QCOMPARE(model.objectName(), QStringLiteral("DocumentModel"));
        const QJsonObject line { { "id", 1 }, { "description", "Kafa" }, { "quantity", 2.0 }, { "price", 1.5 } };
        model.loadJson(QJsonArray {
            QJsonObject { { "id", 5 }, { "code", "A-5" }, { "status", "open" }, { "description", "prvi" } },
            QJsonObject { { "id", 3 },
                          { "code", "A-3" },
                          { "issue_date", "2026-03-15T10:00:00" },
                          { "status", "ok" },
                          { "documentItem", QJsonArray { line } } },
            QJsonObject { { "id", 5 }, { "code", "A-5b" }, { "status", "open" } } });
        // Three objects give two rows because id 5 occurs twice and the later one wins, hence A-5b
        // in row 1. Id 3 takes row 0 although it stands second in the array.
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(model.columnCount(), 9);
        QCOMPARE(model.index(0, 0).data().toInt(), 3);
        QCOMPARE(model.index(0, 1).data().toString(), QStringLiteral("A-3"));
        QCOMPARE(model.index(0, 2).data().toString(), QStringLiteral("2026-03-15T10:00:00"));
        // This document has no description of its own, so the text comes from its one line item,
        // as do the item count 1 and the total 2.0 * 1.5 = 3.0.
        QCOMPARE(model.index(0, 3).data().toString(), QStringLiteral("Kafa"));
        QCOMPARE(model.index(0, 4).data().toInt(), 1);
        QCOMPARE(model.index(0, 5).data().toInt(), 0);
        QCOMPARE(model.index(0, 6).data().toInt(), 0);
        QCOMPARE(model.index(0, 7).data().toString(), QStringLiteral("ok"));
        QCOMPARE(model.index(0, 8).data().toDouble(), 3.0);
        QCOMPARE(model.index(1, 1).data().toString(), QStringLiteral("A-5b"));
        QVERIFY(!model.index(0, 1).data(Qt::EditRole).isValid());
        QVERIFY(!model.index(0, 9).isValid());

        const QStringList headers { "id", "sifra", "datum", "opis", "stavke", "placanja", "rate", "status", "ukupno" };
        for (int column = 0; column < headers.size(); ++column)
            QCOMPARE(model.headerData(column, Qt::Horizontal).toString(), headers.at(column));
        QVERIFY(!model.headerData(0, Qt::Vertical).isValid());
        QVERIFY(!model.headerData(9, Qt::Horizontal).isValid());
    }
};

QTEST_MAIN(TestDocumentModel)
#include "tst_documentmodel.moc"
