/*
 * Checks the article table with its fiscal numbers, which are drawn from a counter kept in the
 * model. Articles get a missing number at load, or later when the number is first read, and it is
 * written to the item table at once; the tests therefore compare the model, the counter and the
 * stored rows together. Merges can raise the counter, and they may start on a worker thread. The
 * remaining tests cover headers, cell texts and icons on models filled by hand, without a
 * database.
 */
#include "catalogue.h"
#include "catalogue/itemmodel.h"
#include "core/serviceowner.h"
#include "logcapture.h"
#include "modelcells.h"

#include <QAbstractItemModelTester>
#include <QIcon>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QPainter>
#include <QSet>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

namespace {

// Item ids and their stored fiscal ids, in id order; NULL as "-".
QStringList storedFiscalIds()
{
    QSqlQuery query(Baza::instance()->threadConnection());
    query.exec(QStringLiteral("SELECT id, fiscal_id FROM item ORDER BY id"));
    QStringList list;
    // NULL and 0 are kept apart, so a test can tell an article that was never numbered from one
    // stored with 0.
    while (query.next())
        list.append(query.value(0).toString() + QLatin1Char('=')
                    + (query.value(1).isNull() ? QStringLiteral("-") : query.value(1).toString()));
    return list;
}

// The argument is pasted into the statement as it is. It must be one or more complete tuples in
// the order id, name, price, fiscal_id, such as "(1, 'A', 1, 4)".
bool storeItems(const QString &values)
{
    return TestDatabase::exec(QStringLiteral("INSERT INTO item (id, name, price, fiscal_id) VALUES ") + values);
}

// Returns a null image when the decoration holds no picture, so callers check for that before
// comparing. The fixed format matters because QImage compares formats as well as pixels.
QImage iconImage(const QVariant &decoration)
{
    const QIcon icon = decoration.value<QIcon>();
    const QList<QSize> sizes = icon.availableSizes();
    return sizes.isEmpty() ? QImage() : icon.pixmap(sizes.first()).toImage().convertToFormat(QImage::Format_ARGB32);
}

// Lets QIcon draw its own disabled look, which gives the expected picture for a greyed article.
// The path must name a readable picture, since the first size is taken without a check.
QImage disabledImage(const QString &path)
{
    const QIcon icon(path);
    return icon.pixmap(icon.availableSizes().first(), QIcon::Disabled).toImage().convertToFormat(QImage::Format_ARGB32);
}

QImage plainImage(const QString &path)
{
    // Through a pixmap, as the icon holds it (premultiplied alpha).
    return QPixmap(path).toImage().convertToFormat(QImage::Format_ARGB32);
}

} // namespace

// The catalogue: its load, its fiscal article numbers, the server's merge and its columns.
class TestItemModel : public QObject
{
    Q_OBJECT

private slots:
    // Runs after each data row too, so the next row's instance() starts from its own table and not
    // from the counter of the row before.
    void cleanup()
    {
        resetCatalogue();
        TestDatabase::closeAll();
    }

