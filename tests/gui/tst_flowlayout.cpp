/*
 * Checks a layout that places its items from left to right and starts a new line when the next one
 * does not fit. The placement rows run three real widgets through heightForWidth and setGeometry
 * and compare every resulting rectangle. The other tests cover index limits, ownership of the
 * items, the minimum size, and where the spacing comes from when the constructor is given none. No
 * window is shown, as the geometry is set by hand.
 */
#include "gui/flowlayout.h"

#include <QApplication>
#include <QSpacerItem>
#include <QStyle>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

namespace {

// A layout item that tells when it is deleted.
class TracedItem : public QSpacerItem
{
public:
    explicit TracedItem(bool *deleted)
        : QSpacerItem(10, 10)
        , m_deleted(deleted)
    {
    }
    ~TracedItem() override { *m_deleted = true; }

private:
    // Points at a flag of the test, which must outlive the item because the destructor writes to
    // it.
    bool *m_deleted;
};

} // namespace

class TestFlowLayout : public QObject
{
    Q_OBJECT

private slots:
    void placement_data()
    {
        QTest::addColumn<int>("margin");
        QTest::addColumn<int>("width");
        QTest::addColumn<QList<QPoint>>("positions");
        QTest::addColumn<int>("height");

        // Items are 100x30 with gaps of 10. The third would end at 220 + 100 = 320, past 250, so
        // it moves down to y = 30 + 10 = 40 and the height is 40 + 30 = 70.
        QTest::newRow("two on the first line, one wraps")
            << 0 << 250 << QList<QPoint> { { 0, 0 }, { 110, 0 }, { 0, 40 } } << 70;
        // The second item ends at 110 + 100 = 210, so an item that ends exactly at the width still
        // belongs on the line.
        QTest::newRow("second item fits exactly")
            << 0 << 210 << QList<QPoint> { { 0, 0 }, { 110, 0 }, { 0, 40 } } << 70;
        QTest::newRow("one pixel short") << 0 << 209 << QList<QPoint> { { 0, 0 }, { 0, 40 }, { 0, 80 } } << 110;
        QTest::newRow("all on one line") << 0 << 400 << QList<QPoint> { { 0, 0 }, { 110, 0 }, { 220, 0 } } << 30;
        // An item wider than the line is still placed, at x = 0, and no empty line is left above
        // the first one.
        QTest::newRow("narrower than an item") << 0 << 50 << QList<QPoint> { { 0, 0 }, { 0, 40 }, { 0, 80 } } << 110;
        // The margin shifts every position by 5 and is counted twice in the height: 5 + 30 + 10 +
        // 30 + 5 = 80.
        QTest::newRow("margins") << 5 << 250 << QList<QPoint> { { 5, 5 }, { 115, 5 }, { 5, 45 } } << 80;
    }

    void placement()
    {
        QFETCH(int, margin);
        QFETCH(int, width);
        QFETCH(QList<QPoint>, positions);
        QFETCH(int, height);

        QWidget host;
        auto *layout = new FlowLayout(&host, margin, 10, 10);
        QList<QWidget *> items;
        // The expected positions also decide how many widgets are made.
        for (int i = 0; i < positions.size(); ++i) {
            auto *item = new QWidget(&host);
            item->setFixedSize(100, 30);
            layout->addWidget(item);
            items.append(item);
        }
        // The height is asked for before any geometry is set, so it has to follow from the width
        // alone.
        QCOMPARE(layout->heightForWidth(width), height);
        layout->setGeometry(QRect(0, 0, width, height));
        QCOMPARE(layout->geometry(), QRect(0, 0, width, height));
        for (int i = 0; i < items.size(); ++i)
            QCOMPARE(items.at(i)->geometry(), QRect(positions.at(i), QSize(100, 30)));
    }

    void layoutQueries()
    {
        FlowLayout layout(0, 10, 10);
        QVERIFY(layout.hasHeightForWidth());
        QCOMPARE(layout.expandingDirections(), Qt::Orientations());
        QCOMPARE(layout.horizontalSpacing(), 10);
        QCOMPARE(layout.verticalSpacing(), 10);
        layout.addItem(new QSpacerItem(10, 10));
        QCOMPARE(layout.count(), 1);
        QVERIFY(layout.itemAt(0));
        QVERIFY(!layout.itemAt(-1));
        QVERIFY(!layout.itemAt(1));
        QVERIFY(!layout.takeAt(-1));
        QVERIFY(!layout.takeAt(1));
        QCOMPARE(layout.count(), 1);
        // Taking an item passes its ownership to the caller, hence the delete below.
        QLayoutItem *item = layout.takeAt(0);
        QVERIFY(item);
        QCOMPARE(layout.count(), 0);
        delete item;
    }

    void destroyingDeletesItems()
    {
        bool deleted = false;
        {
            // The inner block ends the layout's life while the flag still exists.
            FlowLayout layout;
            layout.addItem(new TracedItem(&deleted));
        }
        QVERIFY(deleted);
    }

    void minimumSize()
    {
        QWidget host;
        auto *layout = new FlowLayout(&host, 4, 10, 10);
        auto *wide = new QWidget(&host);
        wide->setMinimumSize(100, 20);
        auto *tall = new QWidget(&host);
        tall->setMinimumSize(60, 50);
        layout->addWidget(wide);
        layout->addWidget(tall);
        // The largest width and the largest height come from different items: 100 + 2 * 4 = 108
        // and 50 + 2 * 4 = 58. Spacing adds nothing.
        QCOMPARE(layout->minimumSize(), QSize(108, 58));
        QCOMPARE(layout->sizeHint(), layout->minimumSize());
    }

    void spacingFromSurroundings()
    {
        // With neither a parent widget nor a parent layout there is nothing to ask, and the
        // spacing stays -1.
        FlowLayout alone;
        QCOMPARE(alone.horizontalSpacing(), -1);
        QCOMPARE(alone.verticalSpacing(), -1);

        QWidget host;
        auto *layout = new FlowLayout(&host);
        QCOMPARE(layout->horizontalSpacing(),
                 host.style()->pixelMetric(QStyle::PM_LayoutHorizontalSpacing, nullptr, &host));
        QCOMPARE(layout->verticalSpacing(),
                 host.style()->pixelMetric(QStyle::PM_LayoutVerticalSpacing, nullptr, &host));

        // Inside another layout, that layout's spacing is used in both directions.
        QWidget outer;
        auto *column = new QVBoxLayout(&outer);
        column->setSpacing(7);
        auto *inner = new FlowLayout;
        column->addLayout(inner);
        QCOMPARE(inner->horizontalSpacing(), 7);
        QCOMPARE(inner->verticalSpacing(), 7);
    }

    void styleSpacingForItemsWithoutWidget()
    {
        // A spacing of -1 everywhere: each item's style decides, spacers take the application's.
        FlowLayout layout;
        layout.addItem(new QSpacerItem(100, 30));
        layout.addItem(new QSpacerItem(100, 30));
        const int space
            = QApplication::style()->layoutSpacing(QSizePolicy::PushButton, QSizePolicy::PushButton, Qt::Horizontal);
        // A width of 400 keeps both spacers on the first line, so the gap between them can be read
        // from the second one's x.
        layout.setGeometry(QRect(0, 0, 400, 100));
        QCOMPARE(layout.itemAt(1)->geometry().topLeft(), QPoint(100 + space, 0));
    }
};

QTEST_MAIN(TestFlowLayout)
#include "tst_flowlayout.moc"
