/*
 * Checks that registration makes the reader base's meta-object findable by class name, while
 * asking the factory for an instance gives null and a critical message.
 */
#include "logcapture.h"
#include "registry/objectmodel.h"
#include "rfid/cardreader.h"
#include "rfid/rfid.h"

#include <QTest>

// The module's registration: the reader base is known by name but never created.
class TestRfid : public QObject
{
    Q_OBJECT

private slots:
    void registersTheReaderBase()
    {
        RFID::registerObjects();
        QCOMPARE(ObjectModel::instance()->classMap.value(QStringLiteral("CardReader")), &CardReader::staticMetaObject);
        // Capturing has to begin before the call whose message is checked.
        LogCapture log;
        QCOMPARE(ObjectModel::newObject(QStringLiteral("CardReader")), nullptr);
        QVERIFY(log.contains(QStringLiteral("Cannot create instance of class CardReader"), QtCriticalMsg));
    }
};

QTEST_GUILESS_MAIN(TestRfid)
#include "tst_rfid.moc"
