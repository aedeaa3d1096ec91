/*
 * Shows one store's sales in an interval and checks their totals against each other and the fiscal
 * printer. The constructor builds the widgets, prepares three statements, fills the selectors and
 * only then listens to them. A change of tab, selector or end date leads to on_filter_clicked(),
 * which turns the selected tab into two bounds, binds them to all three statements and refreshes
 * the tables, the document search and the totals. Printer calls are queued, and a finished X or Z
 * report is compared with the paymentTotal of the last refresh, so the current day has to be
 * selected and refreshed before a report is requested.
 */
#include "salesforshiftform.h"

#include "core/clock.h"
#include "core/money.h"
#include "core/prompt.h"
#include "database/baza.h"
#include "fiscal/fiscalclosuremodel.h"
#include "fiscal/fiscalprinter.h"
#include "gui/commandbutton.h"
#include "gui/decimalnumberdelegate.h"
#include "gui/keyfit.h"
#include "registry/objectmodel.h"
#include "screens/datetimedelegate.h"
#include "screens/documentsearchform.h"
#include "screens/periodedits.h"
#include "screens/screenslog.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMetaObject>
#include <QScrollArea>
#include <QSize>
#include <QSqlError>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QSqlRelationalTableModel>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Serves both as the second layout tried when reading stored text and as the layout of the dates
// on the printed ticket.
const QString dateFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

// Asked each time a statement is built, so the SQL text always suits the driver of the calling
// thread's connection.
bool sqlite()
{
    return Baza::instance()->threadConnection().driverName() == QLatin1String("QSQLITE");
}

// SQLite keeps date-times as text in more than one layout: there they are compared as instants.
QString date(const QString &expression)
{
    return sqlite() ? QStringLiteral("julianday(%1)").arg(expression) : expression;
}

// The interval, the store and the sale: fiscal documents in state 'ok'.
QString salesFilter()
{
    // The interval includes its start and excludes its end, so a receipt issued exactly when one
    // day closes and the next opens is counted once, in the later one. A null bound leaves that
    // side open, and store 0 means all stores. Statements using this must name the document d and
    // its type dt.
    return QStringLiteral("(%1 >= %2 OR :minDate IS NULL) AND (%1 < %3 OR :maxDate IS NULL) "
                          "AND (d.supplier_id = :homeId OR :homeId = 0) AND dt.fiscal > 0 AND d.status = 'ok'")
        .arg(date(QStringLiteral("d.issue_date")), date(QStringLiteral(":minDate")), date(QStringLiteral(":maxDate")));
}

QString paymentJoin()
{
    // Ends inside the WHERE clause, so a caller may append further conditions with AND. That works
    // because each OR in the filter is in parentheses.
    return QStringLiteral("FROM payment p JOIN document d ON d.id = p.document_id "
                          "JOIN document_type dt ON dt.id = d.type_id WHERE ")
        + salesFilter();
}

QString itemJoin()
{
    // The inner join on item drops lines without a matching item, from the item table and from the
    // item total alike, so those two cover the same rows.
    return QStringLiteral("FROM document_item di JOIN item i ON i.id = di.item_id "
                          "JOIN document d ON d.id = di.document_id JOIN document_type dt ON dt.id = d.type_id WHERE ")
        + salesFilter();
}

QString amount(double value)
{
    // Two decimals, so 12.5 becomes "12.50". The report checks compare sums as this text, so the
    // number of decimals here also sets how exactly they must agree.
    return QString::number(value, 'f', 2);
}

// A stored date-time: a QDateTime from MariaDB, text in either layout from SQLite.
QDateTime toDateTime(const QVariant &value)
{
    // An open end of an interval arrives as null and leaves as an invalid date-time, which callers
    // test with isValid().
    if (value.isNull())
        return QDateTime();
    if (value.type() == QVariant::DateTime)
        return value.toDateTime();
    const QString text = value.toString();
    // The ISO layout is tried first, then the one with a space between date and time. Text in
    // neither layout gives an invalid date-time, the same result as null.
    QDateTime parsed = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!parsed.isValid())
        parsed = QDateTime::fromString(text, dateFormat);
    return parsed;
}

// An invalid date-time becomes a null of date-time type, which makes the filter's "IS NULL" test
// true and leaves that side of the interval open.
QVariant bound(const QDateTime &value)
{
    return value.isValid() ? QVariant(value) : QVariant(QVariant::DateTime);
}

