/*
 * Builds the parking form and checks its fixed layout: names, size, table geometry and the
 * behaviour of a read-only table that selects whole rows.
 */
#include "parking/parkingposform.h"

#include <QTableView>
#include <QTest>

// The one-table form: a read-only table of whole rows at its fixed place.
class TestParkingPOSForm : public QObject
{
    Q_OBJECT

private slots:
    void laidOut()
    {
        ParkingPOSForm form;
        QCOMPARE(form.objectName(), QStringLiteral("ParkingPOSForm"));
        QCOMPARE(form.windowTitle(), QStringLiteral("Form"));
        QCOMPARE(form.size(), QSize(569, 359));
        QTableView *table = form.tableView();
        QCOMPARE(table->objectName(), QStringLiteral("tableView"));
        QCOMPARE(table->geometry(), QRect(26, 28, 521, 311));
        QCOMPARE(table->editTriggers(), QAbstractItemView::NoEditTriggers);
        QCOMPARE(table->selectionBehavior(), QAbstractItemView::SelectRows);
    }
};

// QTEST_MAIN rather than the guiless variant, because the form is a widget and needs a
// QApplication.
QTEST_MAIN(TestParkingPOSForm)
#include "tst_parkingposform.moc"
