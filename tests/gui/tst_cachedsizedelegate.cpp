#include "gui/cachedsizedelegate.h"

#include <QApplication>
#include <QHeaderView>
#include <QIcon>
#include <QKeyEvent>
#include <QPixmap>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTest>

namespace {

const QString longText = QStringLiteral("Artikal sa dugim nazivom koji se lomi u vise redova\n(plava XL)");

// One row of three cells: the text given, a bold "ukupno" figure and a cell with an icon.
void fill(QStandardItemModel &model, const QString &text)
{
    model.clear();
    auto *name = new QStandardItem(text);
    auto *total = new QStandardItem(QStringLiteral("1234.50"));
    QFont bold;
    bold.setBold(true);
    total->setFont(bold);
    QPixmap picture(24, 24);
    picture.fill(Qt::red);
    auto *icon = new QStandardItem(QIcon(picture), QStringLiteral("3.000\nkom"));
    model.appendRow({ name, total, icon });
}

// The row heights and column widths the view gives its cells, sized to their contents.
QList<int> sizes(QTableView &view)
{
    view.resizeColumnsToContents();
    view.resizeRowsToContents();
    QList<int> result;
    for (int row = 0; row < view.model()->rowCount(); ++row)
        result.append(view.rowHeight(row));
    for (int column = 0; column < view.model()->columnCount(); ++column)
        result.append(view.columnWidth(column));
    return result;
}

} // namespace

class TestCachedSizeDelegate : public QObject
{
    Q_OBJECT

private slots:
    // Sized through the cache, a view lays out its cells as with the plain delegate, measured anew or not.
    void sameSizesAsThePlainDelegate_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width");
        QTest::newRow("short") << QStringLiteral("A1") << 300;
        QTest::newRow("two lines") << QStringLiteral("A1 (plava XL)\nKafa") << 300;
        QTest::newRow("wrapped in a narrow column") << longText << 90;
        QTest::newRow("empty") << QString() << 120;
    }
    void sameSizesAsThePlainDelegate()
    {
        QFETCH(QString, text);
        QFETCH(int, width);
        QStandardItemModel model;
        fill(model, text);
        QTableView plain;
        QTableView cached;
        for (QTableView *view : { &plain, &cached }) {
            view->setModel(&model);
            view->setWordWrap(true);
            view->horizontalHeader()->setStretchLastSection(false);
            view->resize(width + 300, 200);
            view->show();
            QVERIFY(QTest::qWaitForWindowExposed(view));
        }
        auto *delegate = new CachedSizeDelegate(&cached);
        cached.setItemDelegate(delegate);
        const QList<int> expected = sizes(plain);
        QCOMPARE(sizes(cached), expected);
        const int measured = delegate->cachedSizes();
        QVERIFY(measured > 0);
        // The second layout finds every size it needs.
        QCOMPARE(sizes(cached), expected);
        QCOMPARE(delegate->cachedSizes(), measured);

        // A narrower first column wraps its text: new sizes, still those of the plain delegate.
        for (QTableView *view : { &plain, &cached }) {
            view->setColumnWidth(0, width);
            view->resizeRowsToContents();
        }
        QCOMPARE(cached.rowHeight(0), plain.rowHeight(0));
    }

    // A cell whose text changes is measured again.
    void newTextIsMeasured()
    {
        QStandardItemModel model;
        fill(model, QStringLiteral("A1"));
        QTableView view;
        view.setModel(&model);
        view.setItemDelegate(new CachedSizeDelegate(&view));
        view.resize(600, 200);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        const int before = sizes(view).at(1);
        model.item(0, 0)->setText(QStringLiteral("A1 sa mnogo duzim nazivom artikla"));
        const int after = sizes(view).at(1);
        QVERIFY(after > before);
        QStandardItemModel same;
        fill(same, model.item(0, 0)->text());
        QTableView plain;
        plain.setModel(&same);
        plain.resize(600, 200);
        plain.show();
        QVERIFY(QTest::qWaitForWindowExposed(&plain));
        QCOMPARE(sizes(plain).at(1), after);
    }

    // A new font or style sheet of the view forgets the sizes measured before.
    void fontAndStyleForget()
    {
        QStandardItemModel model;
        fill(model, longText);
        QTableView view;
        view.setModel(&model);
        auto *delegate = new CachedSizeDelegate(&view);
        view.setItemDelegate(delegate);
        view.resize(600, 200);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        sizes(view);
        QVERIFY(delegate->cachedSizes() > 0);
        QFont bigger = view.font();
        bigger.setPointSize(bigger.pointSize() + 6);
        view.setFont(bigger);
        QCOMPARE(delegate->cachedSizes(), 0);
        sizes(view);
        QVERIFY(delegate->cachedSizes() > 0);
        view.setStyleSheet(QStringLiteral("QTableView::item { padding: 6px; }"));
        QCOMPARE(delegate->cachedSizes(), 0);
        QStandardItemModel same;
        fill(same, longText);
        QTableView plain;
        plain.setModel(&same);
        plain.setFont(bigger);
        plain.setStyleSheet(view.styleSheet());
        plain.resize(600, 200);
        plain.show();
        QVERIFY(QTest::qWaitForWindowExposed(&plain));
        QCOMPARE(sizes(view), sizes(plain));
    }

    // The view's own keys are no editor's: the delegate never closes the view or commits it.
    void viewKeysPassThrough()
    {
        QStandardItemModel model;
        fill(model, QStringLiteral("A1"));
        QTableView view;
        view.setModel(&model);
        auto *delegate = new CachedSizeDelegate(&view);
        view.setItemDelegate(delegate);
        QSignalSpy closed(delegate, &QAbstractItemDelegate::closeEditor);
        QSignalSpy committed(delegate, &QAbstractItemDelegate::commitData);
        for (const int key : { int(Qt::Key_Tab), int(Qt::Key_Return), int(Qt::Key_Escape) }) {
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
            QApplication::sendEvent(&view, &press);
        }
        QCOMPARE(closed.count(), 0);
        QCOMPARE(committed.count(), 0);
    }

    // A cell's own size hint is taken as it is.
    void sizeHintRole()
    {
        QStandardItemModel model;
        fill(model, QStringLiteral("A1"));
        model.item(0, 0)->setSizeHint(QSize(77, 55));
        CachedSizeDelegate delegate;
        QStyleOptionViewItem option;
        QCOMPARE(delegate.sizeHint(option, model.index(0, 0)), QSize(77, 55));
        QCOMPARE(delegate.cachedSizes(), 0);
    }
};

QTEST_MAIN(TestCachedSizeDelegate)
#include "tst_cachedsizedelegate.moc"