// A failed statement leaves a model without columns: nothing to stretch then.
void stretch(QTableView *view, int column)
{
    view->resizeColumnsToContents();
    if (column < view->horizontalHeader()->count())
        view->horizontalHeader()->setSectionResizeMode(column, QHeaderView::Stretch);
}

// Made without a parent because the combo box that receives it through setView() takes ownership.
// Column 1 takes up the spare width.
QTableView *popupView(QAbstractItemModel *model)
{
    auto *view = new QTableView;
    view->setModel(model);
    view->verticalHeader()->hide();
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    stretch(view, 1);
    return view;
}

// A view does not own its delegates, so the parent given here is what deletes this one.
DecimalNumberDelegate *decimals(QObject *parent)
{
    auto *delegate = new DecimalNumberDelegate(parent);
    delegate->setDecimalPlaces(2);
    delegate->setBold(false);
    return delegate;
}

} // namespace

// The order matters: the widgets must exist before they are given models, and the selectors must
// be filled before they are connected. The first refresh runs before the printer's signals are
// connected, so a finished report always finds totals to be compared with.
SalesForShiftForm::SalesForShiftForm(int homeId, QWidget *parent)
    : QWidget(parent)
    , itemsQuery(Baza::instance()->threadConnection())
    , paymentsQuery(Baza::instance()->threadConnection())
    , totalsQuery(Baza::instance()->threadConnection())
    , m_homeId(homeId)
{
    KeyFit::keepWhole(this);
    setObjectName(QStringLiteral("SalesForShiftForm"));
    buildWidgets();

    m_documentSearchForm->hideFilter();
    // The embedded search form can go away on its own; the window around it then closes too, and
    // closing deletes it.
    connect(m_documentSearchForm, &QObject::destroyed, this, &QWidget::close);
    setAttribute(Qt::WA_DeleteOnClose);
    m_shift->hide();

    // Connected before the first icon is set, so that the button also receives that one.
    connect(&xReportIcon, &ActiveIcon::iconChanged, m_xReport, &QToolButton::setIcon);
    xReportIcon.setIcon(QIcon(QStringLiteral("://RES/x_green.png")));

    // Price, discount, quantity and total in the column order of itemsStatement(). Column 2 is a
    // count of receipts and stays a whole number. Reordering the SELECT means changing these
    // indexes too.
    for (int column : { 3, 4, 5, 6 })
        m_items->setItemDelegateForColumn(column, decimals(this));
    m_payments->setItemDelegateForColumn(2, decimals(this));

    itemsModel = new QSqlQueryModel(this);
    m_items->setModel(itemsModel);
    // Prepared once; each refresh only binds new values and executes again. A failure here is
    // logged and the form still opens.
    if (!itemsQuery.prepare(itemsStatement()))
        qCWarning(lcScreens).noquote() << objectName() << itemsQuery.lastError().text();
    paymentsModel = new QSqlQueryModel(this);
    m_payments->setModel(paymentsModel);
    if (!paymentsQuery.prepare(paymentsStatement()))
        qCWarning(lcScreens).noquote() << objectName() << paymentsQuery.lastError().text();
    if (!totalsQuery.prepare(totalsStatement()))
        qCWarning(lcScreens).noquote() << objectName() << totalsQuery.lastError().text();

    shiftModel = new QSqlRelationalTableModel(this, Baza::instance()->threadConnection());
    shiftModel->setTable(QStringLiteral("shift"));
    // Replaces the user's id in column 2 by the user name. The index counts the table's own
    // columns, so the relation is set before any column is removed below.
    shiftModel->setRelation(2, QSqlRelation(QStringLiteral("user"), QStringLiteral("id"), QStringLiteral("username")));
    // Puts the row with the highest first column on top. Sorting takes effect with the next
    // select(), so it has to come before it.
    shiftModel->setSort(0, Qt::DescendingOrder);
    shiftModel->setEditStrategy(QSqlTableModel::OnManualSubmit);
    if (!shiftModel->select())
        qCWarning(lcScreens).noquote() << objectName() << shiftModel->lastError().text();
    // Removes the columns from the model only, not from the database table. Each index is looked
    // up by name just before use, because removing one column shifts those after it.
    for (const char *column : { "remote_version", "remote_id", "number" }) {
        const int index = shiftModel->fieldIndex(QLatin1String(column));
        if (index >= 0)
            shiftModel->removeColumn(index);
    }
    m_selectShift->setModel(shiftModel);
    m_selectShift->setModelColumn(0);
    QTableView *shifts = popupView(shiftModel);
    // Looked up after the removals above, so that the delegates land on the columns as the popup
    // shows them.
    for (const char *column : { "start", "end" }) {
        const int index = shiftModel->fieldIndex(QLatin1String(column));
        if (index >= 0)
            shifts->setItemDelegateForColumn(index, new DateTimeDelegate(shifts));
    }
    m_selectShift->setView(shifts);

    // The days come from a shared instance, so this form only displays the model and does not own
    // it.
    FiscalClosureModel *days = FiscalClosureModel::instance();
    m_selectFiscal->setModel(days);
    m_selectFiscal->setModelColumn(1);
    m_selectFiscal->setView(popupView(days));

    // The selectors report their first rows only once the form listens, so the refresh below is the first.
    connect(m_tabWidget, &QTabWidget::currentChanged, this, &SalesForShiftForm::on_tabWidget_currentChanged);
    // The selector slots do nothing unless their own tab is in front, so a change in a hidden
    // selector does not rerun the statements.
    connect(m_selectFiscal, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &SalesForShiftForm::on_selectFiscal_currentIndexChanged);
    connect(m_selectShift, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &SalesForShiftForm::on_selectShift_currentIndexChanged);

    on_filter_clicked();

    // A printer is used only if there is exactly one. With none or several the form works without
    // it and hides the three report buttons.
    const QList<QObject *> printers = ObjectModel::instance()->findClass(QStringLiteral("FiscalPrinter"));
    if (printers.size() == 1) {
        fiscalPrinter = qobject_cast<FiscalPrinter *>(printers.first());
    }
    if (fiscalPrinter) {
        connect(fiscalPrinter, &FiscalPrinter::zReportCompleted, this, &SalesForShiftForm::zReportCompleted,
                Qt::UniqueConnection);
        connect(fiscalPrinter, &FiscalPrinter::xReportCompleted, this, &SalesForShiftForm::xReportCompleted,
                Qt::UniqueConnection);
        m_fReport->show();
        m_xReport->show();
        m_zReport->show();
    } else {
        qCWarning(lcScreens).noquote() << objectName() << "Nije pronadjen fiskalni stampac, stampa nije moguca";
        m_fReport->hide();
        m_xReport->hide();
        m_zReport->hide();
    }

    // Set before the connections below, so that the starting period, today until tomorrow, does
    // not set off a refresh of its own.
    m_dtStart->setDate(QDate::currentDate());
    m_dtEnd->setDate(QDate::currentDate().addDays(1));
    // With the day section current, the arrow keys and the wheel step by days.
    m_dtStart->setCurrentSection(QDateTimeEdit::DaySection);
    connect(m_dtStart, &QDateTimeEdit::dateChanged, this, &SalesForShiftForm::on_dtStart_dateChanged);
    connect(m_dtEnd, &QDateTimeEdit::dateChanged, this, &SalesForShiftForm::on_dtEnd_dateChanged);
}

