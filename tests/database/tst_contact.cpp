#include "database/contact.h"
#include "testdatabase.h"

#include <QTest>

// The contact record: its table and debug form.
class TestContact : public QObject
{
    Q_OBJECT

private slots:
    void debugForm()
    {
        Contact contact;
        contact.setId(3);
        contact.setName(QStringLiteral("Ana"));
        QString text;
        QDebug(&text) << contact;
        QCOMPARE(text, QStringLiteral("Kontakt: 3 - \"Ana\""));
    }

    void savedAndRead()
    {
        // The MySQL schema has the table under its older name until the migration renames it.
        TestDatabase database(QStringLiteral("QSQLITE"));
        QVERIFY(database.open());
        Contact contact;
        contact.setName(QStringLiteral("Ana"));
        contact.insert(QStringLiteral("phone"), QStringLiteral("067 123 456"));
        QVERIFY(contact.dbSave());
        Contact read;
        read.dbSelect(contact.id());
        QCOMPARE(read.name(), QStringLiteral("Ana"));
        QCOMPARE(read.value(QStringLiteral("phone")).toString(), QStringLiteral("067 123 456"));
        QCOMPARE(read.tableName(), QStringLiteral("contact"));
    }
};

QTEST_GUILESS_MAIN(TestContact)
#include "tst_contact.moc"