    // Numbering starts behind the highest stored number, and both NULL and 0 count as missing.
    // With no numbers at all the counter stands at 1, so articles 1, 2 and 3 get 2, 3 and 4. An
    // empty table leaves the counter at 1.
    void loadNumbersItemsWithoutFiscalId_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<QString>("rows");
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<int>("max");
        for (const auto &driver : TestDatabase::drivers()) {
            QTest::newRow(driver.first + "no numbers")
                << driver.second << "(3, 'C', 1, NULL), (1, 'A', 2, NULL), (2, 'B', 0, 0)"
                << QStringList { "1=2", "2=3", "3=4" } << 4;
            // The article without a number comes before those with 5 and 9. The highest number has
            // to be known before the first one is drawn: numbering while passing the rows would
            // give article 1 the number 2, where 10 is expected. Gaps such as 6 are not filled.
            QTest::newRow(driver.first + "numbers 5 and 9, one without first")
                << driver.second << "(1, 'A', 1, NULL), (2, 'B', 2, 9), (3, 'C', 3, 5)"
                << QStringList { "1=10", "2=9", "3=5" } << 10;
            QTest::newRow(driver.first + "numbers 5 and 9, one without last")
                << driver.second << "(1, 'A', 1, 5), (2, 'B', 2, 9), (3, 'C', 3, NULL)"
                << QStringList { "1=5", "2=9", "3=10" } << 10;
            QTest::newRow(driver.first + "empty table") << driver.second << QString() << QStringList() << 1;
        }
    }
    void loadNumbersItemsWithoutFiscalId()
    {
        QFETCH(QString, rows);
        QFETCH(QStringList, stored);
        QFETCH(int, max);
        const auto database = openCatalogueDatabase();
        if (!database)
            return;
        if (!rows.isEmpty())
            QVERIFY(storeItems(rows));
        // The capture has to exist before instance(), because the load and its messages happen
        // inside that call.
        LogCapture log;
        ItemModel *model = ItemModel::instance();
        QCOMPARE(ItemModel::one, model);
        QCOMPARE(model->objectName(), QStringLiteral("ItemModel"));
        QCOMPARE(model->rowCount(), stored.size());
        QCOMPARE(model->maxFiscalId, max);
        QCOMPARE(storedFiscalIds(), stored);
        QVERIFY(log.contains(QStringLiteral("\"ItemModel\" Max fiscal id %1").arg(max), QtDebugMsg));
        QVERIFY(log.contains(QStringLiteral("\"ItemModel\" Učitavanje artikala... "), QtDebugMsg));
        // Rows stand in id order even where they were inserted as 3, 1, 2. An article must not be
        // left modified, as its new number has already been saved.
        for (int row = 0; row < model->rowCount(); ++row) {
            QCOMPARE(model->at(row)->id(), row + 1);
            QVERIFY(!model->at(row)->isModified());
        }
        // A second load finds every number stored.
        model->loadTable();
        QCOMPARE(model->maxFiscalId, max);
        QCOMPARE(storedFiscalIds(), stored);
    }

    // The counter must survive a failed load together with the rows. If it fell back to 1, numbers
    // already in use, such as 4, could be drawn again.
    void failedLoadKeepsRowsAndCounter()
    {
        TestDatabase database(QStringLiteral("QSQLITE"));
        QVERIFY(database.open());
        QVERIFY(storeItems(QStringLiteral("(1, 'A', 1, 4)")));
        ItemModel *model = ItemModel::instance();
        QVERIFY(TestDatabase::exec(QStringLiteral("DROP TABLE item")));
        LogCapture log;
        model->loadTable();
        QVERIFY(log.contains(QStringLiteral("\"ItemModel\" Greska ucitavanja artikala iz baze"), QtCriticalMsg));
        QCOMPARE(model->rowCount(), 1);
        QCOMPARE(model->maxFiscalId, 4);
    }

    void itemWithFiscalId_data() { TestDatabase::driverRows(); }
    void itemWithFiscalId()
    {
        const auto database = openCatalogueDatabase();
        if (!database)
            return;
        QVERIFY(storeItems(QStringLiteral("(1, 'A', 1, 3), (2, 'B', 2, 8)")));
        ItemModel *model = ItemModel::instance();
        // The second row is article 2, stored with number 8.
        QCOMPARE(model->itemWithFiscalId(8), model->at(1));
        // Items merged without numbers receive them as the search passes them.
        model->loadJson(QJsonArray { QJsonObject { { "id", 1 }, { "name", "A" }, { "price", 1 } },
                                     QJsonObject { { "id", 5 }, { "name", "E" }, { "price", 1 } } });
        // No article has 77, so the search passes all rows and article 5 draws a number on the
        // way. It gets 9, because the counter stays at 8 although the merge has removed article 2,
        // which held that number.
        QCOMPARE(model->itemWithFiscalId(77), nullptr);
        QCOMPARE(model->at(0)->fiscalId(), 3);
        QCOMPARE(model->at(1)->fiscalId(), 9);
        QCOMPARE(model->maxFiscalId, 9);
    }

    // Numbers the server gives articles are never handed out again, and a new article's number reaches its row.
    void mergeRaisesTheCounter_data() { TestDatabase::driverRows(); }
    // The load leaves the counter at 4. The server then gives article 2 the number 50, which lifts
    // the counter to 50, so the new article 7 draws 51 and not 5. Article 1 arrives without a
    // number and keeps its stored 3.
    void mergeRaisesTheCounter()
    {
        const auto database = openCatalogueDatabase();
        if (!database)
            return;
        QVERIFY(storeItems(QStringLiteral("(1, 'A', 1, 3), (2, 'B', 2, 4)")));
        ItemModel *model = ItemModel::instance();
        model->loadJson(QJsonArray {
            QJsonObject { { "id", 1 }, { "name", "A" }, { "price", 1 }, { "version", 2 } },
            QJsonObject { { "id", 2 }, { "name", "B" }, { "price", 2 }, { "fiscal_id", 50 }, { "version", 2 } },
            QJsonObject { { "id", 7 }, { "name", "Novi" }, { "price", 5 } } });
        // Checked before the number of article 7 is read, since that read moves the counter on to
        // 51.
        QCOMPARE(model->maxFiscalId, 50);
        QCOMPARE(model->rowCount(), 3);
        QCOMPARE(model->at(0)->fiscalId(), 3);
        LogCapture log;
        // Reading this cell is what draws the number: column 10 shows the fiscal id, and asking
        // for it also writes 7=51 to the table, as the check of the stored rows confirms.
        QCOMPARE(model->data(model->index(2, 10)), QVariant(51));
        QVERIFY(log.contains(QStringLiteral("Prva prodaja artikla  7 \"Novi\" dodijeljen fiskalni id  51")));
        QCOMPARE(model->updateQueue.size(), 2);
        QCOMPARE(model->insertQueue.size(), 1);
        QCOMPARE(model->dbSaveErrorCount(), 0);
        QCOMPARE(storedFiscalIds(), (QStringList { "1=3", "2=50", "7=51" }));
        QCOMPARE(TestDatabase::value(QStringLiteral("SELECT name FROM item WHERE id = 7")).toString(),
                 QStringLiteral("Novi"));
    }

    // Two threads read the numbers of the same items without numbers at the same time.
    void threadsDrawDistinctNumbers_data() { TestDatabase::driverRows(); }
    void threadsDrawDistinctNumbers()
    {
        const auto database = openCatalogueDatabase();
        if (!database)
            return;
        // The model is loaded while the table is still empty, so its counter is 1. Were it created
        // after the inserts, its load would number the articles and leave the threads nothing to
        // draw.
        ItemModel *model = ItemModel::instance();
        const int count = 30;
        QList<Item *> items;
        for (int id = 1; id <= count; ++id) {
            QVERIFY(storeItems(QStringLiteral("(%1, 'A%1', 1, NULL)").arg(id)));
            // These objects are separate from the model's own rows and belong to the test, which
            // deletes them at the end.
            auto *item = new Item();
            item->dbSelect(id);
            items.append(item);
        }
        // Both threads start together and read the same items in the same order, so they meet on every item.
        QVector<int> first(count, 0);
        QVector<int> second(count, 0);
        QAtomicInt ready;
        // Each thread counts itself in and then spins until both are there, which makes a clash on
        // the same article likely. Each one writes to its own vector, so the articles and the
        // counter are what they share.
        auto reader = [&items, &ready](QVector<int> *numbers) {
            ready.ref();
            while (ready.loadAcquire() < 2)
                QThread::yieldCurrentThread();
            for (int i = 0; i < items.size(); ++i)
                (*numbers)[i] = items.at(i)->fiscalId();
        };
        QScopedPointer<QThread> one(QThread::create(reader, &first));
        QScopedPointer<QThread> other(QThread::create(reader, &second));
        one->start();
        other->start();
        // wait() blocks this thread's event loop, so the test also requires that drawing a number
        // needs nothing from the main thread.
        QVERIFY(one->wait(60000));
        QVERIFY(other->wait(60000));
        // Whichever thread comes first on an article, the other must read the same number and not
        // draw a second one.
        QCOMPARE(first, second);
        QSet<int> numbers;
        for (int number : qAsConst(first))
            numbers.insert(number);
        QCOMPARE(numbers.size(), count);
        QVERIFY(!numbers.contains(0));
        // The counter starts at 1 and 30 articles draw one number each, so it ends at 31. With 30
        // distinct numbers and 2 as the lowest, a number drawn and then thrown away would push the
        // counter higher.
        QCOMPARE(model->maxFiscalId, count + 1);
        QCOMPARE(*std::min_element(first.cbegin(), first.cend()), 2);
        // The expected rows are built from the numbers the threads read, as the test does not fix
        // which article gets which number. It does require that the number read is the one stored.
        QStringList expected;
        for (int i = 0; i < count; ++i)
            expected.append(QStringLiteral("%1=%2").arg(i + 1).arg(first.at(i)));
        expected.sort();
        QStringList stored = storedFiscalIds();
        stored.sort();
        QCOMPARE(stored, expected);
        qDeleteAll(items);
    }

    // The server's items arrive on a worker thread; the model changes on its own thread.
    void mergeFromAWorkerThread_data() { TestDatabase::driverRows(); }
    void mergeFromAWorkerThread()
    {
        const auto database = openCatalogueDatabase();
        if (!database)
            return;
        ItemModel *model = ItemModel::instance();
        QThread *resetOn = nullptr;
        connect(
            model, &QAbstractItemModel::modelReset, model, [&resetOn]() { resetOn = QThread::currentThread(); },
            Qt::DirectConnection);
        // Starts at -1, so a worker that never reaches the assignment cannot pass for a merge
        // without errors.
        int errors = -1;
        QScopedPointer<QThread> worker(QThread::create([model, &errors]() {
            model->loadJson(
                QJsonArray { QJsonObject { { "id", 3 }, { "name", "Sok" }, { "price", 1.2 }, { "fiscal_id", 12 } } });
            // Read on the worker directly after loadJson(), so the call has to return with the
            // merge and its database writes done.
            errors = model->dbSaveErrorCount();
        }));
        worker->start();
        // The event loop must keep running here, because the worker's merge is carried out on this
        // thread.
        QTRY_VERIFY_WITH_TIMEOUT(worker->isFinished(), 60000);
        QCOMPARE(resetOn, QThread::currentThread());
        QCOMPARE(errors, 0);
        QCOMPARE(model->rowCount(), 1);
        QCOMPARE(model->maxFiscalId, 12);
        QCOMPARE(storedFiscalIds(), QStringList { "3=12" });
    }

    void headers_data()
    {
        QTest::addColumn<int>("section");
        QTest::addColumn<QVariant>("text");
        const char *const texts[] = { "opis",  "id",     "naziv", "šifra",   "kataloški\nbroj", "poreska\ngrupa",
                                      "mjera", "cijena", "ikona", "verzija", "fiskalni\nid",    "fiskalni\naziv" };
        // The position in the list is the column number, so a new or moved column needs its text
        // at the same place. Section 12 lies one past the end and has no text.
        for (int section = 0; section < 12; ++section)
            QTest::newRow(texts[section]) << section << QVariant(QString::fromUtf8(texts[section]));
        QTest::newRow("past the columns") << 12 << QVariant();
    }
    void headers()
    {
        QFETCH(int, section);
        QFETCH(QVariant, text);
        ItemModel model;
        QCOMPARE(model.columnCount(), 12);
        QCOMPARE(model.headerData(section, Qt::Horizontal), text);
        // Vertical headers and other roles give an invalid value, not the running number that the
        // Qt base class would show.
        QCOMPARE(model.headerData(section, Qt::Vertical), QVariant());
        QCOMPARE(model.headerData(section, Qt::Horizontal, Qt::TextAlignmentRole), QVariant());
    }

    void columns()
    {
        // Puts a new table behind the shared pointer without loading it, so the one row set below
        // is its whole content.
        ServiceOwner::install(ItemModel::one, new ItemModel(), ServiceOwner::Table);
        ItemModel *model = ItemModel::one;
        model->setMap({ { 4,
                          fromJson<Item>({ { "id", 4 },
                                           { "name", " Sok " },
                                           { "code", "S4" },
                                           { "part_number", "77" },
                                           { "tax_id", 2 },
                                           { "measure", "" },
                                           { "price", 2.5 },
                                           { "icon", "" },
                                           { "version", 3 },
                                           { "fiscal_id", 14 },
                                           { "fiscal_name", "SOK" } }) } });
        QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // Thirteen cells are asked for although there are twelve columns, hence the empty last
        // one. Column 0 joins the trimmed name and the price with two decimals, while column 7
        // shows the plain 2.5.
        const QStringList cells = rowCells(model, 0, 13);
        QCOMPARE(cells.join(QLatin1Char('|')), QString::fromUtf8("Sok\r\n2.50€|4|Sok|S4|77|2||2.5||3|14|SOK|"));
        QCOMPARE(model->data(model->index(0, 1), Qt::DecorationRole), QVariant());
        QCOMPARE(model->data(model->index(0, 1), Qt::ToolTipRole), QVariant());
        // A plain QModelIndex is not adjusted when the model is reset, so it still points at row 0
        // once the table is empty. Reading through it must give an invalid value and a message,
        // not touch a row that is gone.
        const QModelIndex stale = model->index(0, 2);
        model->setMap({});
        LogCapture log;
        QCOMPARE(model->data(stale), QVariant());
        QVERIFY(log.contains(QStringLiteral("invalid list index  0"), QtDebugMsg));
    }

    // An article's own picture goes before the discount picture, and that one before the general
    // picture. Greying is independent of this choice: it applies when the price is zero or
    // negative.
    void icon_data()
    {
        QTest::addColumn<QString>("icon");
        QTest::addColumn<int>("discount");
        QTest::addColumn<double>("price");
        QTest::addColumn<QString>("picture");
        QTest::addColumn<bool>("greyed");
        QTest::newRow("item") << QString() << 0 << 2.5 << ":/RES/Item.png" << false;
        QTest::newRow("item with a discount") << QString() << 3 << 2.5 << ":/RES/DiscountItem.png" << false;
        QTest::newRow("discount, no price") << QString() << 3 << 0.0 << ":/RES/DiscountItem.png" << true;
        QTest::newRow("negative price") << QString() << 0 << -1.0 << ":/RES/Item.png" << true;
        QTest::newRow("own picture") << "own" << 3 << 1.0 << "own" << false;
        QTest::newRow("own picture, no price") << "own" << 0 << 0.0 << "own" << true;
    }
    void icon()
    {
        QFETCH(QString, icon);
        QFETCH(int, discount);
        QFETCH(double, price);
        QFETCH(QString, picture);
        QFETCH(bool, greyed);
        QTemporaryDir dir;
        const QString own = dir.filePath(QStringLiteral("own.png"));
        // The fill is strongly coloured, so that the greyed picture differs visibly from the plain
        // one.
        QImage image(32, 32, QImage::Format_ARGB32);
        image.fill(QColor(200, 30, 30));
        QVERIFY(image.save(own));
        // The temporary path is not known when the data rows are built, so they say "own" and the
        // real path is put in here.
        if (icon == QLatin1String("own"))
            icon = own;
        if (picture == QLatin1String("own"))
            picture = own;
        ItemModel model;
        // The article comes with a fiscal id, so there is no number to draw in a test that opens
        // no database.
        model.setMap({ { 1,
                         fromJson<Item>({ { "id", 1 },
                                          { "icon", icon },
                                          { "discount_id", discount },
                                          { "price", price },
                                          { "fiscal_id", 2 } }) } });
        const QImage shown = iconImage(model.data(model.index(0, 0), Qt::DecorationRole));
        QVERIFY(!shown.isNull());
        QCOMPARE(shown, greyed ? disabledImage(picture) : plainImage(picture));
        // Shows that the plain and the greyed picture really differ. If they were equal, the
        // comparison above would pass whichever one the model returned.
        QVERIFY(shown != (greyed ? plainImage(picture) : disabledImage(picture)));
    }

    // The price of 0 asks for greying, but the file cannot be read and the icon has no sizes to
    // draw from. The cell must still hold a QIcon, just an empty one.
    void unreadablePictureIsShownAsItIs()
    {
        ItemModel model;
        model.setMap(
            { { 1,
                fromJson<Item>({ { "id", 1 }, { "icon", "/nema/slike.png" }, { "price", 0 }, { "fiscal_id", 2 } }) } });
        const QVariant decoration = model.data(model.index(0, 0), Qt::DecorationRole);
        QVERIFY(decoration.canConvert<QIcon>());
        QVERIFY(decoration.value<QIcon>().availableSizes().isEmpty());
    }
};

// QIcon and QPixmap need a GUI application object, which QTEST_MAIN creates when the test is built
// with the Gui or Widgets module.
QTEST_MAIN(TestItemModel)
#include "tst_itemmodel.moc"
