// Builds the shell of a small point-of-sale configuration and saves pictures of it.
#include "app/mainwindow.h"
#include "core/clock.h"
#include "core/coremessagehandler.h"
#include "database/baza.h"
#include "gui/actionlineedit.h"
#include "gui/activeicon.h"
#include "gui/checkbox2.h"
#include "gui/decimalnumberdelegate.h"
#include "gui/digitaloutputform.h"
#include "gui/exporttableview.h"
#include "gui/flowlayout.h"
#include "gui/genericwidget.h"
#include "gui/hboxlayout.h"
#include "gui/messageloggerform.h"
#include "gui/numpadform.h"
#include "gui/numpadlineedit.h"
#include "gui/objectexplorer.h"
#include "gui/progressbardelegate.h"
#include "gui/progressspinboxdelegate.h"
#include "gui/report/reportdesigner.h"
#include "gui/splitter.h"
#include "gui/sqlform.h"
#include "gui/stackedwidget.h"
#include "gui/tableadministrationform.h"
#include "gui/tableadministrationmenu.h"
#include "gui/tabwidget.h"
#include "gui/vboxlayout.h"
#include "registry/objectmodel.h"
#include "scriptedprompt.h"

#include "screenshot.h"
#include <QAction>

#include <QApplication>
#include <QCheckBox>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QSqlQuery>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <cstdio>

namespace {

using Screenshot::add;
using Screenshot::save;
using Screenshot::settle;

} // namespace

