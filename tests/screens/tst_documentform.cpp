/*
 * Drives the document form through its widgets, found by object name, against a small database
 * made anew for each driver row. The tests step through the records, edit fields and look at an
 * empty table. What the form shows is read from the widgets, while what is stored is read by a
 * separate query, so an edit held in the model can be told from one written to the database. Each
 * test must call open first and return when it gives false.
 */
#include "screens/documentform.h"
#include "testdatabase.h"

#include <QComboBox>
#include <QDataWidgetMapper>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlRelationalTableModel>
#include <QTest>

namespace {

// Looks the widget up by object name at any depth. A missing name ends the whole program through
// qFatal, so callers may use the result without a null check.
template<class T> T *w(QWidget *form, const char *name)
{
    T *widget = form->findChild<T *>(QLatin1String(name));
    if (!widget)
        qFatal("no widget %s", name);
    return widget;
}

// Documents 1 and 4 name both partners; 2 has no supplier, 3 no customer.
bool storeDocuments()
{
    // The subjects are inserted before the documents that refer to them. Their ids are not in name
    // order, so a list sorted by id would start with Zora Market and be noticed.
    const QStringList statements = {
        QStringLiteral("INSERT INTO subject (id, name) VALUES (1, 'Zora Market'), (2, 'Ana Petrovic'), "
                       "(3, 'Banana doo')"),
        QStringLiteral("INSERT INTO document (id, type, issue_date, status, customer_id, supplier_id) VALUES "
                       "(1, 'invoice', '2026-03-15 10:00:00', 'ok', 2, 1), "
                       "(2, 'invoice', '2026-03-15 11:00:00', 'ok', 3, NULL), "
                       "(3, 'return', '2026-03-15 12:00:00', 'ok', NULL, 1), "
                       "(4, 'return', '2026-03-16 09:30:00', 'open', 3, 2)"),
    };
    for (const QString &statement : statements) {
        if (!TestDatabase::exec(statement))
            return false;
    }
    return true;
}

// Reads the table with its own query instead of the form's model, so unsaved edits don't appear.
// The fixed order by id makes two results comparable as plain text, and a NULL partner becomes an
// empty field, as in 2|invoice|3||.
QString storedRows()
{
    QStringList rows;
    QSqlQuery query(Baza::instance()->threadConnection());
    query.exec(QStringLiteral("SELECT id, type, customer_id, supplier_id, issue_date FROM document ORDER BY id"));
    while (query.next()) {
        QStringList fields;
        for (int i = 0; i < 5; ++i)
            fields.append(query.value(i).toString());
        rows.append(fields.join(QLatin1Char('|')));
    }
    return rows.join(QLatin1Char('\n'));
}

} // namespace

class TestDocumentForm : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestDatabase> database;

    // Needs a "driver" column in the test's data. On false the skip or failure is already
    // recorded, but qSkip and qFail don't leave the calling test, so it has to return by itself.
    bool open(bool withDocuments)
    {
        QFETCH(QString, driver);
        if (!TestDatabase::available(driver)) {
            QTest::qSkip(TestDatabase::skipReason(), __FILE__, __LINE__);
            return false;
        }
        TestDatabase::closeAll();
        database = std::make_unique<TestDatabase>(driver);
        // With withDocuments false the tables stay without rows, which is what emptyTable needs.
        if (!database->open() || (withDocuments && !storeDocuments())) {
            QTest::qFail("the test database did not open", __FILE__, __LINE__);
            return false;
        }
        return true;
    }

