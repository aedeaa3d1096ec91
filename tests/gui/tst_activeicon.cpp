/*
 * Checks the pictures an ActiveIcon emits as its state changes and as the shared timer beats.
 * Tests set a plain blue base icon, record iconChanged with a spy, call a state slot and compare
 * regions of the emitted images with the bare icon. Picture one has the symbol at the top right
 * and picture two at the top left; moving states swap them on each beat, while a settled state
 * stays still. Waiting on a spy runs the event loop, which is what lets beats and queued calls
 * through.
 */
#include "gui/activeicon.h"

#include <QIconEngine>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QTimer>

namespace {

// Two pure colours, so that area() can look for exact matches and tell symbol from base.
const QColor base(0, 0, 255);
const QColor symbol(255, 0, 0);

QIcon filled(QSize size, QColor colour)
{
    QPixmap pixmap(size);
    pixmap.fill(colour);
    return QIcon(pixmap);
}

// Converting to one format lets images from different sources be compared pixel by pixel.
QImage picture(const QIcon &icon, QSize size)
{
    return icon.pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32);
}

// The icon is the signal's first argument; index must be below the spy's count.
QImage emitted(const QSignalSpy &spy, int index, QSize size)
{
    return picture(spy.at(index).at(0).value<QIcon>(), size);
}

// The rectangle of pixels of a colour.
QRect area(const QImage &image, QColor colour)
{
    // Grows into the bounding box of the matching pixels: hits at (16, 0) and (31, 15) give
    // QRect(16, 0, 16, 16). Gaps inside don't show, and no match leaves a null rectangle.
    QRect found;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) == colour)
                found |= QRect(x, y, 1, 1);
    return found;
}

// QRect's bottom() and right() are the last pixels inside, hence the inclusive loops: QRect(0, 24,
// 48, 24) covers rows 24 to 47. The rectangle must lie within both images.
bool same(const QImage &a, const QImage &b, const QRect &rect)
{
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                return false;
    return true;
}

// A symbol that paints red and remembers the size it was asked for.
class SymbolEngine : public QIconEngine
{
public:
    // The engine only borrows the pointer, so the QSize must outlive the icon and its copies. The
    // QIcon built on an engine owns the engine.
    explicit SymbolEngine(QSize *asked)
        : m_asked(asked)
    {
    }
    void paint(QPainter *painter, const QRect &rect, QIcon::Mode, QIcon::State) override
    {
        painter->fillRect(rect, symbol);
    }
    QPixmap pixmap(const QSize &size, QIcon::Mode, QIcon::State) override
    {
        *m_asked = size;
        QPixmap pixmap(size);
        pixmap.fill(symbol);
        return pixmap;
    }
    // QIcon clones its engine when a copy detaches; the clone writes to the same QSize, so the
    // requested size is seen whichever copy is rendered.
    QIconEngine *clone() const override { return new SymbolEngine(m_asked); }

private:
    QSize *m_asked;
};

// Waits for beats of the shared timer.
bool beats(int count)
{
    // Needs an ActiveIcon to have been created before, since the timer must exist. At 300 ms a
    // beat, two take about 600 ms; five seconds without one give false.
    QSignalSpy ticks(ActiveIcon::timer, &QTimer::timeout);
    while (ticks.count() < count)
        if (!ticks.wait(5000))
            return false;
    return true;
}

} // namespace

// Each test makes its own icons, but the timer is static and carries over from one test to the
// next, so a test that stops it has to start it again.
class TestActiveIcon : public QObject
{
    Q_OBJECT

private slots:
    void sharedTimer()
    {
        ActiveIcon first;
        QTimer *timer = ActiveIcon::timer;
        QVERIFY(timer);
        QCOMPARE(timer->interval(), 300);
        QVERIFY(timer->isActive());
        QVERIFY(!timer->isSingleShot());
        // The timer serves all instances, so it can't be a child of one of them and be deleted
        // with it.
        QVERIFY(!timer->parent());
        ActiveIcon second;
        QCOMPARE(ActiveIcon::timer, timer);
    }