SalesForShiftForm::~SalesForShiftForm() = default;

// Selector tabs and buttons go on top, the result tabs in the middle and the totals at the bottom.
// Nothing listens to the selector tabs yet, so choosing their first page here starts no refresh.
// Widgets made without a parent get one when they are added to a layout or tab.
void SalesForShiftForm::buildWidgets()
{
    setWindowTitle(QStringLiteral("Pregled prodaje za period"));
    resize(1203, 651);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("scrollArea"));
    scroll->setWidgetResizable(true);
    outer->addWidget(scroll);
    auto *contents = new QWidget;
    scroll->setWidget(contents);
    auto *layout = new QVBoxLayout(contents);
    layout->setContentsMargins(2, 2, 2, 2);

    auto *top = new QHBoxLayout;
    layout->addLayout(top);
    m_tabWidget = new QTabWidget;
    m_tabWidget->setObjectName(QStringLiteral("tabWidget"));
    top->addWidget(m_tabWidget, 1);

    // The selector tabs are told apart by position elsewhere: 0 is the fiscal day, 1 the shift and
    // 2 the period. Inserting or moving a tab means changing on_filter_clicked() and the slots
    // that test the index.
    auto *fiscalTab = new QWidget;
    fiscalTab->setObjectName(QStringLiteral("tab"));
    auto *fiscalLayout = new QHBoxLayout(fiscalTab);
    m_selectFiscal = new QComboBox;
    m_selectFiscal->setObjectName(QStringLiteral("selectFiscal"));
    fiscalLayout->addWidget(m_selectFiscal);
    m_tabWidget->addTab(fiscalTab, QStringLiteral("Odaberi fiskalni dan"));

    auto *shiftTab = new QWidget;
    shiftTab->setObjectName(QStringLiteral("tab_2"));
    auto *shiftLayout = new QHBoxLayout(shiftTab);
    m_selectShift = new QComboBox;
    m_selectShift->setObjectName(QStringLiteral("selectShift"));
    shiftLayout->addWidget(m_selectShift);
    m_tabWidget->addTab(shiftTab, QStringLiteral("Odaberi smjenu"));

    auto *periodTab = new QWidget;
    periodTab->setObjectName(QStringLiteral("tab_3"));
    auto *periodLayout = new QHBoxLayout(periodTab);
    const PeriodEdits::Ends period = PeriodEdits::add(periodLayout);
    m_dtStart = period.start;
    m_dtEnd = period.end;
    periodLayout->addStretch();
    m_tabWidget->addTab(periodTab, QStringLiteral("Odaberi period"));
    m_tabWidget->setCurrentIndex(0);

    auto *filter = Gui::commandButton(QStringLiteral("filter"), QStringLiteral("Pregled\nprodaje"),
                                      QStringLiteral(":/RES/Funnel.png"), QSize(32, 32));
    m_fReport = Gui::commandButton(QStringLiteral("fReport"), QStringLiteral("Presjek\n(aplikacija)"),
                                   QStringLiteral(":/RES/Details.png"), QSize(32, 32));
    m_xReport = Gui::commandButton(QStringLiteral("xReport"), QStringLiteral("Presjek\n(Fiskalni)"),
                                   QStringLiteral(":/RES/x_green.png"), QSize(32, 32));
    m_zReport = Gui::commandButton(QStringLiteral("zReport"), QStringLiteral("Kraj dana\n (Fiskalni)"),
                                   QStringLiteral(":/RES/z_gold.png"), QSize(32, 32));
    m_shift = Gui::commandButton(QStringLiteral("shift"), QStringLiteral("Zakljuci\nsmjenu"),
                                 QStringLiteral(":/RES/People.png"), QSize(32, 32));
    for (QToolButton *button : { filter, m_fReport, m_xReport, m_zReport, m_shift })
        top->addWidget(button);
    connect(filter, &QToolButton::clicked, this, &SalesForShiftForm::on_filter_clicked);
    connect(m_fReport, &QToolButton::clicked, this, &SalesForShiftForm::on_fReport_clicked);
    connect(m_xReport, &QToolButton::clicked, this, &SalesForShiftForm::on_xReport_clicked);
    connect(m_zReport, &QToolButton::clicked, this, &SalesForShiftForm::on_zReport_clicked);
    connect(m_shift, &QToolButton::clicked, this, &SalesForShiftForm::on_endShift_clicked);

    auto *tabs = new QTabWidget;
    tabs->setObjectName(QStringLiteral("tabWidget_2"));
    layout->addWidget(tabs, 1);
    auto *paymentsTab = new QWidget;
    paymentsTab->setObjectName(QStringLiteral("tab_4"));
    auto *paymentsLayout = new QVBoxLayout(paymentsTab);
    m_payments = new QTableView;
    m_payments->setObjectName(QStringLiteral("payments"));
    paymentsLayout->addWidget(m_payments);
    tabs->addTab(paymentsTab, QStringLiteral("Plaćanja"));
    auto *itemsTab = new QWidget;
    itemsTab->setObjectName(QStringLiteral("tab_6"));
    auto *itemsLayout = new QVBoxLayout(itemsTab);
    m_items = new QTableView;
    m_items->setObjectName(QStringLiteral("items"));
    itemsLayout->addWidget(m_items);
    tabs->addTab(itemsTab, QStringLiteral("Artikli"));
    auto *documentsTab = new QWidget;
    documentsTab->setObjectName(QStringLiteral("tab_5"));
    auto *documentsLayout = new QVBoxLayout(documentsTab);
    // The document search is as wide as a 1024-wide screen allows: no margins of its own here.
    documentsLayout->setContentsMargins(0, 0, 0, 0);
    m_documentSearchForm = new DocumentSearchForm(documentsTab);
    m_documentSearchForm->setObjectName(QStringLiteral("documentSearchForm"));
    documentsLayout->addWidget(m_documentSearchForm);
    tabs->addTab(documentsTab, QStringLiteral("Dokumenti"));
    // The documents page is the one shown when the form opens.
    tabs->setCurrentIndex(2);
    for (QTableView *view : { m_payments, m_items })
        view->setSelectionBehavior(QAbstractItemView::SelectRows);

    // The two counters stay empty while there is nothing to report; the totals label takes the
    // remaining width and keeps to the right edge.
    auto *bottom = new QHBoxLayout;
    layout->addLayout(bottom);
    m_nFiscalCount = new QLabel;
    m_nFiscalCount->setObjectName(QStringLiteral("nFiscalCount"));
    m_nSyncCount = new QLabel;
    m_nSyncCount->setObjectName(QStringLiteral("nSyncCount"));
    m_paymentSum = new QLabel(QStringLiteral("Ukupno:"));
    m_paymentSum->setObjectName(QStringLiteral("paymentSum"));
    m_paymentSum->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    bottom->addWidget(m_nFiscalCount);
    bottom->addWidget(m_nSyncCount);
    bottom->addWidget(m_paymentSum, 1);
}