private slots:
    void cleanup()
    {
        // Runs after the test function has returned, so a form local to the test is gone before
        // its database.
        database.reset();
        TestDatabase::closeAll();
    }

    // Only documents with both partners; the fields follow the buttons and stop at either end.
    void steps_data() { TestDatabase::driverRows(); }
    void steps()
    {
        if (!open(true))
            return;
        DocumentForm form;
        QCOMPARE(form.objectName(), QStringLiteral("DocumentForm"));
        QCOMPARE(form.size(), QSize(893, 623));
        auto *model = form.findChild<QSqlRelationalTableModel *>();
        QVERIFY(model);
        // Four documents are stored, and the two rows left are 1 and 4.
        QCOMPARE(model->rowCount(), 2);
        QCOMPARE(model->editStrategy(), QSqlTableModel::OnManualSubmit);
        QVERIFY(w<QLineEdit>(&form, "id")->isReadOnly());
        QVERIFY(w<QComboBox>(&form, "customer_id")->isEditable());
        // The partner lists are in name order.
        QCOMPARE(w<QComboBox>(&form, "supplier_id")->itemText(0), QStringLiteral("Ana Petrovic"));
        QCOMPARE(w<QComboBox>(&form, "supplier_id")->count(), 3);

        // Reads the widgets again at every call, so the same lambda serves before and after each
        // click.
        const auto shown = [&form]() {
            return QStringList { w<QLineEdit>(&form, "id")->text(), w<QLineEdit>(&form, "type")->text(),
                                 w<QComboBox>(&form, "customer_id")->currentText(),
                                 w<QComboBox>(&form, "supplier_id")->currentText(),
                                 w<QDateTimeEdit>(&form, "issue_date")->dateTime().toString(Qt::ISODate) };
        };
        const QStringList first { "1", "invoice", "Ana Petrovic", "Zora Market", "2026-03-15T10:00:00" };
        const QStringList last { "4", "return", "Banana doo", "Ana Petrovic", "2026-03-16T09:30:00" };
        QCOMPARE(shown(), first);
        w<QPushButton>(&form, "previous")->click();
        QCOMPARE(shown(), first);
        w<QPushButton>(&form, "next")->click();
        QCOMPARE(shown(), last);
        w<QPushButton>(&form, "next")->click();
        QCOMPARE(shown(), last);
        w<QPushButton>(&form, "previous")->click();
        QCOMPARE(shown(), first);
        // Printing must leave the form on the record it shows.
        w<QPushButton>(&form, "print")->click();
        QCOMPARE(shown(), first);
    }

    // Edits reach the model as it leaves a field, but the model never writes them.
    void editsStayUnsaved_data() { TestDatabase::driverRows(); }
    void editsStayUnsaved()
    {
        if (!open(true))
            return;
        const QString before = storedRows();
        {
            // The inner block ends the form's life before the last comparison, so a write made
            // while the form is destroyed would be caught as well.
            DocumentForm form;
            auto *mapper = form.findChild<QDataWidgetMapper *>();
            QVERIFY(mapper);
            w<QLineEdit>(&form, "type")->setText(QStringLiteral("promijenjen"));
            // In name order index 2 is Zora Market, after Ana Petrovic and Banana doo, so document
            // 1 really gets another customer.
            w<QComboBox>(&form, "customer_id")->setCurrentIndex(2);
            w<QDateTimeEdit>(&form, "issue_date")->setDateTime(QDateTime(QDate(2020, 1, 2), QTime(3, 4)));
            // submit hands the widget contents to the model, and isDirty then proves that the
            // edits arrived there; without that check, unchanged rows would prove nothing.
            QVERIFY(mapper->submit());
            QVERIFY(form.findChild<QSqlRelationalTableModel *>()->isDirty());
            // Moves to another record and back with changes pending, since a change of row is a
            // moment when a model could write them.
            w<QPushButton>(&form, "next")->click();
            w<QLineEdit>(&form, "type")->setText(QStringLiteral("drugi"));
            QVERIFY(mapper->submit());
            w<QPushButton>(&form, "previous")->click();
            QCOMPARE(storedRows(), before);
        }
        QCOMPARE(storedRows(), before);
    }

    void emptyTable_data() { TestDatabase::driverRows(); }
    void emptyTable()
    {
        if (!open(false))
            return;
        DocumentForm form;
        // With no row to go to, both buttons must do nothing and leave the fields empty.
        QCOMPARE(form.findChild<QSqlRelationalTableModel *>()->rowCount(), 0);
        w<QPushButton>(&form, "next")->click();
        w<QPushButton>(&form, "previous")->click();
        QVERIFY(w<QLineEdit>(&form, "id")->text().isEmpty());
        QVERIFY(w<QLineEdit>(&form, "type")->text().isEmpty());
    }
};

QTEST_MAIN(TestDocumentForm)
#include "tst_documentform.moc"
