/*
 * Fills a test database with documents dated relative to the current day and gives tests the means
 * to drive the search form and read it back. A test class holds a DocumentSearchFixture and calls
 * init() for an empty working folder, openShop() for the database and cleanup() at the end. The
 * table helpers go through the view's model and find documents by id, so tests need not know row
 * numbers. Shop adds an engine with a fake fiscal printer for the tests that need one.
 */
#pragma once

// What the document search tests share: a shop with documents around today, and helpers on the form.
#include "../documents/documentlists.h"
#include "../documents/reportfixture.h"
#include "../sale/enginedatabase.h"
#include "catalogue/subjectmodel.h"
#include "core/clock.h"
#include "documents/cardmodel.h"
#include "documents/deliverytypemodel.h"
#include "documents/document.h"
#include "documents/documentitemmodel.h"
#include "documents/documentpaymentmodel.h"
#include "documents/opendocumentmodel.h"
#include "fakefiscalprinter.h"
#include "fiscal/fiscalclosuremodel.h"
#include "gui/decimalnumberdelegate.h"
#include "gui/report/datamanager.h"
#include "gui/report/reportengine.h"
#include "logcapture.h"
#include "registry/objectmodel.h"
#include "sale/documentprintform.h"
#include "sale/poscore.h"
#include "sale/subjectsearchform.h"
#include "screens/documentsearchform.h"
#include "scriptedprompt.h"
#include "users/shift.h"
#include "users/usermodel.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QRadioButton>
#include <QSortFilterProxyModel>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <memory>

// A widget of the form by its object name.
template<class T> inline T *w(QWidget *form, const char *name)
{
    // The search covers nested children too. A wrong name or type ends the program through qFatal,
    // so callers use the result without a check.
    T *widget = form->findChild<T *>(QLatin1String(name));
    if (!widget)
        qFatal("no widget %s", name);
    return widget;
}

template<class T, class F> inline T *w(const std::unique_ptr<F> &form, const char *name)
{
    // Only T is spelled out by the caller, as in w<QTableView>(form, "tableView"); F is deduced
    // from the pointer.
    return w<T>(form.get(), name);
}

inline QString day(int offset, const QString &time)
{
    // The format ends in a space, which parts date and time: day(-1, "07:00:00") gives yesterday's
    // date, a space and 07:00:00. It reads the system date and not Clock.
    return QDate::currentDate().addDays(offset).toString(QStringLiteral("yyyy-MM-dd ")) + time;
}

