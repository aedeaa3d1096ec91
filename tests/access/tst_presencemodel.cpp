/*
 * Checks what PresenceModel gives a view for each column and role, how the list of editable
 * locations changes its first and third columns, and how rows get in from JSON or from the
 * database. Most tests follow one path: init() installs the site's subjects, loadJson() takes the
 * rows of presenceRows(), rowOf() finds a document by id, and data() is compared with the expected
 * value. The rows hold ids only, so codes, names and icons depend on the subjects being installed
 * first. A database is opened just for loadsOpenDocuments().
 */
#include "access/presence.h"
#include "access/presencemodel.h"
#include "accessfixture.h"
#include "documents/accessmodel.h"
#include "logcapture.h"

#include <QDateTime>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QSignalSpy>
#include <QTest>

namespace {

// Open presence documents as the centre sends them: located at each kind of location, at none, with unknown
// subjects, and one of the site's own company.
QJsonArray presenceRows()
{
    // Each location leads to a different icon in editedLocations(): 40 to red, 41 to white, 42 to
    // none and 43 to blue. Document 11 has no location_id at all. Malformed text would make
    // fromJson() return a null document and so an empty array, which the row count of 5 in
    // jsonRowsArePresences() would show.
    return QJsonDocument::fromJson(R"([
        {"id": 5, "number": 12, "status": "open", "company_id": 1, "customer_id": 10, "driver_id": 20,
         "vehicle_id": 30, "trailer_id": 31, "location_id": 40, "receipt_date": "2026-03-15T08:30:00",
         "access": [{"id": 7, "subject_id": 10, "document_id": 5, "enter_area_id": 40}]},
        {"id": 6, "number": 13, "status": "open", "company_id": 1, "customer_id": 10, "location_id": 41},
        {"id": 8, "number": 14, "status": "open", "company_id": 1, "customer_id": 10, "location_id": 42},
        {"id": 9, "number": 15, "status": "open", "company_id": 1, "customer_id": 1, "driver_id": 99,
         "vehicle_id": 98, "trailer_id": 97, "location_id": 43},
        {"id": 11, "number": 16, "status": "open", "company_id": 1, "customer_id": 10, "driver_id": 20}
    ])")
        .array();
}

// The icon as drawn: two icons of the same file give the same image, of different files different ones.
QImage imageOf(const QIcon &icon)
{
    // QIcon has no comparison of its own, so both sides are drawn at one size and brought to one
    // pixel format. An icon that cannot be drawn gives a null image, and two null images compare
    // equal; callers have to rule that out where it matters.
    return icon.pixmap(QSize(32, 32)).toImage().convertToFormat(QImage::Format_ARGB32);
}

// Finds the row by document id, so the tests need not know the order of the rows. Gives -1 when no
// row has the id.
int rowOf(const PresenceModel &model, int id)
{
    for (int row = 0; row < model.rowCount(); ++row) {
        if (model.at(row)->id() == id)
            return row;
    }
    return -1;
}

} // namespace

