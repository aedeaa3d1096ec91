/*
 * Checks what TableWindow hands back: a QTableView over a given model, and an icon-mode QListView
 * over the one PaymentsModel instance. Both tests hold the windows in QPointers, which turn null
 * once a window is deleted, so they can tell a closed window from a living one.
 */
#include "documents/paymentsmodel.h"
#include "sale/tablewindow.h"

#include <QListView>
#include <QPointer>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>

class TestTableWindow : public QObject
{
    Q_OBJECT

private slots:
    // A window shows the model without owning it: closing it leaves the model, and two windows share one.
    void table()
    {
        QObject owner;
        QStandardItemModel model(2, 3);
        QPointer<QWidget> first = TableWindow::show(&model, &owner);
        QPointer<QWidget> second = TableWindow::show(&model, &owner);
        QVERIFY(first && second && first != second);
        auto *view = qobject_cast<QTableView *>(first.data());
        QVERIFY(view);
        QCOMPARE(view->model(), &model);
        QVERIFY(view->isVisible());
        QVERIFY(!view->parent());
        QVERIFY(first->close());
        // Closing only schedules the deletion; the event loop has to run before the pointer turns
        // null, so this polls.
        QTRY_VERIFY_WITH_TIMEOUT(!first, 5000);
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(qobject_cast<QTableView *>(second.data())->model(), &model);
        // The second window is still open here and has to go before the model on the stack does.
        delete second.data();
    }

    void payments()
    {
        QPointer<QWidget> window = TableWindow::showPayments(nullptr);
        auto *view = qobject_cast<QListView *>(window.data());
        QVERIFY(view);
        QCOMPARE(view->model(), PaymentsModel::instance());
        QCOMPARE(view->viewMode(), QListView::IconMode);
        QCOMPARE(view->iconSize(), QSize(64, 64));
        QCOMPARE(view->resizeMode(), QListView::Adjust);
        QVERIFY(view->testAttribute(Qt::WA_DeleteOnClose));
        delete window.data();
    }
};

QTEST_MAIN(TestTableWindow)
#include "tst_tablewindow.moc"
