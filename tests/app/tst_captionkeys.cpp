/*
 * Opens forms one at a time at two screen sizes and fails when a key's caption, or the key itself,
 * does not show whole. The fixture builds an SQLite database, applies the style sheet and starts
 * MainApp once for the whole run. The data rows then pair a form's maker with a screen, and
 * cutCaptions() gathers the faults as text that becomes the failure message. The confirmation
 * dialog takes another path: it is measured from a timer while ask() is still open.
 */
#include "access/displaycontrolform.h"
#include "access/gateinputform.h"
#include "app/mainapp.h"
#include "catalogue/adddiscountform.h"
#include "controlfit.h"
#include "core/prompt.h"
#include "database/baza.h"
#include "documents/installmentgeneratorform.h"
#include "fiscal/fiscalprinterklenform.h"
#include "gui/promptdialog.h"
#include "registry/objectmodel.h"
#include "rfid/cardeditform.h"
#include "sale/documentprintform.h"
#include "sale/itemstockform.h"
#include "sale/selectpaymenttypeform.h"
#include "sale/subjectsearchform.h"
#include "screens/documentsearchform.h"
#include "screens/itemhistoryform.h"
#include "screens/salesforshiftform.h"
#include "testdatabase.h"
#include "users/korisnici.h"

#include <QApplication>
#include <QFile>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <memory>

namespace {

using Maker = std::function<QWidget *()>;

// The keys with a caption under the icon that the form shows, and what of them is cut.
QStringList cutCaptions(QWidget *form)
{
    QStringList cut;
    int keys = 0;
    // isVisibleTo(form) asks whether the key would show once the form does, so keys hidden inside
    // the form, such as those on a page that is not current, are left out.
    for (QToolButton *key : form->findChildren<QToolButton *>()) {
        if (!key->isVisibleTo(form) || key->toolButtonStyle() != Qt::ToolButtonTextUnderIcon)
            continue;
        ++keys;
        cut << ControlFit::cutCaption(key);
        // The size is checked apart from the caption, so one key can add to the list for both
        // reasons.
        if (ControlFit::shownSize(key) != key->size())
            cut << ControlFit::describe(key);
    }
    // Without this a form with no such keys would return an empty list and pass with nothing
    // measured.
    if (keys == 0)
        cut << QStringLiteral("no key with a caption under its icon");
    return cut;
}

} // namespace

// addColumn and QFETCH pass the maker through Qt's metatype system, which needs this declaration.
// The macro has to stand outside any namespace and ahead of the first use.
Q_DECLARE_METATYPE(Maker)

// Every form whose keys carry a caption under the icon, with the touch style sheet kasa starts with, opened on the
// two small screens a till has (as its own window, at most the screen's size): every caption shows whole.
class TestCaptionKeys : public QObject
{
    Q_OBJECT

private:
    // Declared before m_app, so member destruction, which runs in reverse, still ends the
    // application before the database.
    std::unique_ptr<TestDatabase> m_database;
    std::unique_ptr<MainApp> m_app;

private slots:
    void initTestCase()
    {
        m_database = std::make_unique<TestDatabase>(QStringLiteral("QSQLITE"));
        QVERIFY(m_database->open());
        Baza::instance()->dbExecFile(QStringLiteral(":/sql/sql/pos-sqlite.sql"));
        Baza::instance()->dbExecFile(QStringLiteral(":/sql/sql/pos-sqlite-items.sql"));
        // Each property named address gets a path below the database's folder, so /tmp/x gives
        // /tmp/x/no-port. This must be in place before m_app->init() sets the objects up.
        QVERIFY(TestDatabase::exec(QStringLiteral("UPDATE object_property SET value = '%1/no-port' "
                                                  "WHERE name = 'address'")
                                       .arg(m_database->folder())));
        QFile style(QStringLiteral(":/style/pos.qss"));
        QVERIFY(style.open(QIODevice::ReadOnly));
        qApp->setStyleSheet(QString::fromUtf8(style.readAll()));
        // The shop's objects (engine, printer, catalogue) that the forms look for.
        m_app = std::make_unique<MainApp>();
        m_app->init();
        // An unset property reads as an invalid QVariant, so a value left in "error" by init()
        // stops the run here, with that value as the message.
        QVERIFY2(!m_app->property("error").isValid(), qPrintable(m_app->property("error").toString()));
    }
    void cleanupTestCase()
    {
        qApp->setStyleSheet(QString());
        // The objects are shut down while the application and the database still exist; the two
        // resets then follow in reverse order of creation.
        ObjectModel::instance()->shutdown();
        m_app.reset();
        m_database.reset();
    }

