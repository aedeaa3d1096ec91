/*
 * Checks that a StockForm shows a Stock counter and that an edit by the user reaches it. Before
 * each test a new counter is registered under "/stock", and a form finds it through setViewee with
 * that path. The tests then change one side, the counter or the spin box, and read the other
 * through the form's child widgets. The object registry is shared by the whole program, so it is
 * cleared after each test.
 */
#include "formwidgets.h"
#include "io/forms/stockform.h"
#include "io/peripherals/keypad.h"
#include "io/stock.h"
#include "registry/objectmodel.h"

#include <QGroupBox>
#include <QProgressBar>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>

class TestStockForm : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test function and each data row, so no count carries over from one to the
    // next.
    void init()
    {
        m_stock = new Stock;
        m_stock->setObjectName(QStringLiteral("parking"));
        ObjectModel::instance()->registerObject(QStringLiteral("/stock"), m_stock);
    }

    void cleanup()
    {
        // Cleared before the counter is deleted, so the registry does not keep a path to a dead
        // object. It also drops the "/pad" entry of unbound(), whose KeyPad was a local variable
        // and is gone by now.
        ObjectModel::instance()->pathMap.clear();
        delete m_stock;
    }

    void atStart()
    {
        StockForm form;
        QCOMPARE(form.objectName(), QStringLiteral("StockForm"));
        QCOMPARE(form.size(), QSize(386, 58));
        QCOMPARE(form.maximumHeight(), 100);
        QCOMPARE(child<QGroupBox>(form, "group")->title(), QStringLiteral("Forma nije konfigurisana"));
        auto *bar = child<QProgressBar>(form, "stock");
        QCOMPARE(bar->format(), QStringLiteral("Zauzeto %v/%m (%p%)"));
        // A progress bar that has not been given a value returns an empty text, whatever its
        // format says.
        QCOMPARE(bar->text(), QString());
        auto *spin = child<QSpinBox>(form, "occupied");
        QCOMPARE(spin->value(), 0);
        QCOMPARE(spin->maximum(), 99999);
    }

    void shows_data()
    {
        QTest::addColumn<int>("capacity");
        QTest::addColumn<int>("occupied");
        QTest::addColumn<QString>("text");
        QTest::newRow("half") << 100 << 50 << "Zauzeto 50/100 (50%)";
        QTest::newRow("full") << 40 << 40 << "Zauzeto 40/40 (100%)";
        QTest::newRow("empty") << 7 << 0 << "Zauzeto 0/7 (0%)";
        // The percentage is cut and not rounded up: 1 of 3 is 33.3 and shows as 33%.
        QTest::newRow("a third") << 3 << 1 << "Zauzeto 1/3 (33%)";
    }

    void shows()
    {
        QFETCH(int, capacity);
        QFETCH(int, occupied);
        QFETCH(QString, text);
        // The counter is filled before the form exists, so the form has to read the present values
        // when it is bound; signals alone would come too late.
        m_stock->setCapacity(capacity);
        m_stock->setOccupied(occupied);
        StockForm form;
        // Binds through a configuration text, while the other tests call setViewee directly.
        ObjectModel::instance()->init(&form, QStringLiteral("setViewee(/stock)"));
        QCOMPARE(child<QGroupBox>(form, "group")->title(), QStringLiteral("parking"));
        QCOMPARE(child<QProgressBar>(form, "stock")->text(), text);
        QCOMPARE(child<QSpinBox>(form, "occupied")->value(), occupied);
        QCOMPARE(child<QSpinBox>(form, "occupied")->maximum(), capacity);
        // The counter itself is left as it was.
        QCOMPARE(m_stock->occupied(), occupied);
        QCOMPARE(m_stock->capacity(), capacity);
    }

    void followsTheCounter()
    {
        m_stock->setCapacity(100);
        StockForm form;
        form.setViewee(QStringLiteral("/stock"));
        m_stock->occupy(3);
        QCOMPARE(child<QProgressBar>(form, "stock")->text(), QStringLiteral("Zauzeto 3/100 (3%)"));
        QCOMPARE(child<QSpinBox>(form, "occupied")->value(), 3);
        m_stock->setCapacity(200);
        // 3 of 200 is 1.5 percent, shown as 1%.
        QCOMPARE(child<QProgressBar>(form, "stock")->text(), QStringLiteral("Zauzeto 3/200 (1%)"));
    }

    void userEditReachesCounter()
    {
        m_stock->setCapacity(100);
        m_stock->setOccupied(50);
        StockForm form;
        form.setViewee(QStringLiteral("/stock"));
        auto *spin = child<QSpinBox>(form, "occupied");
        // Selecting the old value makes the typed digits replace it. No Enter follows, so the
        // counter has to follow the spin box while the user types.
        spin->selectAll();
        QTest::keyClicks(spin, QStringLiteral("60"));
        QCOMPARE(m_stock->occupied(), 60);
        QCOMPARE(child<QProgressBar>(form, "stock")->text(), QStringLiteral("Zauzeto 60/100 (60%)"));
        QTest::keyClick(spin, Qt::Key_Up);
        QCOMPARE(m_stock->occupied(), 61);
        QCOMPARE(spin->value(), 61);
    }

    void lowerCapacityLeavesCounter()
    {
        m_stock->setCapacity(100);
        m_stock->setOccupied(50);
        StockForm form;
        form.setViewee(QStringLiteral("/stock"));
        // The lower capacity makes the spin box clamp its own value from 50 to 40. The spy shows
        // that this clamped value is not written back to the counter as if the user had typed it.
        QSignalSpy occupied(m_stock, &Stock::occupiedChanged);
        m_stock->setCapacity(40);
        QCOMPARE(m_stock->occupied(), 50);
        QCOMPARE(occupied.count(), 0);
        QCOMPARE(child<QSpinBox>(form, "occupied")->maximum(), 40);

        m_stock->setCapacity(0);
        QCOMPARE(m_stock->occupied(), 50);
        QCOMPARE(child<QSpinBox>(form, "occupied")->value(), 0);
        QCOMPARE(child<QProgressBar>(form, "stock")->maximum(), 0);

        // Once the range holds it again, the counter's occupancy shows.
        m_stock->setCapacity(100);
        // No occupiedChanged has been emitted, so the form must have read the occupancy again when
        // the capacity changed.
        QCOMPARE(child<QProgressBar>(form, "stock")->text(), QStringLiteral("Zauzeto 50/100 (50%)"));
        QCOMPARE(child<QSpinBox>(form, "occupied")->value(), 50);
        QCOMPARE(occupied.count(), 0);
    }

    void unbound_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("message");
        // For an object of the wrong class the message quotes the object's name, for a missing
        // object the path that was asked for.
        QTest::newRow("other class") << "/pad"
                                     << "\"view\" :  \"bc\"  nije klase Stock,";
        QTest::newRow("no object") << "/nema"
                                   << "\"view\" :  \"/nema\"  nije pronadjen";
    }

    void unbound()
    {
        QFETCH(QString, path);
        QFETCH(QString, message);
        KeyPad pad;
        pad.setObjectName(QStringLiteral("bc"));
        ObjectModel::instance()->registerObject(QStringLiteral("/pad"), &pad);
        StockForm form;
        form.setObjectName(QStringLiteral("view"));
        // Only a missing path gives this extra warning. Expecting it in the other row would fail
        // the test, because an expected message has to come.
        if (path == QLatin1String("/nema"))
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("/nema")));
        QTest::ignoreMessage(QtCriticalMsg, message.toUtf8().constData());
        form.setViewee(path);
        QCOMPARE(child<QGroupBox>(form, "group")->title(), QStringLiteral("Forma nije konfigurisana"));
        QCOMPARE(child<QSpinBox>(form, "occupied")->maximum(), 99999);
        // An unbound spin box drives no counter.
        child<QSpinBox>(form, "occupied")->setValue(5);
        QCOMPARE(m_stock->occupied(), 0);
    }

    void createdByClassName()
    {
        ObjectModel::instance()->registerMetaObject(&StockForm::staticMetaObject);
        QScopedPointer<QObject> object(ObjectModel::newObject(QStringLiteral("StockForm")));
        // The cast gives null both for a failed creation and for an object of another class, so
        // one check covers both.
        QVERIFY(qobject_cast<StockForm *>(object.data()));
    }

private:
    // Owned by the test: created in init() and deleted in cleanup().
    Stock *m_stock = nullptr;
};

// Widgets need a full application object, unlike the test of the counter alone.
QTEST_MAIN(TestStockForm)
#include "tst_stockform.moc"