// Price and description are part of the grouping, so an item sold at two prices gets two rows. The
// discount belongs to the whole line, not to one piece: 3 at 2.00 with a discount of 0.50 make
// 5.50. The aliases are read by name when the ticket is printed.
QString SalesForShiftForm::itemsStatement()
{
    return QStringLiteral("SELECT i.code AS Sifra, di.description AS Opis, COUNT(DISTINCT d.id) AS Racuna, "
                          "di.price AS Cijena, SUM(di.discount) AS Popust, SUM(di.quantity) AS Kolicina, "
                          "SUM(di.quantity * di.price - di.discount) AS Ukupno ")
        + itemJoin() + QStringLiteral(" GROUP BY i.code, di.item_id, di.description, di.price");
}

// A receipt paid in two ways is counted in both rows, so the Racuna column can add up to more than
// the number of receipts. The joins repeat those of paymentJoin() because payment_type has to come
// before the WHERE.
QString SalesForShiftForm::paymentsStatement()
{
    return QStringLiteral("SELECT pt.name AS Vrsta, COUNT(DISTINCT d.id) AS Racuna, SUM(p.price) AS Ukupno "
                          "FROM payment p JOIN document d ON d.id = p.document_id "
                          "JOIN payment_type pt ON pt.id = p.payment_type_id "
                          "JOIN document_type dt ON dt.id = d.type_id WHERE ")
        + salesFilter() + QStringLiteral(" GROUP BY pt.id, pt.name");
}

