/*
 * Checks that Gui::RasterStart sets QT_XCB_GL_INTEGRATION to none while it exists, unless the
 * variable was already set, and that its destruction brings back the earlier state. The variable
 * belongs to the whole process, so init() and cleanup() save and restore it around each data row.
 */
#include "gui/guitypes.h"

#include <QTest>

#include <optional>

class TestRasterStart : public QObject
{
    Q_OBJECT

private slots:
    // qgetenv() gives an empty array both for an unset variable and for an empty one; the optional
    // keeps the two apart.
    void init() { m_saved = qEnvironmentVariableIsSet(kName) ? std::optional(qgetenv(kName)) : std::nullopt; }
    void cleanup()
    {
        if (m_saved)
            qputenv(kName, *m_saved);
        else
            qunsetenv(kName);
    }

    void choosesRasterWhileHeld_data()
    {
        QTest::addColumn<bool>("chosen");
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QByteArray>("held");
        QTest::newRow("nothing chosen") << false << QByteArray() << QByteArray("none");
        QTest::newRow("glx chosen") << true << QByteArray("xcb_glx") << QByteArray("xcb_glx");
        // Set but empty counts as chosen and stays empty.
        QTest::newRow("empty chosen") << true << QByteArray() << QByteArray();
    }
    void choosesRasterWhileHeld()
    {
        QFETCH(bool, chosen);
        QFETCH(QByteArray, value);
        QFETCH(QByteArray, held);
        if (chosen)
            qputenv(kName, value);
        else
            qunsetenv(kName);
        {
            const Gui::RasterStart raster;
            QVERIFY(qEnvironmentVariableIsSet(kName));
            QCOMPARE(qgetenv(kName), held);
        }
        // What child processes inherit afterwards is what was there before.
        QCOMPARE(qEnvironmentVariableIsSet(kName), chosen);
        QCOMPARE(qgetenv(kName), value);
    }

private:
    static constexpr const char *kName = "QT_XCB_GL_INTEGRATION";
    std::optional<QByteArray> m_saved;
};

QTEST_MAIN(TestRasterStart)
#include "tst_rasterstart.moc"