// The table of open presence documents: texts, location icons and the locations the operator may edit.
class TestPresenceModel : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test function and again before each of its data rows, so that no row sees
    // subjects changed by the one before.
    void init() { installSiteSubjects(); }
    void cleanup() { TestDatabase::closeAll(); }
    void cleanupTestCase() { resetSharedModels(); }

    void headers_data()
    {
        QTest::addColumn<int>("section");
        QTest::addColumn<int>("orientation");
        QTest::addColumn<int>("role");
        QTest::addColumn<QVariant>("header");
        const int horizontal = Qt::Horizontal;
        const int display = Qt::DisplayRole;
        QTest::newRow("edit") << 0 << horizontal << display << QVariant("edit");
        QTest::newRow("number") << 1 << horizontal << display << QVariant("broj\nid");
        QTest::newRow("location") << 2 << horizontal << display << QVariant("*\nlokacija");
        QTest::newRow("time") << 3 << horizontal << display << QVariant("vrijeme\n(1h %)");
        QTest::newRow("vehicle") << 4 << horizontal << display << QVariant("vozilo\nprikolica");
        QTest::newRow("driver") << 5 << horizontal << display << QVariant("vozac\npreduzece");
        // With six columns the sections run from 0 to 5, so 6 is the first one outside.
        QTest::newRow("past the last column") << 6 << horizontal << display << QVariant();
        QTest::newRow("vertical") << 0 << int(Qt::Vertical) << display << QVariant();
        QTest::newRow("edit role") << 1 << horizontal << int(Qt::EditRole) << QVariant();
    }
    void headers()
    {
        QFETCH(int, section);
        QFETCH(int, orientation);
        QFETCH(int, role);
        QFETCH(QVariant, header);
        PresenceModel model;
        QCOMPARE(model.columnCount(), 6);
        QCOMPARE(model.headerData(section, Qt::Orientation(orientation), role), header);
    }

    void texts_data()
    {
        QTest::addColumn<int>("document");
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("role");
        QTest::addColumn<QVariant>("value");
        const int display = Qt::DisplayRole;
        const int edit = Qt::EditRole;
        // Two values share a cell: number 12, a space, a line break, then id 5. The headers are
        // broken over two lines in the same way.
        QTest::newRow("number and id") << 5 << 1 << display << QVariant("12 \n5");
        QTest::newRow("location code") << 5 << 2 << display << QVariant("A1");
        // The same cell answers differently by role: location 40 shows as its code A1 but is
        // edited as the id 40.
        QTest::newRow("location id to edit") << 5 << 2 << edit << QVariant(40);
        QTest::newRow("receipt date") << 5 << 3 << display << QVariant(QDateTime(QDate(2026, 3, 15), QTime(8, 30)));
        QTest::newRow("vehicle and trailer") << 5 << 4 << display << QVariant("PG123AB \nPG-T-9");
        QTest::newRow("driver and company") << 5 << 5 << display << QVariant("Petar Petrović \nTransport AD");
        QTest::newRow("edit role as display") << 5 << 5 << edit << QVariant("Petar Petrović \nTransport AD");
        // Ids 98 and 97 belong to no installed subject, so both codes are empty and only the
        // separator is left. Document 11, which has no vehicle at all, must look the same.
        QTest::newRow("unknown vehicle and trailer") << 9 << 4 << display << QVariant(" \n");
        // The second line is the name of the customer, not of the driver's record: document 9 has
        // customer 1, so Luka Bar stays although driver 99 is unknown.
        QTest::newRow("unknown driver") << 9 << 5 << display << QVariant(" \nLuka Bar");
        QTest::newRow("no location: no code") << 11 << 2 << display << QVariant();
        QTest::newRow("no location: no id") << 11 << 2 << edit << QVariant();
        QTest::newRow("no location: no icon") << 11 << 2 << int(Qt::DecorationRole) << QVariant();
        QTest::newRow("no receipt date") << 11 << 3 << display << QVariant(QDateTime());
        QTest::newRow("no vehicle") << 11 << 4 << display << QVariant(" \n");
        QTest::newRow("past the last column") << 5 << 6 << display << QVariant();
        QTest::newRow("tool tip") << 5 << 1 << int(Qt::ToolTipRole) << QVariant();
    }
    void texts()
    {
        QFETCH(int, document);
        QFETCH(int, column);
        QFETCH(int, role);
        QFETCH(QVariant, value);
        PresenceModel model;
        model.loadJson(presenceRows());
        const QVariant found = model.data(model.index(rowOf(model, document), column), role);
        // Dates are compared after conversion, so the cell may hold a QDateTime or text that
        // converts to one. Other values must match as variants.
        if (value.type() == QVariant::DateTime)
            QCOMPARE(found.toDateTime(), value.toDateTime());
        else
            QCOMPARE(found, value);
    }

    void editedLocations_data()
    {
        QTest::addColumn<QString>("locations");
        QTest::addColumn<int>("document");
        QTest::addColumn<bool>("editable");
        QTest::addColumn<QString>("icon");
        // The list of locations decides the shape, a star for an editable row and a box for the
        // others, while the location decides the colour. Document 5 stands at A1, so "A1,B3" turns
        // its red box into a red star.
        QTest::newRow("colour, not edited here") << "" << 5 << false << ":/color/box_red.png";
        QTest::newRow("colour, edited here") << "A1,B3" << 5 << true << ":/color/star_red.png";
        QTest::newRow("empty object: white star") << "A1,B3" << 6 << true << ":/color/star_white.png";
        QTest::newRow("empty object: white box") << "D2" << 6 << false << ":/color/box_white.png";
        // Editing and the icon are independent: location 42 is in the list, so the row is
        // editable, yet it has no colour and so no icon.
        QTest::newRow("empty property: no icon") << "A1,C7" << 8 << true << "";
        QTest::newRow("other colour, other location") << "A1,B3" << 9 << false << ":/color/box_blue.png";
        // Codes are matched whole. Both A11 and XA1 contain A1, and a plain substring search would
        // wrongly make document 5 editable.
        QTest::newRow("code inside another") << "A11,XA1" << 5 << false << ":/color/box_red.png";
        QTest::newRow("no location") << "A1,B3" << 11 << false << "";
    }
    void editedLocations()
    {
        QFETCH(QString, locations);
        QFETCH(int, document);
        QFETCH(bool, editable);
        QFETCH(QString, icon);
        PresenceModel model;
        model.loadJson(presenceRows());
        // Set after the rows are loaded, so the model has to apply the list to rows it already
        // holds.
        model.setEditLocations(locations);
        const int row = rowOf(model, document);
        QCOMPARE(model.data(model.index(row, 0), Qt::DisplayRole), QVariant(editable));
        QCOMPARE(model.data(model.index(row, 0), Qt::EditRole), QVariant(editable));
        const QVariant decoration = model.data(model.index(row, 2), Qt::DecorationRole);
        // No icon means an invalid variant, not an empty QIcon, and there is nothing further to
        // compare.
        if (icon.isEmpty()) {
            QVERIFY(!decoration.isValid());
            return;
        }
        // Both checks come before the comparison, because a missing or unreadable file would give
        // a null image that equals another null image.
        QVERIFY(QFile::exists(icon));
        QVERIFY(!imageOf(QIcon(icon)).isNull());
        QCOMPARE(imageOf(decoration.value<QIcon>()), imageOf(QIcon(icon)));
    }

    void ownCompany_data()
    {
        QTest::addColumn<int>("document");
        QTest::addColumn<bool>("home");
        // Document 9 has customer 1, the same as its company_id, and so gets the home icon in
        // column 5. Document 5 has customer 10 and gets none. Column 4 stays without an icon in
        // both cases.
        QTest::newRow("own company's vehicle") << 9 << true;
        QTest::newRow("customer's vehicle") << 5 << false;
    }
    void ownCompany()
    {
        QFETCH(int, document);
        QFETCH(bool, home);
        PresenceModel model;
        model.loadJson(presenceRows());
        const QVariant decoration = model.data(model.index(rowOf(model, document), 5), Qt::DecorationRole);
        QCOMPARE(decoration.isValid(), home);
        if (home)
            QCOMPARE(imageOf(decoration.value<QIcon>()), imageOf(QIcon(QStringLiteral(":/RES/home.png"))));
        QVERIFY(!model.data(model.index(rowOf(model, document), 4), Qt::DecorationRole).isValid());
    }

    void setEditLocations_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QStringList>("emissions");
        QTest::newRow("first list") << ""
                                    << "A1,B3" << QStringList { "A1,B3" };
        // Setting the list it already has must not emit the signal, so nothing is expected here.
        QTest::newRow("same again") << "A1,B3"
                                    << "A1,B3" << QStringList {};
        // The text is kept exactly as given, with the empty part between the commas, both in the
        // signal and in editLocations().
        QTest::newRow("empty parts kept") << "A1"
                                          << "A1,,B3" << QStringList { "A1,,B3" };
        QTest::newRow("emptied") << "A1"
                                 << "" << QStringList { "" };
    }
    void setEditLocations()
    {
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(QStringList, emissions);
        PresenceModel model;
        QCOMPARE(model.editLocations(), QString());
        model.setEditLocations(before);
        // The spy is made after the first list is set, so it counts only the change under test.
        QSignalSpy spy(&model, &PresenceModel::editLocationsChanged);
        // Goes through the property by name. setProperty() returns true only for a declared
        // property; an unknown name would just create a dynamic one and return false.
        QVERIFY(model.setProperty("editLocations", after));
        QStringList emitted;
        for (const QList<QVariant> &arguments : qAsConst(spy))
            emitted.append(arguments.at(0).toString());
        QCOMPARE(emitted, emissions);
        QCOMPARE(model.editLocations(), after);
    }

    // Rows from JSON are presence documents with their access rows.
    void jsonRowsArePresences()
    {
        PresenceModel model;
        model.loadJson(presenceRows());
        QCOMPARE(model.rowCount(), 5);
        for (int row = 0; row < model.rowCount(); ++row)
            QVERIFY2(qobject_cast<Presence *>(model.at(row)), qPrintable(QString::number(row)));
        auto *first = qobject_cast<Presence *>(model.at(0));
        QCOMPARE(first->id(), 5);
        QCOMPARE(first->vehicleCode(), QStringLiteral("PG123AB"));
        QCOMPARE(first->accessRows->rowCount(), 1);
        // Area 40 of the access row is shown as code and name together.
        QCOMPARE(first->accessRows->data(first->accessRows->index(0, 1)), QVariant("A1 Parking A"));
        // Loading replaces the rows, so an empty array empties the table.
        model.loadJson(QJsonArray());
        QCOMPARE(model.rowCount(), 0);
    }

    void rowOutsideTheTable()
    {
        PresenceModel model;
        model.loadJson(presenceRows());
        // This index is made while there are five rows and used after the table is emptied. It
        // still says row 4, so data() has to check the row against the present rows, not trust the
        // index.
        const QModelIndex last = model.index(4, 1);
        model.loadJson(QJsonArray());
        LogCapture log;
        QVERIFY(!model.data(last, Qt::DisplayRole).isValid());
        QVERIFY(log.contains(QStringLiteral("invalid list index  4"), QtDebugMsg));
        QVERIFY(!model.data(QModelIndex(), Qt::DisplayRole).isValid());
    }

    // Open documents from the database are presence documents too, of any type, in id order.
    void loadsOpenDocuments_data() { TestDatabase::driverRows(); }
    void loadsOpenDocuments()
    {
        const auto database = openAccessDatabase();
        if (!database)
            return;
        QVERIFY(storeSiteSubjects());
        // The rows go in as 3, 2, 4. Document 2 has status ok and is left out, while 4 stays
        // although its type differs, so the model must hold 3 and then 4.
        QVERIFY(TestDatabase::exec(QStringLiteral(
            "INSERT INTO document (id, type, number, status, company_id, customer_id, issue_date) VALUES "
            "(3, 'ulaz', 2, 'open', 1, 10, '2026-03-15 09:00:00'), (2, 'ulaz', 1, 'ok', 1, 10, '2026-03-15 08:00:00'), "
            "(4, 'racun', 7, 'open', 1, 1, '2026-03-15 10:00:00')")));
        installSiteSubjects();
        PresenceModel model;
        model.load();
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(model.at(0)->id(), 3);
        QCOMPARE(model.at(1)->id(), 4);
        QVERIFY(qobject_cast<Presence *>(model.at(0)));
        QVERIFY(qobject_cast<Presence *>(model.at(1)));
        QCOMPARE(model.data(model.index(0, 1)), QVariant("2 \n3"));
    }
};

QTEST_MAIN(TestPresenceModel)
#include "tst_presencemodel.moc"
