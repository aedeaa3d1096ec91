#include "app/mainapp.h"
#include "app/mainwindow.h"
#include "controlfit.h"
#include "database/baza.h"
#include "fiscal/fiscalprinter.h"
#include "gui/elidedlabel.h"
#include "registry/objectmodel.h"
#include "testdatabase.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QRegularExpression>
#include <QTabBar>
#include <QTest>
#include <QToolButton>
#include <QToolTip>

#include <memory>

namespace {

// The width of the text as the field draws it: from where its first character starts to where its last ends. A
// text wider than the field is scrolled, and its two ends are then never shown at once.
int drawnTextWidth(QLineEdit *field)
{
    field->setCursorPosition(field->text().size());
    const int end = field->inputMethodQuery(Qt::ImCursorRectangle).toRect().left();
    field->setCursorPosition(0);
    const int start = field->inputMethodQuery(Qt::ImCursorRectangle).toRect().left();
    return end - start;
}

bool textFits(QLineEdit *field)
{
    return drawnTextWidth(field) >= field->fontMetrics().horizontalAdvance(field->text()) - 1;
}

// The tool tip the widget shows when the pointer rests on it.
QString shownToolTip(QWidget *widget)
{
    QToolTip::hideText();
    const QPoint centre = widget->rect().center();
    QHelpEvent event(QEvent::ToolTip, centre, widget->mapToGlobal(centre));
    QApplication::sendEvent(widget, &event);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

} // namespace

// The sales screen of the shipped point of sale (the ./run.sh scenario) in the main window, at the small sizes a till
// has, with and without a window manager's title bar: every key, field, label and tab shows whole, and the amounts
// of a sale with change, as well as the largest the printer takes, fit their fields.
class TestSalesScreenFit : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestDatabase> m_database;
    std::unique_ptr<MainApp> m_app;
    MainWindow *m_window = nullptr;
    QWidget *m_screen = nullptr;

    template<typename T> T *field(const char *name) const { return m_screen->findChild<T *>(QLatin1String(name)); }

    // The controls of the sales screen that show now, and which of them are cut.
    QStringList cutControls() const { return ControlFit::cutControls(m_screen, m_window); }

private slots:
    void initTestCase()
    {
        m_database = std::make_unique<TestDatabase>(QStringLiteral("QSQLITE"));
        QVERIFY(m_database->open());
        Baza::instance()->dbExecFile(QStringLiteral(":/sql/sql/pos-sqlite.sql"));
        Baza::instance()->dbExecFile(QStringLiteral(":/sql/sql/pos-sqlite-items.sql"));
        // The printer's port names no device: nothing outside the test is opened.
        QVERIFY(TestDatabase::exec(QStringLiteral("UPDATE object_property SET value = '%1/no-port' "
                                                  "WHERE name = 'address'")
                                       .arg(m_database->folder())));
        // The look kasa starts with: its style sheet sets the sizes of every key and field.
        QFile style(QStringLiteral(":/style/pos.qss"));
        QVERIFY(style.open(QIODevice::ReadOnly));
        qApp->setStyleSheet(QString::fromUtf8(style.readAll()));
        m_app = std::make_unique<MainApp>();
        m_app->init();
        QVERIFY2(!m_app->property("error").isValid(), qPrintable(m_app->property("error").toString()));
        ObjectModel *model = ObjectModel::instance();
        m_window = qobject_cast<MainWindow *>(model->findObject(QStringLiteral("/gui")));
        m_screen = qobject_cast<QWidget *>(model->findObject(QStringLiteral("/gui/tab/1h/1retail")));
        QVERIFY(m_window);
        QVERIFY(m_screen);

        // 5 x 1.50 and 3 x 0.80 make 9.90; 50.00 received leaves 40.10 of change.
        auto *search = field<QLineEdit>("searchString");
        QVERIFY(search);
        for (const char *entry : { "5*105", "3*101" }) {
            search->setText(QLatin1String(entry));
            QTest::keyClick(search, Qt::Key_Return);
        }
        auto *received = field<QLineEdit>("received");
        QVERIFY(received);
        received->setText(QStringLiteral("50"));
        QTest::keyClick(received, Qt::Key_Return);
        QCOMPARE(field<QLineEdit>("ukupno")->text(), QStringLiteral("9.90"));
        QCOMPARE(field<QLineEdit>("payed")->text(), QStringLiteral("50.00"));
        QCOMPARE(field<QLineEdit>("change")->text(), QStringLiteral("40.10"));
    }
    void cleanupTestCase()
    {
        qApp->setStyleSheet(QString());
        ObjectModel::instance()->shutdown();
        m_app.reset();
        m_database.reset();
    }