// One row whose columns are read by position, so their order must stay as on_filter_clicked()
// expects. Each line is rounded before summing: two lines of 0.125 at 9.90 are 1.2375 each, and
// count as 1.24 + 1.24 = 2.48, not 2.475. The three receipt counts go through payments, so a
// document without a payment is in none of them.
QString SalesForShiftForm::totalsStatement()
{
    return QStringLiteral("SELECT (SELECT SUM(ROUND(p.price, 2)) %1) AS Ukupno, "
                          "(SELECT COUNT(DISTINCT d.id) %1) AS Racuna, "
                          "(SELECT SUM(ROUND(di.quantity * di.price - di.discount, 2)) %2) AS Artikli, "
                          "(SELECT COUNT(DISTINCT d.id) %1 AND d.fiscal_id IS NULL) AS NFiskal, "
                          "(SELECT COUNT(DISTINCT d.id) %1 AND d.remote_id IS NULL) AS NSync")
        .arg(paymentJoin(), itemJoin());
}

// Works out the interval from the selected tab, then runs the three statements over it. Other
// slots call this directly, so it takes its input from the widgets and not from a parameter.
void SalesForShiftForm::on_filter_clicked()
{
    QVariant minDate;
    QVariant maxDate;
    switch (m_tabWidget->currentIndex()) {
    case 0: {
        auto *days = static_cast<FiscalClosureModel *>(m_selectFiscal->model());
        // Without any fiscal day both bounds are the same instant. Since the end is excluded, no
        // sale can match and the tables come out empty.
        if (days->rowCount() == 0) {
            minDate = maxDate = Clock::now();
            break;
        }
        if (m_selectFiscal->currentIndex() < 0)
            m_selectFiscal->setCurrentIndex(0);
        const FiscalClosure *day = days->at(qMax(0, m_selectFiscal->currentIndex()));
        // A day not yet closed has no valid closing time, so its upper bound becomes null and it
        // takes in everything since its start.
        minDate = day ? bound(day->startedAt()) : QVariant(QVariant::DateTime);
        maxDate = day ? bound(day->closedAt()) : QVariant(QVariant::DateTime);
        break;
    }
    case 1: {
        // The combo box shows this same model, so its index is also the row of the shift.
        const QSqlRecord shift = shiftModel->record(m_selectShift->currentIndex());
        minDate = shift.value(QStringLiteral("start"));
        maxDate = shift.value(QStringLiteral("end"));
        // Whatever kind of null the record holds is replaced by one of date-time type, as bound()
        // does for the fiscal day. A shift without an end thus runs on without an upper limit.
        if (minDate.isNull())
            minDate = QVariant(QVariant::DateTime);
        if (maxDate.isNull())
            maxDate = QVariant(QVariant::DateTime);
        break;
    }
    default:
        // The end is excluded here as well, so with equal times of day a period from the 1st to
        // the 2nd covers one day.
        minDate = m_dtStart->dateTime();
        maxDate = m_dtEnd->dateTime();
        break;
    }

    // All three get the same values, otherwise the totals would not describe the rows in the
    // tables. The ticket later reads the interval back from itemsQuery.
    for (SqlQuery *query : { &itemsQuery, &paymentsQuery, &totalsQuery }) {
        query->bindValue(QStringLiteral(":minDate"), minDate);
        query->bindValue(QStringLiteral(":maxDate"), maxDate);
        query->bindValue(QStringLiteral(":homeId"), m_homeId);
    }
    // Bounds taken from a shift may be text, so they are converted before the search form gets
    // them.
    m_documentSearchForm->filterDate(toDateTime(minDate), toDateTime(maxDate));

    if (!itemsQuery.exec())
        qCWarning(lcScreens).noquote() << objectName() << "Greska pretrage prodatih artikala za period "
                                       << itemsQuery.executedQuery() << itemsQuery.lastError().text();
    itemsModel->setQuery(itemsQuery);
    // New results may have other widths, so the columns are fitted again after each query. Column
    // 1 is the item's description.
    stretch(m_items, 1);

    if (!paymentsQuery.exec())
        qCWarning(lcScreens).noquote() << objectName() << "Greska pretrage placanja za period"
                                       << paymentsQuery.executedQuery() << paymentsQuery.lastError().text();
    paymentsModel->setQuery(paymentsQuery);
    stretch(m_payments, 0);

    // Both start at zero, so if the totals cannot be read the two warning labels are cleared.
    int notFiscal = 0;
    int notSynchronised = 0;
    if (totalsQuery.exec() && totalsQuery.next()) {
        // A sum over no rows is null in SQL and reads as 0 here, so an empty interval gives
        // matching totals of 0.00.
        paymentTotal = totalsQuery.value(0).toDouble();
        receiptCount = totalsQuery.value(1).toInt();
        itemTotal = totalsQuery.value(2).toDouble();
        notFiscal = totalsQuery.value(3).toInt();
        notSynchronised = totalsQuery.value(4).toInt();
    }
    // Releases the result, and with it any cursor or lock, while the statement stays prepared for
    // the next refresh.
    totalsQuery.finish();

    // Both sums are of amounts rounded to cents; compared as doubles they could differ in the last bit.
    if (Money::fromCash(paymentTotal) == Money::fromCash(itemTotal)) {
        m_paymentSum->setStyleSheet(QStringLiteral("QLabel {color : green; }"));
        m_paymentSum->setText(
            QStringLiteral("Broj izdatih racuna: %1, Ukupno: %2").arg(receiptCount).arg(amount(paymentTotal)));
    } else {
        // When the sums differ both are shown, the items first and the payments second, so that
        // the difference can be seen.
        m_paymentSum->setStyleSheet(QStringLiteral("QLabel {color : red; }"));
        m_paymentSum->setText(QStringLiteral("Broj izdatih racuna: %1, Ukupno po artiklima: %2, Ukupno placanja: %3")
                                  .arg(receiptCount)
                                  .arg(amount(itemTotal), amount(paymentTotal)));
    }
    // The label has text only when at least one receipt lacks a fiscal number; clearing it also
    // removes the warning of an earlier refresh.
    if (notFiscal >= 1) {
        m_nFiscalCount->setStyleSheet(QStringLiteral("QLabel {color : red; }"));
        m_nFiscalCount->setText(QStringLiteral("Nije fiskalizovano %1 racuna").arg(notFiscal));
    } else {
        m_nFiscalCount->clear();
    }
    if (notSynchronised >= 1) {
        m_nSyncCount->setStyleSheet(QStringLiteral("QLabel {color : red; }"));
        m_nSyncCount->setText(QStringLiteral("Nije sinhronizovano %1 racuna").arg(notSynchronised));
    } else {
        m_nSyncCount->clear();
    }
}