// Today: 1 invoice at 00:00 (total 100, number 5, paid), 2 open invoice at 10:00 (total 40), 3 return at 12:00
// without lines, 6 estimate (not fiscal) at 08:00 (total 100.5), 7 invoice at 09:00 already fiscalised (314, total
// 30). Type 4 is inactive: the list of types leaves it out. 4 is issued tomorrow at 00:00, 5 yesterday at 23:59:59.
// Customers: 2 of document 1, 3 of document 2.
inline bool storeDocuments()
{
    // Rows go in before the rows that refer to them: subjects, taxes and items first, then
    // documents, then their lines and payments. The total of document 2 comes from its one line: 2
    // x 25 - 10 = 40.
    const QStringList statements = {
        QStringLiteral("INSERT INTO subject (id, name) VALUES (1, 'Prodavnica Centar'), (2, 'Ana Petrovic'), "
                       "(3, 'Banana doo')"),
        QStringLiteral("INSERT INTO tax (id, name, percent) VALUES (1, 'PDV 21', 21)"),
        QStringLiteral("INSERT INTO item (id, code, name, price, tax_id, fiscal_id) VALUES "
                       "(1, 'A1', 'Majica', 100, 1, 11)"),
        QStringLiteral("INSERT INTO payment_type (id, name, fiscal_id) VALUES (1, 'Gotovina', 0)"),
        QStringLiteral("INSERT INTO document_type (id, name, type, %1, stock, payment, code, report, fiscal, sync, "
                       "active) VALUES (1, 'Racun', 'invoice', 0, 0, 1, 0, 0, 1, 0, 1), "
                       "(2, 'Povrat', 'return', 0, 0, 0, 1, 0, 1, 0, 2), "
                       "(3, 'Predracun', 'estimate', 0, 0, 0, 0, 0, 0, 0, 3), "
                       "(4, 'Stari racun', 'invoice', 0, 0, 1, 0, 0, 0, 0, 0)")
            .arg(customerColumn()),
        QStringLiteral("INSERT INTO fiscal_closure (id, closure, total, started_at) VALUES (4, 17, 0, '%1')")
            .arg(day(-1, QStringLiteral("07:00:00"))),
        QStringLiteral("INSERT INTO document (id, type, type_id, number, code, issue_date, status, customer_id, "
                       "supplier_id, fiscal_id, description) VALUES "
                       "(1, 'invoice', 1, 5, 'R-5', '%1', 'ok', 2, 1, NULL, 'prvi'), "
                       "(2, 'invoice', 1, 0, NULL, '%2', 'open', 3, 1, NULL, 'drugi'), "
                       "(3, 'return', 2, NULL, NULL, '%3', 'ok', NULL, NULL, NULL, 'povrat'), "
                       "(4, 'invoice', 1, 6, 'R-6', '%4', 'ok', 2, 1, NULL, 'sutra'), "
                       "(5, 'invoice', 1, 4, 'R-4', '%5', 'ok', 2, 1, NULL, 'juce'), "
                       "(6, 'estimate', 3, 2, 'P-2', '%6', 'ok', 2, 1, NULL, 'ponuda'), "
                       "(7, 'invoice', 1, 3, 'R-3', '%7', 'ok', 3, 1, 314, 'fiskalizovan')")
            .arg(day(0, QStringLiteral("00:00:00")), day(0, QStringLiteral("10:00:00")),
                 day(0, QStringLiteral("12:00:00")), day(1, QStringLiteral("00:00:00")),
                 day(-1, QStringLiteral("23:59:59")), day(0, QStringLiteral("08:00:00")),
                 day(0, QStringLiteral("09:00:00"))),
        QStringLiteral("INSERT INTO document_item (id, document_id, item_id, description, quantity, price, discount) "
                       "VALUES (21, 1, 1, 'Majica plava', 1, 100, 0), (22, 2, 1, 'Majica crna', 2, 25, 10), "
                       "(23, 6, 1, 'Majica zuta', 1, 100.5, 0), (24, 7, 1, 'Majica bijela', 1, 30, 0), "
                       "(25, 4, 1, 'Majica', 1, 10, 0), (26, 5, 1, 'Majica', 1, 10, 0)"),
        QStringLiteral("INSERT INTO payment (id, document_id, payment_type_id, type, received, price) VALUES "
                       "(31, 1, 1, 0, 100, 100)"),
    };
    // The templates read the contacts as the migrated schema keeps them.
    if (!migrateContacts())
        return false;
    // Both changes to the schema come before the first insert, and a failure of either ends the
    // setup.
    if (!enginedatabase::addClosureColumn())
        return false;
    for (const QString &statement : statements) {
        // The first failing statement ends the loop; the rows stored before it stay, as nothing is
        // rolled back here.
        if (!TestDatabase::exec(statement))
            return false;
    }
    return true;
}

using enginedatabase::resetTables;

inline QVariant documentValue(int id, const QString &column)
{
    // Reads the table itself and not the form's model, so it shows what was really stored. The
    // column goes into the SQL as plain text and the id as a number.
    return TestDatabase::value(QStringLiteral("SELECT %1 FROM document WHERE id = %2").arg(column).arg(id));
}