// Works through the pictures in a fixed order: the shell built from registry paths, single forms
// in blocks of their own, the table with delegates, and last the windows over a temporary
// database. The first argument is the output folder, "screenshots" if there is none. Returns 1 if
// the database cannot be connected, with the pictures saved up to then left in place, and 0
// otherwise.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("screenshots");
    // Creates missing parent folders too, and an existing folder is no error.
    QDir().mkpath(out);
    QFile style(QStringLiteral(":/style/pos.qss"));
    if (style.open(QIODevice::ReadOnly))
        app.setStyleSheet(QString::fromUtf8(style.readAll()));

    // Made before everything else and deleted at the very end, so it is there for whatever the
    // steps between them log.
    auto *log = add<CoreMessageHandler>(QStringLiteral("/log"), QStringLiteral("log"));
    add<QObject>(QStringLiteral("/"), QStringLiteral("app"));
    // From here the paths spell out the tree, with each parent added before its children: /gui,
    // then /gui/tab, then the pages below it.
    auto *window = add<MainWindow>(QStringLiteral("/gui"), QStringLiteral("POS"));
    auto *stack = add<StackedWidget>(QStringLiteral("/gui/tab"), QStringLiteral("Stranice"));

    auto *sale = add<Splitter>(QStringLiteral("/gui/tab/1h"), QStringLiteral("Prodaja"));
    auto *items = add<QListWidget>(QStringLiteral("/gui/tab/1h/1retail"), QStringLiteral("Racun"));
    items->setWindowIcon(QIcon(QStringLiteral(":/RES/home.png")));
    items->setWindowTitle(QStringLiteral("Prodaja"));
    items->addItems({ QStringLiteral("Kafa espresso          1 x 1.20"),
                      QStringLiteral("Voda 0.5 l             2 x 1.00"),
                      QStringLiteral("Sendvic                1 x 3.50") });
    auto *tabs = add<TabWidget>(QStringLiteral("/gui/tab/1h/2tab"), QStringLiteral("Alati"));
    add<VBoxLayout>(QStringLiteral("/gui/tab/1h/2tab/1keys"), QStringLiteral("Tastatura"));
    auto *amount = add<QSpinBox>(QStringLiteral("/gui/tab/1h/2tab/1keys/1amount"), QStringLiteral("kolicina"));
    amount->setValue(1);
    auto *pay = add<QPushButton>(QStringLiteral("/gui/tab/1h/2tab/1keys/2pay"), QStringLiteral("naplata"));
    pay->setText(QStringLiteral("Naplata"));
    add<QLabel>(QStringLiteral("/gui/tab/1h/2tab/2info"), QStringLiteral("Info"))->setText(QStringLiteral("Smjena 1"));
    Q_UNUSED(tabs)

    auto *logger = add<MessageLoggerForm>(QStringLiteral("/gui/tab/2log"), QStringLiteral("Poruke"));
    auto *people = add<HBoxLayout>(QStringLiteral("/gui/tab/3users"), QStringLiteral("Korisnici"));
    add<QLabel>(QStringLiteral("/gui/tab/3users/1who"), QStringLiteral("ko"))->setText(QStringLiteral("Operater: Ana"));

    ObjectModel *model = ObjectModel::instance();
    // Run once the whole tree is built, so show() finds every page in place. The strings are
    // either calls divided by semicolons or name=value settings.
    model->init(window, QStringLiteral("init();show();responsive()"));
    // The two sizes add up to 1000, the width given to the window further down.
    model->init(sale, QStringLiteral("sizes=620,380"));
    // The value is percent-encoded: %3A is a colon and %2F a slash, which gives :/RES/People.png.
    model->init(people, QStringLiteral("icon=%3A%2FRES%2FPeople.png"));
    // Ticked before the messages below are logged, so that the debug one can be seen among them.
    logger->findChild<QCheckBox *>(QStringLiteral("debug"))->setChecked(true);
    // One message of each level from info to critical, each with a source and a text, so the
    // picture of the log page shows them all.
    qInfo() << "POS"
            << "Pokrenuta kasa";
    qDebug() << "/gui/tab"
             << "Stranica dodata";
    qWarning() << "Printer"
               << "Nema papira";
    qCritical() << "Printer"
                << "Greska u komunikaciji";

    // Comes after the init strings, so that whatever they do to the window, the picture has this
    // size.
    window->resize(1000, 640);
    // Qt lays out and paints from the event loop, so a picture taken straight after a change could
    // still show the old state. The same call stands before the other pictures for this reason.
    settle();
    save(window, out + QStringLiteral("/mainwindow.png"));
    // Index 1 is the second page added to the stack, /gui/tab/2log. The number depends on the
    // order in which the pages were added above.
    stack->getToolBar()->actions().at(1)->trigger();
    settle();
    save(window, out + QStringLiteral("/messagelogger.png"));
    save(stack->getToolBar(), out + QStringLiteral("/toolbar.png"));
    {
        // The on-screen keypad, prefilled, and a form of small widgets in a flow layout.
        NumpadForm numpad;
        numpad.setWindowTitle(QStringLiteral("Unesite vrijednost"));
        // Given as text, so the trailing zero of 12.50 is not lost as it would be with a number.
        numpad.setNumber(QStringLiteral("12.50"));
        numpad.show();
        settle();
        save(&numpad, out + QStringLiteral("/numpad.png"));

        QWidget form;
        form.setWindowTitle(QStringLiteral("Izlazi"));
        // The widgets below are made without a parent. Adding them to the layout makes them
        // children of the form, which deletes them at the end of the block.
        auto *flow = new FlowLayout(&form, 8, 8, 8);
        ActiveIcon state;
        auto *sync = new QToolButton;
        sync->setIconSize(QSize(48, 48));
        sync->setText(QStringLiteral("Sinhronizacija"));
        sync->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        // Connected before the icon is set; the button would miss the signal of the first icon
        // otherwise.
        QObject::connect(&state, &ActiveIcon::iconChanged, sync, &QToolButton::setIcon);
        state.setIcon(QIcon(QStringLiteral(":/RES/home.png")));
        state.success();
        flow->addWidget(sync);
        for (const char *name : { "Rampa ulaz", "Rampa izlaz", "Svjetlo" }) {
            auto *output = new CheckBox2;
            output->setText(QString::fromUtf8(name));
            output->setWanted(true);
            flow->addWidget(output);
        }
        flow->addWidget(new DigitalOutputForm);
        // Hides the spin box of the same name outside this block. The inspector further down is
        // given that outer one again.
        auto *amount = new NumpadLineEdit;
        amount->setDouble(12.5);
        flow->addWidget(amount);
        auto *search = new ActionLineEdit;
        search->setPlaceholderText(QStringLiteral("Pretraga"));
        flow->addWidget(search);
        // In a flow layout the height follows from the width, so the height is asked for at the
        // same 520 that the form gets.
        form.resize(520, flow->heightForWidth(520));
        form.show();
        settle();
        save(&form, out + QStringLiteral("/flowlayout.png"));
    }
    {
        // The inspector of one object, and the explorer with the main window chosen.
        GenericWidget *inspector = new GenericWidget;
        // Inspects the spin box of the sale page, so this has to run while the main window still
        // exists.
        inspector->assignObject(amount);
        inspector->resize(900, 560);
        inspector->show();
        settle();
        save(inspector, out + QStringLiteral("/inspector.png"));
        inspector->close();

        ObjectExplorer explorer;
        // The filter goes in first, because it decides which object stands in row 0, the one
        // chosen next.
        explorer.findChild<QLineEdit *>(QStringLiteral("filter"))->setText(QStringLiteral("/gui"));
        auto *list = explorer.findChild<QListView *>(QStringLiteral("objekat"));
        list->setCurrentIndex(list->model()->index(0, 0));
        explorer.show();
        settle();
        save(&explorer, out + QStringLiteral("/objectexplorer.png"));
    }
    {
        // The template editor on a small invoice.
        LimeReport::ReportDesigner designer;
        // CDATA lets the parts hold HTML that is not balanced by itself: the table is opened in
        // one html element and closed in another, with the repeated rows between them. The
        // database is connected only further down, so the query is here to be shown, not run.
        designer.setText(
            QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                           "<report title=\"Racun\">\n"
                           "  <page size=\"A5\" orientation=\"portrait\" margin=\"10\"/>\n"
                           "  <dataset name=\"items\">SELECT name, quantity, price FROM document_item\n"
                           "    WHERE document_id = :document ORDER BY id</dataset>\n"
                           "  <header><![CDATA[<p>Racun broj ${number}</p>]]></header>\n"
                           "  <body>\n"
                           "    <html><![CDATA[<table width=\"100%\">]]></html>\n"
                           "    <repeat dataset=\"items\"><![CDATA[<tr><td>${items.name}</td>\n"
                           "      <td align=\"right\">${items.quantity} x ${items.price}</td></tr>]]></repeat>\n"
                           "    <html><![CDATA[</table>]]></html>\n"
                           "  </body>\n"
                           "  <footer><![CDATA[<p align=\"right\">Strana ${page}/${pages}</p>]]></footer>\n"
                           "</report>\n"));
        // Checked before the picture is taken, so that the window is shown as it is after a check.
        designer.check();
        designer.show();
        settle();
        save(&designer, out + QStringLiteral("/reportdesigner.png"));
    }
    // Takes the pages and widgets below it along, so the pointers to them from above must not be
    // used after this.
    delete window;

    // A table painted by the number and progress delegates, as the stock and access forms show it.
    Clock::setNow(QDateTime(QDate(2026, 12, 17), QTime(12, 0)));
    QStandardItemModel stock(3, 4);
    stock.setHorizontalHeaderLabels(
        { QStringLiteral("Artikal"), QStringLiteral("Kolicina"), QStringLiteral("Ulaz"), QStringLiteral("Izdato") });
    const QStringList itemNames
        = { QStringLiteral("Kafa espresso"), QStringLiteral("Voda 0.5 l"), QStringLiteral("Sendvic") };
    const QList<double> quantities = { 12.5, 0, -3 };
    const QList<int> minutesAgo = { 15, 30, 120 };
    const QList<double> issued = { 3.5, 50, 250 };
    for (int row = 0; row < 3; ++row) {
        stock.setData(stock.index(row, 0), itemNames.at(row));
        stock.setData(stock.index(row, 1), quantities.at(row));
        // The clock is held at 12:00, so the times are 11:45, 11:30 and 10:00 on every run, and
        // the picture does not depend on the time of day.
        stock.setData(stock.index(row, 2), Clock::now().addSecs(-60 * minutesAgo.at(row)));
        stock.setData(stock.index(row, 3), issued.at(row));
    }
    ExportTableView table;
    // The view does not take over the model. The model is declared first and so is destroyed after
    // the view.
    table.setModel(&stock);
    // A view does not own its delegates either, so each one gets the table as its parent and is
    // deleted with it.
    auto *numbers = new DecimalNumberDelegate(&table);
    numbers->setDecimalPlaces(3);
    numbers->setValueColor(0, Qt::red);
    table.setItemDelegateForColumn(1, numbers);
    table.setItemDelegateForColumn(2, new ProgressBarDelegate(&table));
    table.setItemDelegateForColumn(3, new ProgressSpinBoxDelegate(&table));
    table.resize(560, 160);
    // Column widths can be set only once the model is there, since the header takes its sections
    // from it.
    table.setColumnWidth(0, 140);
    table.setColumnWidth(2, 140);
    table.setColumnWidth(3, 140);
    table.show();
    settle();
    save(&table, out + QStringLiteral("/delegates.png"));
    // The fixed time was meant for the table only; the code below runs on the real clock again.
    Clock::reset();

    // The table administration window over a small SQLite database, its pages, the menu and the SQL form.
    QTemporaryDir folder;
    // Type and file name must be set before dbConnect() uses them. The file lies in the temporary
    // folder, which is removed when main() ends.
    Baza::dbType = QStringLiteral("QSQLITE");
    Baza::dbName = QDir(folder.path()).filePath(QStringLiteral("kasa.db"));
    {
        // Answers in place of a person while the database is being connected. The answer has to be
        // ready before dbConnect() is called, and the block ends the script right after it.
        ScriptedPrompt prompt;
        prompt.answer(QStringLiteral("none"));
        if (!Baza::instance()->dbConnect())
            return 1;
    }
    {
        // A query made without a connection uses the application's default one, so the connection
        // above has to be open by now.
        QSqlQuery query;
        query.exec(QStringLiteral("INSERT INTO subject (id, name, address, code) VALUES (1, 'Parking Centar', "
                                  "'Njegoseva 12', 'P01'), (2, 'Zona A', NULL, 'ZA'), (3, 'Zona B', NULL, 'ZB'), "
                                  "(4, 'Ulaz Sjever', NULL, NULL), (5, 'Izlaz Jug', NULL, NULL)"));
        // Both properties belong to subject 1, so the properties page has rows to show only while
        // that record is chosen.
        query.exec(QStringLiteral("INSERT INTO subject_property (subject_id, name, value) VALUES (1, 'kapacitet', "
                                  "'120'), (1, 'radno_vrijeme', '07-23')"));
        // Makes a tree of three levels: 1 at the root, 2 and 3 below it, then 4 under 2 and 5
        // under 3.
        query.exec(QStringLiteral("INSERT INTO subject_graph (layer, parent_id, child_id) VALUES ('zone', NULL, 1), "
                                  "('zone', 1, 2), ('zone', 1, 3), ('zone', 2, 4), ('zone', 3, 5)"));
    }
    {
        TableAdministrationForm admin;
        admin.setObjectName(QStringLiteral("tableAdministrationForm_subject"));
        admin.setTableName(QStringLiteral("subject"));
        // Looks inside the selection form first, since a search of the whole window could find a
        // table on another page. The names must match those in the form, because findChild() gives
        // null for an unknown one.
        auto *list = admin.findChild<QWidget *>(QStringLiteral("recordSelectForm"))->findChild<QTableView *>();
        // A record is chosen before any picture, as the properties and graph pages photographed
        // next are about the current record.
        list->setCurrentIndex(list->model()->index(0, 0));
        admin.show();
        settle();
        save(&admin, out + QStringLiteral("/tableadministration.png"));
        auto *tabs = admin.findChild<QTabWidget *>(QStringLiteral("tabWidget"));
        tabs->setCurrentIndex(1);
        settle();
        save(&admin, out + QStringLiteral("/recordproperties.png"));
        tabs->setCurrentIndex(2);
        settle();
        save(&admin, out + QStringLiteral("/tablegraph.png"));

        TableAdministrationMenu menu;
        menu.setTables(QStringLiteral("object,subject,subject_graph,item,tax"));
        // popup() returns at once, whereas exec() would wait for the menu to close and no picture
        // could be taken.
        menu.popup(QPoint(0, 0));
        settle();
        save(&menu, out + QStringLiteral("/tableadministrationmenu.png"));
        // An open popup menu holds the mouse and keyboard, so it is closed before the next window
        // is shown.
        menu.hide();

        SQLForm sql;
        // The condition matches the codes ZA and ZB, so subjects 2 and 3. P01 does not fit, and a
        // NULL code never matches LIKE.
        sql.findChild<QPlainTextEdit *>(QStringLiteral("sql"))
            ->setPlainText(QStringLiteral("UPDATE subject SET status = 'aktivan' WHERE code LIKE 'Z%'"));
        // Acts like a press of the button and works before the form is visible, so the picture
        // shows the form after the statement was sent.
        sql.findChild<QPushButton *>(QStringLiteral("pushButton"))->click();
        sql.show();
        settle();
        save(&sql, out + QStringLiteral("/sqlform.png"));
    }
    // Done after the block above has destroyed the forms that may use these models. qDeleteAll()
    // leaves the dead pointers in the map, hence the clear() after it.
    qDeleteAll(Baza::relationalTableModelMap);
    Baza::relationalTableModelMap.clear();
    delete log;
    return 0;
}
