#include "logcapture.h"

#include "parking/tarvodatabase.h"

#include <QSettings>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QTest>

class tst_TarvoDatabase : public QObject
{
    Q_OBJECT

private slots:
    void connectionLastsWhileAConnectorDoes();
};

// The class-wide connection and its thread go with the last connector, not with the first, and a later
// connector makes them again.
void tst_TarvoDatabase::connectionLastsWhileAConnectorDoes()
{
    QTemporaryDir dir;
    const QString config = dir.filePath(QStringLiteral("kasa.conf"));
    {
        // A socket folder with no server in it: the connection fails at once, without traffic.
        QSettings settings(config, QSettings::IniFormat);
        settings.setValue(QStringLiteral("TarvoDatabase/host"), dir.path());
    }
    qputenv("KASA_CONFIG", config.toLocal8Bit());
    LogCapture log;
    for (int round = 0; round < 2; ++round) {
        {
            TarvoDatabase first;
            first.setObjectName(QStringLiteral("prvi"));
            {
                TarvoDatabase second;
                second.setObjectName(QStringLiteral("drugi"));
                second.open();
                QVERIFY(QSqlDatabase::contains(QStringLiteral("tarvo")));
            }
            QVERIFY(QSqlDatabase::contains(QStringLiteral("tarvo")));
            // Reopened on the thread that made it: a connection used from another thread would say so.
            first.voidCard(QStringLiteral("T1"), 3);
            QVERIFY(log.contains(QStringLiteral("prviGreska ponistavanja karte"), QtCriticalMsg));
        }
        QVERIFY(!QSqlDatabase::contains(QStringLiteral("tarvo")));
        QVERIFY(!log.contains(QStringLiteral("from a different thread")));
    }
    qunsetenv("KASA_CONFIG");
}

QTEST_GUILESS_MAIN(tst_TarvoDatabase)
#include "tst_tarvodatabase.moc"
