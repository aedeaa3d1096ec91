#include "app/mainapp.h"
#include "cash/banknotestock.h"
#include "cash/cashrecyclerform.h"
#include "core/prompt.h"
#include "database/baza.h"
#include "ebdsresponder.h"
#include "fakedeviceline.h"
#include "nriresponder.h"
#include "registry/objectmodel.h"
#include "scriptedprompt.h"
#include "testdatabase.h"

#include <QLineEdit>
#include <QList>
#include <QScopeGuard>
#include <QTest>

namespace {

QLineEdit *field(CashRecyclerForm *form, const char *name)
{
    return form->findChild<QLineEdit *>(QLatin1String(name));
}

// Pieces a banknote stock holds now.
int held(const char *path)
{
    auto *stock = qobject_cast<BanknoteStock *>(ObjectModel::instance()->findObject(QLatin1String(path)));
    return stock ? stock->occupied() : -1;
}

} // namespace

// The ticket machine installation on its devices: the cash recycler form in the main window shows the stocks the
// note recycler and the coin changer report on their lines, not only what the database had booked.
class TestTicketMachine : public QObject
{
    Q_OBJECT

private:
    MainApp *m_app = nullptr;

private slots:
    void initTestCase()
    {
        m_app = new MainApp;
        m_app->registerObjects();
    }
    void cleanupTestCase()
    {
        delete m_app;
        Prompt::setHandler(Prompt::Handler());
    }

    void formShowsTheDeviceStocks_data()
    {
        // The notes in the 5 and 10 EUR recyclers; the coins in the tubes of 0.05, 0.1, 0.2, 0.5, 1 and 2 EUR.
        QTest::addColumn<QList<int>>("notes");
        QTest::addColumn<QList<int>>("tubes");
        QTest::addColumn<QString>("recycable");
        // 200 EUR in notes and 94 EUR in coins, as the installation books them.
        QTest::newRow("devices as set up")
            << QList<int> { 20, 10 } << QList<int> { 40, 40, 40, 30, 25, 20 } << "294.00 (294.00)";
        // The devices count wins over the books: 8 fives fewer, 3 tens more, two 2 EUR coins fewer.
        QTest::newRow("devices hold other counts than booked")
            << QList<int> { 12, 13 } << QList<int> { 40, 40, 40, 30, 25, 18 } << "280.00 (280.00)";
        QTest::newRow("empty devices") << QList<int> { 0, 0 } << QList<int> { 0, 0, 0, 0, 0, 0 } << "0.00 (0.00)";
    }
    void formShowsTheDeviceStocks()
    {
        QFETCH(QList<int>, notes);
        QFETCH(QList<int>, tubes);
        QFETCH(QString, recycable);
        if (!TestDatabase::available(QStringLiteral("QMYSQL")))
            QSKIP(TestDatabase::skipReason());
        TestDatabase database(QStringLiteral("QMYSQL"));
        QVERIFY(database.open());

        EBDSResponder recycler;
        recycler.addNote(EBDSResponder::record(1, "EUR", "005", "00", "A001"));
        recycler.addNote(EBDSResponder::record(2, "EUR", "010", "00", "A002"));
        recycler.addNote(EBDSResponder::record(3, "EUR", "020", "00", "A003"));
        recycler.addRecycler({ 1, notes.at(0), 52, EBDSResponder::record(1, "EUR", "005", "00", "A001") });
        recycler.addRecycler({ 1, notes.at(1), 50, EBDSResponder::record(2, "EUR", "010", "00", "A002") });
        FakeDeviceLine noteLine(9600, [&recycler](const QByteArray &bytes) { return recycler.feed(bytes); });
        NRIResponder changer;
        changer.setCoins(QByteArray::fromHex("050a143264c8"));
        changer.setTubes(tubes);
        FakeDeviceLine coinLine(38400, [&changer](const QByteArray &bytes) { return changer.feed(bytes); });
        QVERIFY(noteLine.isValid() && coinLine.isValid());
        noteLine.start();
        coinLine.start();

        {
            const QString notePort = noteLine.path();
            const QString coinPort = coinLine.path();
            Prompt::setHandler([&](const Prompt::Question &question) {
                Prompt::Answer answer;
                answer.accepted = true;
                answer.text = question.kind == Prompt::Secret ? QStringLiteral("Lozinka 1") : question.value;
                if (question.label.endsWith(QLatin1String("(EBDS)")))
                    answer.text = notePort;
                else if (question.label.endsWith(QLatin1String("(MDB)")))
                    answer.text = coinPort;
                return answer;
            });
            const auto restore = qScopeGuard([] { Prompt::setHandler(&ScriptedPrompt::cancelAll); });
            Baza::instance()->dbExecFile(Baza::scriptFolder + QStringLiteral("automat_karata.sql"));
        }
        // The host port on one the system picks: the test takes no fixed port.
        QVERIFY(TestDatabase::exec(QStringLiteral(
            "UPDATE object SET config = REPLACE(config, 'port=3126', 'port=0') WHERE path = '/server'")));

        ObjectModel *model = ObjectModel::instance();
        const auto stop = qScopeGuard([&] {
            model->shutdown();
            noteLine.stop();
            coinLine.stop();
        });
        model->loadTable();
        model->loadConnections();
        model->configureObjects();
        auto *form = qobject_cast<CashRecyclerForm *>(model->findObject(QStringLiteral("/gui/h/recycler")));
        QVERIFY(form);
        QVERIFY(field(form, "recycableValue"));
        // Only stocks a device has reported are counted as recyclable: the figure comes once both have started.
        QTRY_COMPARE_WITH_TIMEOUT(field(form, "recycableValue")->text(), recycable, 120000);
        QCOMPARE(field(form, "cashBoxValue")->text(), QStringLiteral("0.00"));
        QCOMPARE(held("/bs-mei-5"), notes.at(0));
        QCOMPARE(held("/bs-mei-10"), notes.at(1));
        QCOMPARE(held("/bs-spider-2"), tubes.at(5));
        QCOMPARE(held("/bs-spider-005"), tubes.at(0));
    }
};

QTEST_MAIN(TestTicketMachine)
#include "tst_ticketmachine.moc"
