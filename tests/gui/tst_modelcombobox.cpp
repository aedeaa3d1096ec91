/*
 * Checks a combo box that shows column 1 of its model and gives the integer in column 0 of the
 * current row as its id. Setting an id selects a row only when exactly one matches, and reports
 * the outcome in the debug log without emitting currentIdChanged. That signal is tested through
 * notifyCurrentId, which the last test connects by hand to currentIndexChanged.
 */
#include "gui/modelcombobox.h"

#include "logcapture.h"

#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>

namespace {

// Column 0 the id, column 1 the name shown.
QStandardItemModel *people(QObject *parent)
{
    auto *model = new QStandardItemModel(parent);
    // 7 occurs once, 5 twice, and the last id isn't a number, so each outcome of a lookup has its
    // row.
    const QList<QPair<QVariant, QString>> rows { { 1, QStringLiteral("Ana") },
                                                 { 5, QStringLiteral("Marko") },
                                                 { 5, QStringLiteral("Petar") },
                                                 { 7, QStringLiteral("Jovan") },
                                                 { QStringLiteral("x"), QStringLiteral("Bez broja") } };
    for (const auto &row : rows) {
        auto *id = new QStandardItem;
        // setData keeps the id's own type, while the text constructor would make each id a string.
        id->setData(row.first, Qt::EditRole);
        model->appendRow({ id, new QStandardItem(row.second) });
    }
    return model;
}

} // namespace

class TestModelComboBox : public QObject
{
    Q_OBJECT

private slots:
    void setCurrentId_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("log");

        QTest::newRow("one match") << 7 << 3 << "setcurrentId  7";
        QTest::newRow("two matches") << 5 << -1 << "ERROR setcurrentId  5 FOUND 2";
        QTest::newRow("no match") << 9 << -1 << "ERROR setcurrentId  9 FOUND 0";
        // 0 is what currentId() gives when there is no id, so it can't be used to select a row.
        QTest::newRow("zero") << 0 << -1 << "ERROR setcurrentId  0";
    }

    void setCurrentId()
    {
        QFETCH(int, id);
        QFETCH(int, index);
        QFETCH(QString, log);

        ModelComboBox box;
        box.setModel(people(&box));
        box.setModelColumn(1);
        // Starting on a valid row shows that a failed lookup clears the selection instead of
        // leaving it.
        box.setCurrentIndex(0);
        QSignalSpy changed(&box, &ModelComboBox::currentIdChanged);
        LogCapture capture;
        box.setCurrentId(id);
        QCOMPARE(box.currentIndex(), index);
        QVERIFY2(capture.contains(log, QtDebugMsg), qPrintable(capture.text()));
        QCOMPARE(changed.count(), 0);
        QCOMPARE(box.currentId(), index < 0 ? 0 : id);
    }

    void currentId()
    {
        ModelComboBox box;
        QCOMPARE(box.currentId(), 0);
        box.setModel(people(&box));
        box.setModelColumn(1);
        box.setCurrentIndex(3);
        QCOMPARE(box.currentText(), QStringLiteral("Jovan"));
        QCOMPARE(box.currentId(), 7);
        QCOMPARE(box.property("currentId").toInt(), 7);
        // A row is selected here, but its id x doesn't convert to an integer, so the result is 0,
        // as with no selection.
        box.setCurrentIndex(4);
        QCOMPARE(box.currentId(), 0);
        box.setCurrentIndex(-1);
        QCOMPARE(box.currentId(), 0);
    }

    void notifyCurrentId()
    {
        ModelComboBox box;
        box.setModel(people(&box));
        connect(&box, QOverload<int>::of(&QComboBox::currentIndexChanged), &box, &ModelComboBox::notifyCurrentId);
        QSignalSpy changed(&box, &ModelComboBox::currentIdChanged);
        box.setCurrentIndex(3);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).toInt(), 7);
    }
};

QTEST_MAIN(TestModelComboBox)
#include "tst_modelcombobox.moc"