// The method is found by name at run time, so it must be a slot or invokable method of the printer
// without parameters; a misspelt name fails only when called. The guarded pointer turns the call
// into nothing once the printer is gone.
void SalesForShiftForm::callPrinter(const char *method)
{
    if (fiscalPrinter)
        QMetaObject::invokeMethod(fiscalPrinter, method, Qt::QueuedConnection);
}

// A queued call keeps its own copy of the text, so the caller's string may go out of scope at
// once.
void SalesForShiftForm::printLine(const QString &line)
{
    if (fiscalPrinter)
        QMetaObject::invokeMethod(fiscalPrinter, "printTicketText", Qt::QueuedConnection, Q_ARG(QString, line));
}

// Prints the same interval as on screen, items first and then payments. It refreshes first so that
// the bound values match the selected tab, then runs both statements again to read their rows from
// the beginning.
void SalesForShiftForm::on_fReport_clicked()
{
    if (!fiscalPrinter)
        return;
    on_filter_clicked();
    const int width = fiscalPrinter->textSize();
    callPrinter("openTicket");
    printLine(QStringLiteral("Pregled prodaje"));
    // Taken from the statement and not from the widgets, so the printed interval is the one the
    // rows were selected by.
    const QDateTime start = toDateTime(itemsQuery.boundValue(QStringLiteral(":minDate")));
    QDateTime end = toDateTime(itemsQuery.boundValue(QStringLiteral(":maxDate")));
    // An interval without an end is printed as lasting until now.
    if (!end.isValid())
        end = Clock::now();
    printLine(QStringLiteral("Od ") + start.toString(dateFormat));
    printLine(QStringLiteral("Do ") + end.toString(dateFormat));
    // Guards against a negative width, as a string cannot have a negative length.
    const QString rule(qMax(0, width), QLatin1Char('-'));
    printLine(rule);

    if (itemsQuery.exec()) {
        while (itemsQuery.next()) {
            const QSqlRecord row = itemsQuery.record();
            const double discount = row.value(QStringLiteral("Popust")).toDouble();
            const QString quantity = amount(row.value(QStringLiteral("Kolicina")).toDouble());
            // Shown with its sign turned, so a discount of 0.50 prints as [-0.50]; a discount of
            // zero prints nothing.
            const QString brackets
                = qFuzzyIsNull(discount) ? QString() : QStringLiteral("[") + amount(-discount) + QStringLiteral("]");
            const QString right = QStringLiteral("*") + amount(row.value(QStringLiteral("Cijena")).toDouble())
                + brackets + QStringLiteral(" = ") + amount(row.value(QStringLiteral("Ukupno")).toDouble());
            printLine(row.value(QStringLiteral("Opis")).toString());
            // The quantity stays left and the rest is pushed to the right edge. On 32 characters,
            // "3.00" leaves 28 for "*2.00[-0.50] = 5.50", which has 19 and gets 9 spaces in front.
            // Longer text is not cut, so such a line exceeds the width.
            printLine(quantity + right.rightJustified(width - quantity.length()));
            printLine(QString());
        }
    } else {
        qCWarning(lcScreens).noquote() << objectName() << "Greska pretrage prodatih artikala za period "
                                       << itemsQuery.executedQuery() << itemsQuery.lastError().text();
    }
    printLine(rule);

    if (paymentsQuery.exec()) {
        while (paymentsQuery.next()) {
            const QSqlRecord row = paymentsQuery.record();
            const QString name = row.value(QStringLiteral("Vrsta")).toString() + QStringLiteral(": ");
            const QString total = amount(row.value(QStringLiteral("Ukupno")).toString().toDouble());
            // The same alignment as for the items: the name to the left, the sum filling what
            // remains of the line.
            printLine(name + total.rightJustified(width - name.length()));
        }
    } else {
        qCWarning(lcScreens).noquote() << objectName() << "Greska pretrage placanja za period"
                                       << paymentsQuery.executedQuery() << paymentsQuery.lastError().text();
    }
    // Queued after all the lines, so the ticket is closed only when they have been handled.
    callPrinter("closeTicket");
    // The models keep showing the refresh's rows.
    itemsModel->setQuery(itemsQuery);
    paymentsModel->setQuery(paymentsQuery);
}