    void controlsAreWhole_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("tab");
        const QList<QPair<QByteArray, QSize>> sizes = {
            { "1002x750 (the form's size)", QSize(1002, 750) },
            { "1024x768 without a window manager", QSize(1024, 768) },
            { "1024x768 maximised under a title bar", QSize(1024, 738) },
            { "1366x768 maximised under a title bar", QSize(1366, 738) },
            { "1920x1080", QSize(1920, 1080) },
        };
        for (const auto &size : sizes) {
            QTest::newRow(size.first + ", basket") << size.second << 0;
            QTest::newRow(size.first + ", payments") << size.second << 1;
        }
    }
    void controlsAreWhole()
    {
        QFETCH(QSize, size);
        QFETCH(int, tab);
        m_window->showNormal();
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
        // Asked again until it holds: the platform may still be leaving the maximised state of the start.
        QTRY_VERIFY_WITH_TIMEOUT(ControlFit::sized(m_window, size), 60000);
        auto *tabs = field<QTabWidget>("documentTab");
        QVERIFY(tabs);
        tabs->setCurrentIndex(tab);
        QApplication::processEvents();
        if (qEnvironmentVariableIsSet("KASA_FIT_PICTURES"))
            m_window->grab().save(QStringLiteral("%1/fit-%2x%3-%4.png")
                                      .arg(qEnvironmentVariable("KASA_FIT_PICTURES"))
                                      .arg(size.width())
                                      .arg(size.height())
                                      .arg(tab));
        const QStringList cut = cutControls();
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral(", "))));

        QStringList cramped;
        for (const char *name : { "change", "payed", "ukupno" }) {
            auto *amount = field<QLineEdit>(name);
            const QString shown = amount->text();
            if (!textFits(amount))
                cramped << QStringLiteral("%1 \"%2\"").arg(QLatin1String(name), shown);
            // The largest amount a printer takes fits too.
            amount->setText(QString::number(FiscalPrinter::maxAmount, 'f', 2));
            if (!textFits(amount))
                cramped << QStringLiteral("%1 \"%2\"").arg(QLatin1String(name), amount->text());
            amount->setText(shown);
        }
        QVERIFY2(cramped.isEmpty(), qPrintable(cramped.join(QStringLiteral(", "))));
    }

    // A message of any length keeps to its line: the screen keeps its size and every control stays whole; the
    // label holds the whole text and its tool tip shows it.
    void longMessagesKeepTheirPlace_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("message");
        // The quantity refused counts the 3 of the sale already on the document.
        const QString line(2000, QLatin1Char('x'));
        const QList<QPair<QByteArray, QSize>> sizes = {
            { "1024x768 without a window manager", QSize(1024, 768) },
            { "1024x768 maximised under a title bar", QSize(1024, 738) },
            { "1366x768 without a window manager", QSize(1366, 768) },
            { "1366x768 maximised under a title bar", QSize(1366, 738) },
        };
        for (const auto &size : sizes) {
            QTest::newRow(size.first + ", a quantity the printer refuses")
                << size.second << QStringLiteral("1000000*101")
                << QStringLiteral("^Kolicina 100000\\d\\.000 artikla Voda 0\\.5 l je van granica fiskalnog stampaca "
                                  "\\(najvise 99999\\.999\\)$");
            QTest::newRow(size.first + ", an entry of 2,000 characters")
                << size.second << line << QStringLiteral("^x{2000}; Artikal nije pronadjen$");
        }
    }
    void longMessagesKeepTheirPlace()
    {
        QFETCH(QSize, size);
        QFETCH(QString, entry);
        QFETCH(QString, message);
        m_window->showNormal();
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
        QTRY_VERIFY_WITH_TIMEOUT(ControlFit::sized(m_window, size), 60000);
        field<QTabWidget>("documentTab")->setCurrentIndex(0);
        QApplication::processEvents();
        const QSize screen = m_screen->size();
        auto *search = field<QLineEdit>("searchString");
        auto *shown = field<QLabel>("searchStringMessage");
        QVERIFY(search);
        QVERIFY(shown);
        search->setText(entry);
        QTest::keyClick(search, Qt::Key_Return);
        // An unknown code is offered for a new barcode in a window of its own.
        for (QWidget *window : QApplication::topLevelWidgets()) {
            if (window->inherits("ItemBarcodeForm"))
                delete window;
        }
        QApplication::processEvents();
        if (qEnvironmentVariableIsSet("KASA_FIT_PICTURES"))
            m_window->grab().save(QStringLiteral("%1/message-%2x%3-%4.png")
                                      .arg(qEnvironmentVariable("KASA_FIT_PICTURES"))
                                      .arg(size.width())
                                      .arg(size.height())
                                      .arg(entry.size()));
        QVERIFY2(QRegularExpression(message).match(shown->text()).hasMatch(), qPrintable(shown->text().left(200)));
        QCOMPARE(m_window->size(), size);
        QCOMPARE(m_screen->size(), screen);
        const QStringList cut = cutControls();
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral(", "))));
        // Cut short where it does not fit, and then whole in the tool tip.
        auto *line = qobject_cast<ElidedLabel *>(shown);
        QVERIFY(line);
        if (shown->width() < shown->fontMetrics().horizontalAdvance(shown->text()))
            QCOMPARE(shownToolTip(shown), shown->text());
        else
            QCOMPARE(line->shownText(), shown->text());
        shown->clear();
    }
};

QTEST_MAIN(TestSalesScreenFit)
#include "tst_salesscreenfit.moc"
