#include "app/mainapp.h"
#include "app/mainwindow.h"
#include "database/baza.h"
#include "fiscal/fiscalprinter.h"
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
#include <QTabBar>
#include <QTest>
#include <QToolButton>

#include <memory>

namespace {

// What part of the control shows: its rectangle less what its parents clip away.
QSize shownSize(QWidget *control)
{
    return control->visibleRegion().boundingRect().size();
}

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

// True when the window has that size; asks for it otherwise.
bool sized(QWidget *window, const QSize &size)
{
    if (window->size() == size)
        return true;
    window->resize(size);
    return false;
}

QString describe(QWidget *control)
{
    const QString name = control->objectName().isEmpty() ? QString::fromLatin1(control->metaObject()->className())
                                                         : control->objectName();
    const QSize shown = shownSize(control);
    return QStringLiteral("%1 %2x%3 of %4x%5")
        .arg(name)
        .arg(shown.width())
        .arg(shown.height())
        .arg(control->width())
        .arg(control->height());
}

// The rectangle in which two pictures of the same size differ.
QRect difference(const QImage &a, const QImage &b)
{
    QRect found;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                found |= QRect(x, y, 1, 1);
    return found;
}

// Where a key with its caption under the icon draws the icon and where the caption, in the key's own pixels: the
// key is drawn with and without each of them. A blank icon of the same size keeps the caption where it was.
QPair<QRect, QRect> iconAndCaption(QToolButton *key)
{
    const QString text = key->text();
    const QIcon icon = key->icon();
    QPixmap blank(key->iconSize());
    blank.fill(Qt::transparent);
    key->setText(QString());
    const QImage iconOnly = key->grab().toImage();
    key->setIcon(QIcon(blank));
    const QImage empty = key->grab().toImage();
    key->setText(text);
    const QImage captionOnly = key->grab().toImage();
    key->setIcon(icon);
    return { difference(iconOnly, empty), difference(captionOnly, empty) };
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
    QStringList cutControls() const
    {
        QStringList cut;
        const QList<QWidget *> children = m_screen->findChildren<QWidget *>();
        for (QWidget *control : children) {
            // The buttons of a field's actions are Qt's own; the field draws their icons inside itself.
            if (!control->isVisibleTo(m_window) || control->inherits("QLineEditIconButton"))
                continue;
            const auto *label = qobject_cast<QLabel *>(control);
            const bool isControl = qobject_cast<QAbstractButton *>(control) || qobject_cast<QLineEdit *>(control)
                || qobject_cast<QComboBox *>(control) || qobject_cast<QTabBar *>(control)
                || (label && !label->text().isEmpty());
            if (isControl && shownSize(control) != control->size())
                cut << describe(control);
            // A key with its caption under the icon, lower than it needs, draws the caption under the icon.
            const auto *key = qobject_cast<QToolButton *>(control);
            if (key && key->toolButtonStyle() == Qt::ToolButtonTextUnderIcon
                && key->height() < key->sizeHint().height())
                cut << QStringLiteral("%1 %2 high of the %3 it needs")
                           .arg(key->objectName())
                           .arg(key->height())
                           .arg(key->sizeHint().height());
            // Its caption is drawn whole, under the icon and not over it.
            if (key && key->toolButtonStyle() == Qt::ToolButtonTextUnderIcon && !key->text().isEmpty()
                && !key->icon().isNull()) {
                const QPair<QRect, QRect> parts = iconAndCaption(qobject_cast<QToolButton *>(control));
                const QRect &icon = parts.first;
                const QRect &caption = parts.second;
                const int lines = key->text().count(QLatin1Char('\n')) + 1;
                const bool whole = caption.height() >= (lines - 1) * key->fontMetrics().lineSpacing()
                    && caption.bottom() < key->height() - 1;
                if (icon.isEmpty() || caption.isEmpty() || caption.top() <= icon.bottom() || !whole)
                    cut << QStringLiteral("caption of %1 at %2..%3 under the icon at %4..%5")
                               .arg(key->objectName())
                               .arg(caption.top())
                               .arg(caption.bottom())
                               .arg(icon.top())
                               .arg(icon.bottom());
            }
            // A header lower than its captions cuts off their lines.
            const auto *header = qobject_cast<QHeaderView *>(control);
            if (header && header->model() && header->orientation() == Qt::Horizontal) {
                for (int section = 0; section < header->count(); ++section) {
                    const QString caption = header->model()->headerData(section, Qt::Horizontal).toString();
                    const int needed = header->fontMetrics().size(0, caption).height();
                    if (!header->isSectionHidden(section) && header->height() < needed)
                        cut << QStringLiteral("caption \"%1\" of %2 %3 high of the %4 it needs")
                                   .arg(QString(caption).replace(QLatin1Char('\n'), QLatin1Char('/')),
                                        header->parentWidget()->objectName())
                                   .arg(header->height())
                                   .arg(needed);
                }
            }
            // The tabs of a tab bar that runs out of room go behind its scroll buttons.
            if (auto *tabs = qobject_cast<QTabBar *>(control)) {
                for (int tab = 0; tab < tabs->count(); ++tab) {
                    if (!tabs->rect().contains(tabs->tabRect(tab)))
                        cut << QStringLiteral("tab %1 of %2").arg(tab).arg(describe(control));
                }
            }
        }
        return cut;
    }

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
        QTRY_VERIFY_WITH_TIMEOUT(sized(m_window, size), 60000);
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
};

QTEST_MAIN(TestSalesScreenFit)
#include "tst_salesscreenfit.moc"