// Takes the first row of the fiscal days as the current one. Changing the tab refreshes through
// its signal, but no signal comes if that tab is already in front, hence the direct call.
void SalesForShiftForm::selectCurrentDay()
{
    if (m_selectFiscal->count() > 0)
        m_selectFiscal->setCurrentIndex(0);
    if (m_tabWidget->currentIndex() != 0)
        m_tabWidget->setCurrentIndex(0);
    else
        on_filter_clicked();
}

// The refresh finishes before the request is queued, so paymentTotal already holds the day's sum
// when xReportCompleted() runs.
void SalesForShiftForm::on_xReport_clicked()
{
    selectCurrentDay();
    callPrinter("xReportUser");
}

// As with the X report, the day's total has to be in place before the printer is asked.
void SalesForShiftForm::on_zReport_clicked()
{
    selectCurrentDay();
    callPrinter("zReportUser");
}

void SalesForShiftForm::on_endShift_clicked() { }

// The difference is the printer's sum minus the application's: 100.00 against 90.00 gives 10.00,
// and a negative value means the application has more.
QString SalesForShiftForm::mismatchText(double sum) const
{
    return QStringLiteral("Promet na fiskalnom stampacu ") + amount(sum)
        + QStringLiteral("\nse ne poklapa sa prometom u aplikaciji ") + amount(paymentTotal)
        + QStringLiteral("\n(razlika je ") + amount(sum - paymentTotal) + QStringLiteral(")")
        + QStringLiteral(
               "\nProvjerite da li su svi dokumenti fiskalizovani\n(Pretraga dokumenata/žurnal sa fiskalnog)");
}

