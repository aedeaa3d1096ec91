#include "app/mainapp.h"
#include "controlfit.h"
#include "core/prompt.h"
#include "database/baza.h"
#include "registry/objectmodel.h"
#include "scriptedprompt.h"
#include "testdatabase.h"

#include <QApplication>
#include <QFile>
#include <QMainWindow>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

// The first window of the installations whose screen is not the sales screen, as their scripts set them up and
// with the touch style sheet kasa starts with, on the small screens a till has, with and without a window manager's
// title bar: the window takes the screen's size and every control shows whole.
class TestInstallationFit : public QObject
{
    Q_OBJECT

private:
    MainApp *m_app = nullptr;
    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        m_app = new MainApp;
        m_app->registerObjects();
        QFile style(QStringLiteral(":/style/pos.qss"));
        QVERIFY(style.open(QIODevice::ReadOnly));
        qApp->setStyleSheet(QString::fromUtf8(style.readAll()));
    }
    void cleanupTestCase()
    {
        qApp->setStyleSheet(QString());
        delete m_app;
        Prompt::setHandler(Prompt::Handler());
    }

    void windowFits_data()
    {
        QTest::addColumn<QString>("installation");
        QTest::newRow("parking pay desk") << QStringLiteral("parking");
        QTest::newRow("cash point") << QStringLiteral("automat_karata");
    }
    void windowFits()
    {
        QFETCH(QString, installation);
        if (!TestDatabase::available(QStringLiteral("QMYSQL")))
            QSKIP(TestDatabase::skipReason());
        TestDatabase database(QStringLiteral("QMYSQL"));
        QVERIFY(database.open());
        {
            // Serial ports that name no device: nothing outside the test is opened.
            const QString noPort = m_dir.filePath(QStringLiteral("no-port"));
            Prompt::setHandler([&](const Prompt::Question &question) {
                Prompt::Answer answer;
                answer.accepted = true;
                answer.text = question.kind == Prompt::Secret ? QStringLiteral("Lozinka 1") : question.value;
                if (question.label.contains(QLatin1String("port"), Qt::CaseInsensitive))
                    answer.text = noPort;
                return answer;
            });
            const auto restore = qScopeGuard([] { Prompt::setHandler(&ScriptedPrompt::cancelAll); });
            Baza::instance()->dbExecFile(Baza::scriptFolder + installation + QStringLiteral(".sql"));
        }
        // No listening port of the installation's servers is taken.
        TestDatabase::exec(
            QStringLiteral("UPDATE object SET config = REPLACE(config, 'port=3126', 'port=0') WHERE path = '/server'"));
        ObjectModel *model = ObjectModel::instance();
        const auto stop = qScopeGuard([&] { model->shutdown(); });
        model->loadTable();
        model->loadConnections();
        model->configureObjects();
        auto *window = qobject_cast<QMainWindow *>(model->findObject(QStringLiteral("/gui")));
        QVERIFY(window);

        QStringList failures;
        const QList<QPair<QString, QSize>> sizes = {
            { QStringLiteral("1024x768 without a window manager"), QSize(1024, 768) },
            { QStringLiteral("1024x768 maximised under a title bar"), QSize(1024, 738) },
            { QStringLiteral("1366x768 without a window manager"), QSize(1366, 768) },
            { QStringLiteral("1366x768 maximised under a title bar"), QSize(1366, 738) },
        };
        for (const auto &size : sizes) {
            window->showNormal();
            QVERIFY(QTest::qWaitForWindowExposed(window));
            window->resize(size.second);
            // The platform may still be leaving the maximised state of the start; a window that needs more room
            // than the screen never gets its size.
            const bool gotSize = QTest::qWaitFor([&] { return ControlFit::sized(window, size.second); }, 30000);
            QApplication::processEvents();
            if (qEnvironmentVariableIsSet("KASA_FIT_PICTURES"))
                window->grab().save(QStringLiteral("%1/%2-%3x%4.png")
                                        .arg(qEnvironmentVariable("KASA_FIT_PICTURES"), installation)
                                        .arg(size.second.width())
                                        .arg(size.second.height()));
            if (!gotSize) {
                const QSize least = window->minimumSizeHint().expandedTo(window->minimumSize());
                failures << QStringLiteral("%1: the window is %2x%3 (it needs %4x%5)")
                                .arg(size.first)
                                .arg(window->width())
                                .arg(window->height())
                                .arg(least.width())
                                .arg(least.height());
                continue;
            }
            QStringList cut = ControlFit::cutControls(window, window);
            // Each page of the tabs inside the first page.
            for (QTabWidget *tabs : window->findChildren<QTabWidget *>()) {
                if (!tabs->isVisibleTo(window) || tabs->objectName() == QLatin1String("Stranice"))
                    continue;
                for (int page = 0; page < tabs->count(); ++page) {
                    tabs->setCurrentIndex(page);
                    QApplication::processEvents();
                    for (const QString &control : ControlFit::cutControls(tabs->widget(page), window))
                        cut << tabs->tabText(page) + QLatin1Char('/') + control;
                }
                tabs->setCurrentIndex(0);
            }
            if (!cut.isEmpty())
                failures << size.first + QStringLiteral(": ") + cut.join(QStringLiteral(", "));
        }
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QStringLiteral("\n"))));
    }
};

QTEST_MAIN(TestInstallationFit)
#include "tst_installationfit.moc"
