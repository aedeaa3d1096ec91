#include "database/recordobject.h"

#include <QTest>

// An object that is also a record answers the cast to its record part, as record tables ask it.
class TestRecordObject : public QObject
{
    Q_OBJECT

private slots:
    void castToRecordPart()
    {
        RecordObject object;
        Record *part = &object;
        QCOMPARE(object.qt_metacast("Record"), static_cast<void *>(part));
        QCOMPARE(object.qt_metacast("Object"), static_cast<void *>(static_cast<Object *>(&object)));
        QVERIFY(part->isEmpty());
        QCOMPARE(part->tableName(), QString());
        QVERIFY(!object.qt_metacast("Subject"));
    }
};

QTEST_GUILESS_MAIN(TestRecordObject)
#include "tst_recordobject.moc"
