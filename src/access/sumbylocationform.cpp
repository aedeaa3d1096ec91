/*
 * Runs one of three access reports for a chosen period, shows it in a sortable table and exports
 * it. The chosen index selects the SQL text, the two date fields supply its bounds, and the result
 * passes from the query to a query model, then through a sorting proxy to the table. Export runs
 * the same path again before it writes. The buttons reach their slots by object name, so the names
 * set in the constructor are part of the wiring.
 */
#include "sumbylocationform.h"

#include "access/accesslog.h"
#include "access/presencecolumns.h"
#include "core/clock.h"
#include "database/baza.h"
#include "gui/commandbutton.h"
#include "gui/exporttableview.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDateTimeEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QSortFilterProxyModel>
#include <QSpacerItem>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QToolButton>
#include <QVBoxLayout>

SumByLocationForm::SumByLocationForm(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("SumByLocationForm"));
    setWindowTitle(QStringLiteral("Kontrola pristupa: Izvještaji"));
    resize(906, 491);

    auto *layout = new QVBoxLayout(this);
    auto *row = new QHBoxLayout();
    // Adds a caption above its field as the next column of the row; the order of the calls is the
    // order on screen.
    const auto column = [this, row](const QString &caption, QWidget *field) {
        auto *box = new QVBoxLayout();
        box->addWidget(new QLabel(caption, this));
        box->addWidget(field);
        row->addLayout(box);
    };
    m_from = new QDateTimeEdit(this);
    m_from->setObjectName(QStringLiteral("dtFrom"));
    m_from->setCalendarPopup(true);
    m_until = new QDateTimeEdit(this);
    m_until->setObjectName(QStringLiteral("dtUntil"));
    m_until->setCalendarPopup(true);
    m_reports = new QComboBox(this);
    m_reports->setObjectName(QStringLiteral("comboBox"));
    // The position of an entry is the index given to reportSql, so the two must be kept in the
    // same order.
    m_reports->addItems({ QStringLiteral("Detaljno po događaju"), QStringLiteral("Sumarno po prisustvu"),
                          QStringLiteral("Statistika po lokaciji") });
    // The brackets in the captions show a half-open period: the start belongs to it, the end does
    // not, as the >= and < of the reports have it.
    column(QStringLiteral("[Datum od"), m_from);
    column(QStringLiteral("Datum do)"), m_until);
    column(QStringLiteral("Vrsta izvještaja"), m_reports);
    row->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    const auto tool = [this](const QString &name, const QString &text, const QString &icon) {
        return Gui::commandButton(name, text, icon, QSize(48, 48), Qt::ToolButtonTextBesideIcon, this);
    };
    m_apply
        = tool(QStringLiteral("applyFilter"), QStringLiteral("Prikaži\npodatke"), QStringLiteral(":/RES/Funnel.png"));
    m_export
        = tool(QStringLiteral("exportExcel"), QStringLiteral("Sačuvaj\nkao excel"), QStringLiteral(":/RES/excel.png"));
    row->addWidget(m_apply);
    row->addWidget(m_export);
    layout->addLayout(row);

    m_table = new ExportTableView(this);
    m_table->setObjectName(QStringLiteral("tableView"));
    m_table->horizontalHeader()->setDefaultAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_table->setSortingEnabled(true);
    layout->addWidget(m_table);

    m_result = new QSqlQueryModel(this);
    m_proxy = new QSortFilterProxyModel(this);
    // QSqlQueryModel cannot sort by itself. The proxy sorts the fetched rows when a header is
    // clicked, without running the query again.
    m_proxy->setSourceModel(m_result);
    m_table->setModel(m_proxy);

    const QDate today = Clock::today();
    // The default period goes from the first of the month to the coming midnight. On 17 March it
    // is 1 March 00:00 to 18 March 00:00, which takes in the whole of the 17th.
    m_from->setDateTime(QDateTime(QDate(today.year(), today.month(), 1), QTime(0, 0)));
    m_until->setDateTime(QDateTime(today.addDays(1), QTime(0, 0)));
    // Must come after the children are created and named: it ties on_applyFilter_clicked to the
    // child called applyFilter, and the export slot likewise.
    QMetaObject::connectSlotsByName(this);
}

SumByLocationForm::~SumByLocationForm() = default;

