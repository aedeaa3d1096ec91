/*
 * Checks a document record whose fields can also be set as Qt properties and announce changes by
 * signals, all in memory. A setter adds the field on first use, emits its signal with the new
 * value when the value changes, and stays silent when it does not.
 */
#include "database/olddocument.h"

#include <QSignalSpy>
#include <QTest>

class TestOldDocument : public QObject
{
    Q_OBJECT

private slots:
    void freshDocumentAppendsTheField()
    {
        OldDocument document;
        QCOMPARE(document.table(), QStringLiteral("document"));
        QCOMPARE(document.count(), 0);
        QSignalSpy changed(&document, &OldDocument::issue_dateChanged);
        const QDateTime at(QDate(2019, 3, 14), QTime(10, 30));
        document.setIssue_date(at);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).toDateTime(), at);
        QVERIFY(document.contains(QStringLiteral("issue_date")));
        QCOMPARE(document.issue_date(), at);
    }

    void sameValueChangesNothing()
    {
        OldDocument document;
        document.setType(QStringLiteral("racun"));
        document.setStatus(QStringLiteral("otvoren"));
        QSignalSpy types(&document, &OldDocument::typeChanged);
        QSignalSpy statuses(&document, &OldDocument::statusChanged);
        document.setType(QStringLiteral("racun"));
        document.setStatus(QStringLiteral("otvoren"));
        QCOMPARE(types.count(), 0);
        QCOMPARE(statuses.count(), 0);
        // Two fields from four setter calls: setting a type or status again neither emits nor
        // adds.
        QCOMPARE(document.count(), 2);
    }

    void customerIdToNull()
    {
        OldDocument document;
        document.setCustomerId(5);
        QCOMPARE(document.customerId().toInt(), 5);
        QSignalSpy changed(&document, &OldDocument::customerIdChanged);
        document.setCustomerId(QVariant());
        QCOMPARE(changed.count(), 1);
        // Clearing is a change too: the signal carries an invalid QVariant, and the customer_id
        // field is null afterwards instead of 5.
        QVERIFY(!changed.at(0).at(0).isValid());
        QVERIFY(document.isNull(QStringLiteral("customer_id")));
    }

    void propertiesByName()
    {
        OldDocument document;
        // setProperty() returns true for a property the class declares and false when it has to
        // create a dynamic one, so this also proves the declaration.
        QVERIFY(document.setProperty("description", QStringLiteral("opis")));
        QVERIFY(document.setProperty("id", 7));
        QCOMPARE(document.description(), QStringLiteral("opis"));
        QCOMPARE(document.property("id").toInt(), 7);
        // The field changes, not the id the record was loaded by.
        QCOMPARE(static_cast<SqlRecord &>(document).id(), 0);
    }
};

QTEST_GUILESS_MAIN(TestOldDocument)
#include "tst_olddocument.moc"