// Compares both sums as text with two decimals, so differences that vanish in rounding do not
// count. The outcome is logged, shown to the user and reflected in the icon of the X button.
void SalesForShiftForm::xReportCompleted(double sum)
{
    if (amount(sum) == amount(paymentTotal)) {
        const QString text = QStringLiteral("X Izvjestaj se poklapa sa pregledom prodaje: ") + amount(sum);
        qCInfo(lcScreens).noquote() << objectName() << text;
        Prompt::message(QString(), text);
        xReportIcon.success();
    } else {
        const QString text = mismatchText(sum);
        qCWarning(lcScreens).noquote() << objectName() << text;
        Prompt::message(QString(), text);
        xReportIcon.error();
    }
}

// Checked the same way as the X report, but the result appears only in the log and the message;
// the id is just part of the text.
void SalesForShiftForm::zReportCompleted(double sum, int id)
{
    if (amount(sum) == amount(paymentTotal)) {
        const QString text
            = QStringLiteral("Z Izvjestaj zavrsen: ") + QString::number(id) + QStringLiteral(" ") + amount(sum);
        qCInfo(lcScreens).noquote() << objectName() << text;
        Prompt::message(QString(), text);
    } else {
        const QString text = mismatchText(sum);
        qCWarning(lcScreens).noquote() << objectName() << text;
        Prompt::message(QString(), text);
    }
}

// The new index is not needed, because the refresh asks the tab widget itself.
void SalesForShiftForm::on_tabWidget_currentChanged(int)
{
    on_filter_clicked();
}

// A new start makes the period one day long, so a longer one is chosen by setting the end after
// the start. When this moves the end, on_dtEnd_dateChanged() does the refresh.
void SalesForShiftForm::on_dtStart_dateChanged(QDate date)
{
    m_dtEnd->setDate(date.addDays(1));
}

void SalesForShiftForm::on_dtEnd_dateChanged(QDate)
{
    // Only the period tab, at index 2, takes its interval from the date edits.
    if (m_tabWidget->currentIndex() == 2)
        on_filter_clicked();
}

void SalesForShiftForm::on_selectFiscal_currentIndexChanged(int index)
{
    // An index of -1 means that nothing is selected, as when the model is emptied, and there is no
    // day to show.
    if (index != -1 && m_tabWidget->currentIndex() == 0)
        on_filter_clicked();
}

void SalesForShiftForm::on_selectShift_currentIndexChanged(int index)
{
    // The same rule for shifts, whose tab is at index 1.
    if (index != -1 && m_tabWidget->currentIndex() == 1)
        on_filter_clicked();
}