// The ids in the order the table shows them.
inline QList<int> listedIds(DocumentSearchForm *form)
{
    // Column 0 of the model holds the document id. The model is the one set on the view, so its
    // row order is the order on screen.
    QList<int> ids;
    const QAbstractItemModel *model = w<QTableView>(form, "tableView")->model();
    for (int row = 0; row < model->rowCount(); ++row)
        ids.append(model->data(model->index(row, 0)).toInt());
    return ids;
}

// Looks the row up by document id, so sorting does not matter. An id that is not listed gives an
// invalid QVariant.
inline QVariant cell(DocumentSearchForm *form, int id, int column)
{
    const QAbstractItemModel *model = w<QTableView>(form, "tableView")->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        if (model->data(model->index(row, 0)).toInt() == id)
            return model->data(model->index(row, column));
    }
    return QVariant();
}

// Returns false and leaves the selection alone when the document is not listed. The index in
// listedIds() is also the view's row, because both come from the same model.
inline bool select(DocumentSearchForm *form, int id)
{
    const QList<int> ids = listedIds(form);
    const int row = ids.indexOf(id);
    if (row < 0)
        return false;
    w<QTableView>(form, "tableView")->selectRow(row);
    return true;
}

// The Control key as the application sees it when the next slot runs.
inline void holdControl(QWidget *widget, bool held)
{
    // The press needs a matching call with held = false, or Control stays down for whatever the
    // test does next.
    if (held)
        QTest::keyPress(widget, Qt::Key_Control, Qt::ControlModifier);
    else
        QTest::keyRelease(widget, Qt::Key_Control, Qt::NoModifier);
}

// The engine with a fiscal printer that answers from its own thread; receipt numbers from 500.
class Shop
{
public:
    Shop()
    {
        // The same path is registered here and given to the engine below; it is what ties the two
        // together.
        ObjectModel::instance()->registerObject(QStringLiteral("/fp"), &printer);
        // Set before start(), while the printer's own thread is not running yet.
        printer.nextReceiptId = 500;
        engine.setFiscalPrinterId(QStringLiteral("/fp"));
    }
    bool start()
    {
        printer.start();
        // The work timer appears once the printer's thread is up. Waiting this way keeps events
        // going, and the result is false if it has not appeared after 60 seconds.
        return QTest::qWaitFor([this]() { return printer.workTimer != nullptr; }, 60000);
    }

    // Members are destroyed in reverse order, so the printer goes before the engine.
    PosCore engine;
    FakeFiscalPrinter printer;
};

struct Output
{
    QString file;
    bool preview = false;
    QVariant id;
};

// The database and working folder of one test function; the test class calls init, openShop and cleanup.
class DocumentSearchFixture
{
public:
    std::unique_ptr<TestDatabase> database;
    std::unique_ptr<QTemporaryDir> installation;
    // Read when the fixture is constructed, before init() changes the working directory; cleanup()
    // returns there.
    QString startDirectory = QDir::currentPath();

    // storeDocuments is passed as a function, for the opening code to call and fill the database.
    bool openShop() { return enginedatabase::open(database, storeDocuments); }
    // A fresh installation: no report files on disk yet.
    bool init()
    {
        // Replacing the pointer also removes the folder of an earlier init(). Relative paths lead
        // into the new folder from the next line on.
        installation = std::make_unique<QTemporaryDir>();
        return QDir::setCurrent(installation->path());
    }
    void cleanup()
    {
        for (QWidget *widget : QApplication::topLevelWidgets())
            widget->close();
        // Windows that delete themselves on closing have only posted that deletion; delivering it
        // now destroys them while the database still exists.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The output hook and the handler below are static and would otherwise reach into the next
        // test function.
        DocumentSearchForm::reportOutput = nullptr;
        SubjectSearchForm::setExecHandler({});
        Clock::reset();
        // Leave the folder before removing it, as some systems refuse to delete the current
        // directory of a process.
        QDir::setCurrent(startDirectory);
        installation.reset();
        // The shared tables are reset while the database is still there; only then is it released
        // and its connections closed.
        resetTables();
        database.reset();
        TestDatabase::closeAll();
    }
};
