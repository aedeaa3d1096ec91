#include "screens/retail.h"

#include <QApplication>
#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <QProxyStyle>
#include <QStackedWidget>
#include <QTest>

namespace {

// Counts how often each widget is polished: under a style sheet every polish works out the sheet's rules anew.
class PolishCount : public QProxyStyle
{
public:
    using QProxyStyle::polish;

    void polish(QWidget *widget) override
    {
        ++counts[widget];
        QProxyStyle::polish(widget);
    }

    QHash<const QWidget *, int> counts;
};

} // namespace

// The sales screen's form under the application's style sheet: made on its own and placed in the main window as
// the program starts, the forms and fields of its pages are polished once, by the time they are first shown.
class TestRetailForm : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        m_style = new PolishCount();
        QApplication::setStyle(m_style);
        qApp->setStyleSheet(QStringLiteral("QWidget { font-size: 14px; } QToolButton { min-height: 32px; }"));
    }

    void cleanupTestCase() { qApp->setStyleSheet(QString()); }

    void polishedOnceWhenDocked_data()
    {
        QTest::addColumn<QString>("form");
        QTest::newRow("search field") << "searchString";
        QTest::newRow("payments") << "paymentsForm";
        QTest::newRow("description") << "description";
        QTest::newRow("note") << "noteText";
        QTest::newRow("instalments") << "installmentsForm";
        QTest::newRow("contact") << "contactForm";
        QTest::newRow("delivery items") << "deliveryItems";
        QTest::newRow("delivery address") << "deliveryForm";
        QTest::newRow("non-fiscal documents") << "receiptTable";
        QTest::newRow("open documents") << "documentTable";
        QTest::newRow("card key") << "setDebit";
    }
    void polishedOnceWhenDocked()
    {
        QFETCH(QString, form);
        m_style->counts.clear();
        QPointer<Retail> screen = new Retail();
        QMainWindow window;
        window.setCentralWidget(screen);
        window.resize(1024, 768);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The forms of the delivery, contact and instalment tabs are made after the screen is first painted; each
        // is checked once its page is opened.
        QTRY_VERIFY_WITH_TIMEOUT(screen->findChild<QWidget *>(form), 60000);
        auto *shown = screen->findChild<QWidget *>(form);
        for (QStackedWidget *pages : screen->findChildren<QStackedWidget *>()) {
            for (int index = 0; index < pages->count(); ++index) {
                if (pages->widget(index)->isAncestorOf(shown))
                    pages->setCurrentIndex(index);
            }
        }
        QTRY_VERIFY_WITH_TIMEOUT(shown->isVisible(), 60000);
        QList<QWidget *> widgets = shown->findChildren<QWidget *>();
        widgets.prepend(shown);
        // Qt's own parts of a widget (scroll bars, viewports, buttons inside fields) are polished while they are
        // made, and a widget with a style sheet of its own is polished again whenever it moves: neither is ours.
        int checked = 0;
        for (const QWidget *widget : qAsConst(widgets)) {
            if (widget->objectName().isEmpty() || widget->objectName().startsWith(QLatin1String("qt_"))
                || !widget->styleSheet().isEmpty())
                continue;
            ++checked;
            QVERIFY2(m_style->counts.value(widget) == 1,
                     qPrintable(QStringLiteral("%1 polished %2 times")
                                    .arg(widget->objectName())
                                    .arg(m_style->counts.value(widget))));
        }
        QVERIFY(checked > 0);
    }

    // The fields with a style sheet of their own carry it once the screen is shown in the main window.
    void ownStyleSheetsWhenDocked_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("sheet");
        QTest::newRow("message") << "searchStringMessage"
                                 << "color: rgb(239, 41, 41);";
        QTest::newRow("item list") << "itemsTable"
                                   << "selection-background-color: rgba(135,206,235,100);\nselection-color: black;";
        QTest::newRow("close key") << "printDocument"
                                   << "background-color: rgb(228, 255, 183);";
    }
    void ownStyleSheetsWhenDocked()
    {
        QFETCH(QString, field);
        QFETCH(QString, sheet);
        QPointer<Retail> screen = new Retail();
        auto *shown = screen->findChild<QWidget *>(field);
        QVERIFY(shown);
        QMainWindow window;
        window.setCentralWidget(screen);
        window.resize(1024, 768);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(shown->styleSheet(), sheet);
    }

private:
    PolishCount *m_style = nullptr;
};

QTEST_MAIN(TestRetailForm)
#include "tst_retailform.moc"