// The inner join leaves out accesses without a document, while the left joins keep those whose
// driver, vehicle, trailer, customer or location is unknown and give null texts. Each statement
// has the same two placeholders, so one piece of binding code serves them all.
QString SumByLocationForm::reportSql(int index)
{
    switch (index) {
    // One row for each access, chosen by the time of the access itself. The other two reports go
    // by the document's issue date, so an access on 1 March under a document issued on 28 February
    // is in the March period here but not there.
    case 0:
        return QStringLiteral(
            " SELECT a.id, d.id as broj,  a.access_time as vrijeme, c.name as preduzece,  p.name as vozac, v.code as "
            "vozilo, t.code as prikolica,  l.name as lokacija, ROUND(a.duration/60, 2) as minuta FROM `access` a  "
            "inner join `document` d on d.id = a.document_id left join `subject` v on v.id = d.vehicle_id left join "
            "`subject` p on p.id = d.driver_id left join `subject` t on t.id = d.trailer_id left join `subject` c on "
            "c.id = d.customer_id left join `subject` l on l.id = a.enter_area_id where (a.access_time >= :pFrom) and "
            "(a.access_time < :pUntil) and d.status = 'ok' order by a.id ASC");
    // One row for each document, with the durations of its accesses added up, whichever locations
    // they were at.
    case 1:
        return QStringLiteral(
            " SELECT d.id as broj, d.issue_date as ulaz, c.name as preduzece, p.name as vozac, v.code as vozilo, "
            "t.code as prikolica,  ROUND(SUM(a.duration)/60, 2) as minuta FROM `access` a  inner join `document` d on "
            "d.id = a.document_id left join `subject` v on v.id = d.vehicle_id left join `subject` p on p.id = "
            "d.driver_id left join `subject` t on t.id = d.trailer_id left join `subject` c on c.id = d.customer_id "
            "left join `subject` l on l.id = a.enter_area_id where (d.issue_date >= :pFrom) and (d.issue_date < "
            ":pUntil) and d.status = 'ok' group by d.id order by d.id ASC");
    // One row for each location. The count is of accesses, not of different documents: a document
    // that entered the same place three times adds three. Accesses without a known location fall
    // into one common group.
    case 2:
        return QStringLiteral(
            " SELECT l.code, l.name, count(d.id) broj, round(sum(a.duration)/60,2) as trajanje, "
            "round(min(a.duration)/60,2) as najkrace, round(max(a.duration)/60,2) as najduze, "
            "round(STDDEV(a.duration)/60,2) as devijacija, round(avg(a.duration)/60,2) as prosjecno FROM `access` a  "
            "inner join `document` d on d.id = a.document_id left join `subject` v on v.id = d.vehicle_id left join "
            "`subject` p on p.id = d.driver_id left join `subject` t on t.id = d.trailer_id left join `subject` c on "
            "c.id = d.customer_id left join `subject` l on l.id = a.enter_area_id where (d.issue_date >= :pFrom) and "
            "(d.issue_date < :pUntil) and d.status = 'ok' group by l.id order by l.id ASC");
    default:
        return QString();
    }
}

void SumByLocationForm::on_applyFilter_clicked()
{
    // The query blocks the event loop, so the events are processed first to let the disabled
    // button be painted. Being disabled also keeps a click handled there from starting the report
    // a second time.
    m_apply->setEnabled(false);
    QCoreApplication::processEvents();
    const QString statement = reportSql(m_reports->currentIndex());
    QSqlDatabase db = Baza::instance()->threadConnection();
    // The reports join on driver_id, vehicle_id and trailer_id of table document, which may still
    // have to be added.
    PresenceColumns::ensure(db);
    // Created at the first run and kept by the form; later runs prepare it anew on the same
    // connection.
    if (!m_query)
        m_query = std::make_unique<QSqlQuery>(db);
    // A failed prepare skips the binding and ends in the same warning as a failed exec.
    bool ran = m_query->prepare(statement);
    if (ran) {
        m_query->bindValue(QStringLiteral(":pFrom"), m_from->dateTime());
        m_query->bindValue(QStringLiteral(":pUntil"), m_until->dateTime());
        ran = m_query->exec();
    }
    if (!ran) {
        qCWarning(lcAccess) << objectName() << "Izvjestaj nije izvrsen" << m_query->lastError().text();
        // Removes the previous report, so that its rows are not taken for the result of the new
        // choice.
        m_result->clear();
    } else {
        // The model shares the result; the next prepare detaches the query from it.
        m_result->setQuery(*m_query);
    }
    // Done after each run because the reports differ in their columns: nine, seven and eight of
    // them. The second column then takes the spare width.
    m_table->resizeColumnsToContents();
    m_table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    m_apply->setEnabled(true);
}

void SumByLocationForm::on_exportExcel_clicked()
{
    const QString format = QStringLiteral("yyyy-MM-ddTHH:mm");
    m_table->setSaveName(m_reports->currentText() + QLatin1Char(' ') + m_from->dateTime().toString(format)
                         + QStringLiteral(" - ") + m_until->dateTime().toString(format));
    // Running the report processes pending events, so without this a second click could start
    // another export inside the first.
    m_export->setEnabled(false);
    // Runs the report again so that the exported rows belong to the type and period in the name
    // just set, even if the fields were changed since the table was last filled.
    on_applyFilter_clicked();
    m_table->exportData();
    m_export->setEnabled(true);
}