    void captionsAreWhole_data()
    {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<Maker>("make");
        // The makers delay construction until a row runs, because this list is built before the
        // first form is wanted. Each call gives a new widget that the caller must own.
        const QList<QPair<QByteArray, Maker>> forms = {
            { "user administration", [] { return new Korisnici; } },
            { "card editor", [] { return new CardEditForm; } },
            { "fiscal printer journal", [] { return new FiscalPrinterKlenForm; } },
            { "document search", [] { return new DocumentSearchForm; } },
            { "display control", [] { return new DisplayControlForm; } },
            { "gate inputs", [] { return new GateInputForm; } },
            { "discount", [] { return new AddDiscountForm; } },
            { "instalments", [] { return new InstallmentGeneratorForm; } },
            { "document print", [] { return new DocumentPrintForm; } },
            { "item stock", [] { return new ItemStockForm; } },
            { "payment type", [] { return new SelectPaymentTypeForm; } },
            { "customer search", [] { return new SubjectSearchForm; } },
            { "sales for a shift", [] { return new SalesForShiftForm(1); } },
            { "item history", [] { return new ItemHistoryForm(1); } },
        };
        // The 14 forms at two sizes make 28 rows, named like "discount at 1024x768".
        for (const QSize &screen : { QSize(1024, 768), QSize(1366, 768) }) {
            const QByteArray size = QByteArray::number(screen.width()) + 'x' + QByteArray::number(screen.height());
            for (const auto &form : forms)
                QTest::newRow(form.first + " at " + size) << screen << form.second;
        }
    }
    void captionsAreWhole()
    {
        QFETCH(QSize, screen);
        QFETCH(Maker, make);
        std::unique_ptr<QWidget> form(make());
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        // A window no larger than the screen; one that needs more cannot show there.
        const QSize least = form->minimumSizeHint().expandedTo(form->minimumSize());
        // Each dimension takes the larger of the hint and the set minimum: a hint of 900x700 with
        // a minimum of 1000x600 needs 1000x700.
        QVERIFY2(least.width() <= screen.width() && least.height() <= screen.height(),
                 qPrintable(QStringLiteral("needs %1x%2").arg(least.width()).arg(least.height())));
        // boundedTo() only shrinks: 1200x700 on a 1024x768 screen becomes 1024x700, and a smaller
        // form keeps its size. The events are then processed so the layout settles before the keys
        // are measured.
        form->resize(form->size().boundedTo(screen));
        QApplication::processEvents();
        const QStringList cut = cutCaptions(form.get());
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral(", "))));
    }

    // The confirmation with keys of its own (the closing of a sale asks so).
    void confirmationKeysAreWhole()
    {
        QStringList cut;
        bool seen = false;
        // Queued before ask(), because ask() holds this function while the box is open and the
        // timer has to fire inside that wait. Closing the box lets ask() return. A failed wait
        // leaves only the lambda, which is why seen is checked afterwards: an empty list alone
        // would look like success.
        QTimer::singleShot(0, this, [&] {
            QWidget *box = nullptr;
            QTRY_VERIFY_WITH_TIMEOUT((box = QApplication::activeModalWidget()), 60000);
            seen = true;
            cut = cutCaptions(box);
            box->close();
        });
        PromptDialog dialog;
        dialog.ask({ { QStringLiteral("kind"), int(Prompt::Confirm) },
                     { QStringLiteral("label"), QStringLiteral("Zakljuciti racun?") },
                     { QStringLiteral("okText"), QStringLiteral("[F10]\nZakljuci") },
                     { QStringLiteral("cancelText"), QStringLiteral("[Esc]\nOdustani") },
                     { QStringLiteral("okIcon"), QStringLiteral(":/RES/Apply.png") },
                     { QStringLiteral("cancelIcon"), QStringLiteral(":/RES/Cancel.png") } });
        QVERIFY(seen);
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral(", "))));
    }
};

QTEST_MAIN(TestCaptionKeys)
#include "tst_captionkeys.moc"