    void setIconEmitsTheBaseIcon()
    {
        ActiveIcon icon;
        QSignalSpy changed(&icon, &ActiveIcon::iconChanged);
        icon.setIcon(filled({ 32, 32 }, base));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(emitted(changed, 0, { 32, 32 }), picture(filled({ 32, 32 }, base), { 32, 32 }));
        QCOMPARE(picture(icon.icon(), { 32, 32 }), emitted(changed, 0, { 32, 32 }));
    }

    void symbolCorners_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QSize>("rendered");
        QTest::addColumn<QRect>("topRight");
        QTest::addColumn<QRect>("topLeft");

        QTest::newRow("32 x 32") << QSize(32, 32) << QSize(16, 16) << QRect(16, 0, 16, 16) << QRect(0, 0, 16, 16);
        // Odd sizes show the rounding. The symbol is asked for at half the size rounded up, 17 x
        // 11, but covers half rounded down, 16 x 10, so at the right it starts at x = 33 - 16 =
        // 17.
        QTest::newRow("33 x 21") << QSize(33, 21) << QSize(17, 11) << QRect(17, 0, 16, 10) << QRect(0, 0, 16, 10);
    }

    void symbolCorners()
    {
        QFETCH(QSize, size);
        QFETCH(QSize, rendered);
        QFETCH(QRect, topRight);
        QFETCH(QRect, topLeft);

        ActiveIcon icon;
        icon.setIcon(filled(size, base));
        QSignalSpy changed(&icon, &ActiveIcon::iconChanged);
        QSize asked;
        icon.setOverIcon(QIcon(new SymbolEngine(&asked)));
        QCOMPARE(asked, rendered);
        QCOMPARE(changed.count(), 1);
        const QImage first = emitted(changed, 0, size);
        QCOMPARE(first.size(), size);
        QCOMPARE(area(first, symbol), topRight);
        // The blue that remains, joined with the symbol's corner, has to span the whole icon, so
        // the base is still drawn around the symbol.
        QCOMPARE(area(first, base) | topRight, QRect(QPoint(0, 0), size));
        QCOMPARE(picture(icon.icon(), size), first);

        // The second picture is shown by a moving state at the next beat.
        icon.busy();
        icon.setOverIcon(QIcon(new SymbolEngine(&asked)));
        QVERIFY(changed.wait(60000));
        // The last signal is taken because the calls before the beat emit as well.
        const QImage second = emitted(changed, changed.count() - 1, size);
        QCOMPARE(area(second, symbol), topLeft);
    }

    void movingStateHops()
    {
        const QSize size(48, 48);
        const QImage bare = picture(filled(size, base), size);
        // The two upper quarters and the lower half together cover the whole picture, so a symbol
        // straying out of its corner is noticed.
        const QRect right(24, 0, 24, 24);
        const QRect left(0, 0, 24, 24);
        const QRect bottom(0, 24, 48, 24);

        ActiveIcon icon;
        icon.setIcon(filled(size, base));
        QSignalSpy changed(&icon, &ActiveIcon::iconChanged);
        // Picture one is emitted within the call, without waiting for a beat. The base icon was
        // set before the spy was made, so it isn't counted.
        icon.clock();
        QCOMPARE(changed.count(), 1);
        const QImage first = emitted(changed, 0, size);
        QVERIFY(!same(first, bare, right));
        QVERIFY(same(first, bare, left));
        QVERIFY(same(first, bare, bottom));

        // The minute is only an upper limit for a slow machine. The beats from here on show
        // picture two, one and two again.
        QVERIFY(changed.wait(60000));
        const QImage second = emitted(changed, 1, size);
        QVERIFY(same(second, bare, right));
        QVERIFY(!same(second, bare, left));
        QVERIFY(same(second, bare, bottom));
        // The property keeps picture one while picture two is shown.
        QCOMPARE(picture(icon.icon(), size), first);

        QVERIFY(changed.wait(60000));
        QCOMPARE(emitted(changed, 2, size), first);
        QVERIFY(changed.wait(60000));
        QCOMPARE(emitted(changed, 3, size), second);
    }

    void allInstancesHopOnOneBeat()
    {
        ActiveIcon a;
        ActiveIcon b;
        a.setIcon(filled({ 32, 32 }, base));
        b.setIcon(filled({ 32, 32 }, base));
        a.error();
        b.warning();
        QSignalSpy changedA(&a, &ActiveIcon::iconChanged);
        QSignalSpy changedB(&b, &ActiveIcon::iconChanged);
        // The wait ends on a's signal, but control returns only after the timer's whole timeout
        // has been handled, so b must have hopped by then too.
        QVERIFY(changedA.wait(60000));
        QCOMPARE(changedB.count(), changedA.count());
    }

    void successStopsHopping()
    {
        const QSize size(32, 32);
        const QImage bare = picture(filled(size, base), size);
        ActiveIcon icon;
        icon.setIcon(filled(size, base));
        icon.db();
        QSignalSpy changed(&icon, &ActiveIcon::iconChanged);
        QVERIFY(changed.wait(60000));
        // Called after one beat, while the symbol is at the top left, so this also shows that it
        // returns to the top right at once.
        icon.success();
        const int afterSuccess = changed.count();
        const QImage shown = emitted(changed, afterSuccess - 1, size);
        QVERIFY(!same(shown, bare, QRect(16, 0, 16, 16)));
        QVERIFY(same(shown, bare, QRect(0, 0, 16, 16)));
        // Two beats without a new signal show that the hopping has stopped.
        QVERIFY(beats(2));
        QCOMPARE(changed.count(), afterSuccess);
        QCOMPARE(picture(icon.icon(), size), shown);
    }

    void clearStopsHoppingAndRestarts()
    {
        const QSize size(32, 32);
        const QImage bare = picture(filled(size, base), size);
        ActiveIcon icon;
        icon.setIcon(filled(size, base));
        icon.alarm();
        QSignalSpy changed(&icon, &ActiveIcon::iconChanged);
        // Emits once to take the symbol away; the beats that follow must add nothing.
        icon.clear();
        QCOMPARE(changed.count(), 1);
        QCOMPARE(emitted(changed, 0, size), bare);
        QVERIFY(beats(2));
        QCOMPARE(changed.count(), 1);

        // A state set after clear() starts again with picture one and hops on the next beat.
        icon.clock();
        QCOMPARE(changed.count(), 2);
        const QImage first = emitted(changed, 1, size);
        QVERIFY(!same(first, bare, QRect(16, 0, 16, 16)));
        QVERIFY(changed.wait(60000));
        const QImage second = emitted(changed, 2, size);
        QVERIFY(!same(second, bare, QRect(0, 0, 16, 16)));
        QVERIFY(same(second, bare, QRect(16, 0, 16, 16)));
    }

    void everyStateHasItsSymbol_data()
    {
        QTest::addColumn<QByteArray>("slot");
        for (const char *slot : { "success", "clock", "busy", "db", "alarm", "warning", "error" })
            QTest::newRow(slot) << QByteArray(slot);
    }

    void everyStateHasItsSymbol()
    {
        QFETCH(QByteArray, slot);
        const QSize size(32, 32);
        const QImage bare = picture(filled(size, base), size);
        ActiveIcon icon;
        icon.setIcon(filled(size, base));
        QSignalSpy changed(&icon, &ActiveIcon::iconChanged);
        // Calling by name gives false if there is no such slot. Caller and icon share a thread, so
        // the call is direct and its signal has been counted when it returns.
        QVERIFY(QMetaObject::invokeMethod(&icon, slot.constData()));
        QCOMPARE(changed.count(), 1);
        QVERIFY(!same(emitted(changed, 0, size), bare, QRect(16, 0, 16, 16)));
    }

    void missingSymbolLeavesTheBareIcon()
    {
        const QSize size(32, 32);
        ActiveIcon icon;
        icon.setIcon(filled(size, base));
        QSignalSpy changed(&icon, &ActiveIcon::iconChanged);
        // There is no picture under this path, so the symbol is empty. The signal is still
        // emitted, with the base icon unchanged.
        icon.setOverIcon(QIcon(QStringLiteral(":/RES/nema.png")));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(emitted(changed, 0, size), picture(filled(size, base), size));
    }

    void statesWithoutBaseIconDoNothing()
    {
        ActiveIcon icon;
        QSignalSpy changed(&icon, &ActiveIcon::iconChanged);
        // Without a base icon there is nothing to draw on: no call emits, the beats stay silent
        // and the property remains null.
        icon.clock();
        icon.success();
        icon.error();
        QSize asked;
        icon.setOverIcon(QIcon(new SymbolEngine(&asked)));
        icon.gray();
        QVERIFY(beats(2));
        QCOMPARE(changed.count(), 0);
        QVERIFY(icon.icon().isNull());
    }

    void gray()
    {
        const QSize size(32, 32);
        ActiveIcon icon;
        const QIcon coloured = filled(size, base);
        icon.setIcon(coloured);
        icon.busy();
        QSignalSpy changed(&icon, &ActiveIcon::iconChanged);
        icon.gray();
        // gray() ends the busy state silently; the new picture shows only in the icon property.
        QCOMPARE(changed.count(), 0);
        QCOMPARE(picture(icon.icon(), size), picture(QIcon(coloured.pixmap(size, QIcon::Disabled)), size));
        // Guards the check above, which would prove nothing if the disabled look were the same as
        // the coloured one.
        QVERIFY(picture(icon.icon(), size) != picture(coloured, size));
        QVERIFY(beats(2));
        QCOMPARE(changed.count(), 0);
    }

    void workerThreadCallsArriveInOrder()
    {
        const QSize size(32, 32);
        // The expected pictures, composed here directly.
        QList<QImage> expected;
        {
            // Direct calls emit at once and no event loop runs in this block, so no beat can slip
            // in between: four calls give exactly four pictures.
            ActiveIcon reference;
            reference.setIcon(filled(size, base));
            QSignalSpy pictures(&reference, &ActiveIcon::iconChanged);
            reference.db();
            reference.clock();
            reference.success();
            reference.error();
            for (int i = 0; i < pictures.count(); ++i)
                expected.append(emitted(pictures, i, size));
        }
        QCOMPARE(expected.size(), 4);

        ActiveIcon icon;
        icon.setIcon(filled(size, base));
        QList<QImage> shown;
        QList<QThread *> threads;
        connect(&icon, &ActiveIcon::iconChanged, this, [&](QIcon picture_) {
            shown.append(picture(picture_, size));
            threads.append(QThread::currentThread());
        });
        // No beat in between, so that only the calls emit.
        ActiveIcon::timer->stop();
        // Queued calls are posted to the icon's thread and keep their order. The main thread is
        // blocked in wait() until the worker ends, so none runs before all four are posted.
        QThread *worker = QThread::create([&icon] {
            QMetaObject::invokeMethod(&icon, "db", Qt::QueuedConnection);
            QMetaObject::invokeMethod(&icon, &ActiveIcon::clock, Qt::QueuedConnection);
            QMetaObject::invokeMethod(&icon, "success", Qt::QueuedConnection);
            QMetaObject::invokeMethod(&icon, &ActiveIcon::error, Qt::QueuedConnection);
        });
        worker->start();
        QVERIFY(worker->wait(10000));
        delete worker;
        // This check runs the event loop, and only now are the queued calls delivered.
        QTRY_COMPARE_WITH_TIMEOUT(shown.size(), 4, 60000);
        // Other tests depend on the shared timer, so it is started again.
        ActiveIcon::timer->start();
        QCOMPARE(shown, expected);
        for (QThread *thread : threads)
            QCOMPARE(thread, QThread::currentThread());
    }
};

// Pixmaps need a GUI application, which this macro provides.
QTEST_MAIN(TestActiveIcon)
#include "tst_activeicon.moc"
