/*
 * Lists the document lines of an item over a period in a sortable table. The constructor prepares
 * the statement once and binds the store; each load binds only the period and the item, executes
 * the query and hands it to historyModel, which the table reads through m_proxy. Choosing an item
 * ends in the same load as the show button. Nothing is loaded on construction, so the table stays
 * empty until one of the buttons is used.
 */
#include "itemhistoryform.h"

#include "catalogue/item.h"
#include "database/baza.h"
#include "gui/commandbutton.h"
#include "gui/decimalnumberdelegate.h"
#include "gui/keyfit.h"
#include "screens/itemsearchform.h"
#include "screens/periodedits.h"
#include "screens/screenslog.h"

#include <QDateTimeEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QSize>
#include <QSortFilterProxyModel>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQueryModel>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

ItemHistoryForm::ItemHistoryForm(int homeId, QWidget *parent)
    : QWidget(parent)
    , historyQuery(Baza::instance()->threadConnection())
    , m_homeId(homeId)
{
    KeyFit::keepWhole(this);
    setObjectName(QStringLiteral("ItemHistoryForm"));
    setWindowTitle(QStringLiteral("Kartica artikla"));
    resize(868, 530);
    setAttribute(Qt::WA_DeleteOnClose);

    auto *layout = new QVBoxLayout(this);
    auto *group = new QGroupBox(QStringLiteral("Kartica artikla"));
    group->setObjectName(QStringLiteral("groupBox"));
    layout->addWidget(group);
    auto *controls = new QHBoxLayout(group);
    m_item = new QLabel(QStringLiteral("Svi artikli"));
    m_item->setObjectName(QStringLiteral("item"));
    QFont bold = m_item->font();
    bold.setBold(true);
    m_item->setFont(bold);
    controls->addWidget(m_item, 1);
    const PeriodEdits::Ends period = PeriodEdits::add(controls);
    m_dtStart = period.start;
    m_dtEnd = period.end;
    auto *itemSearch = Gui::commandButton(QStringLiteral("itemSearch"), QStringLiteral("odaberi artikal"),
                                          QStringLiteral(":/RES/Search.png"), QSize(32, 32));
    auto *showHistory = Gui::commandButton(QStringLiteral("showHistory"), QStringLiteral("prikaži"),
                                           QStringLiteral(":/RES/Details.png"), QSize(32, 32));
    controls->addWidget(itemSearch);
    controls->addWidget(showHistory);
    // Connected by hand. The object names also fit the on_..._clicked pattern, so a
    // connectSlotsByName() call added after this would run each slot twice per click.
    connect(itemSearch, &QToolButton::clicked, this, &ItemHistoryForm::on_itemSearch_clicked);
    connect(showHistory, &QToolButton::clicked, this, &ItemHistoryForm::on_showHistory_clicked);
    m_tableView = new QTableView;
    m_tableView->setObjectName(QStringLiteral("tableView"));
    layout->addWidget(m_tableView, 1);

    m_dtStart->setDate(QDate::currentDate());
    m_dtEnd->setDate(QDate::currentDate().addDays(1));
    m_dtStart->setCurrentSection(QDateTimeEdit::DaySection);
    m_dtEnd->setCurrentSection(QDateTimeEdit::DaySection);

    if (!historyQuery.prepare(historyStatement()))
        qCWarning(lcScreens).noquote() << objectName() << historyQuery.lastError().text();
    // The store stays bound for every later load.
    historyQuery.bindValue(QStringLiteral(":home"), m_homeId);

    historyModel = new QSqlQueryModel(this);
    // A click on a header reorders the loaded rows in the proxy; the statement is not run again.
    m_proxy = new QSortFilterProxyModel(this);
    m_proxy->setSourceModel(historyModel);
    m_tableView->setSortingEnabled(true);
    m_tableView->setModel(m_proxy);
    // Counted from 0 in the SELECT list, 5 is the quantity and 6 the amount, so a new column order
    // there has to be carried over here and to column 3 in on_showHistory_clicked. The view does
    // not own its delegates, hence the form as parent.
    for (int column : { 5, 6 }) {
        auto *delegate = new DecimalNumberDelegate(this);
        delegate->setDecimalPlaces(2);
        delegate->setBold(false);
        m_tableView->setItemDelegateForColumn(column, delegate);
    }
}

ItemHistoryForm::~ItemHistoryForm() = default;

QString ItemHistoryForm::historyStatement()
{
    const QSqlDatabase db = Baza::instance()->threadConnection();
    const bool sqlite = db.driverName() == QLatin1String("QSQLITE");
    // SQLite keeps date-times as text in more than one layout: there they are compared as instants.
    auto date = [sqlite](const QString &expression) {
        // As text, one moment written with a 'T' and with a space before the time would compare as
        // different; julianday() makes both the same number and leaves null as null.
        return sqlite ? QStringLiteral("julianday(%1)").arg(expression) : expression;
    };
    // Names such as "datum dokumenta" contain a space and must be quoted the way the driver
    // expects.
    auto name = [&db](const QString &text) { return db.driver()->escapeIdentifier(text, QSqlDriver::FieldName); };
    return QStringLiteral("SELECT d.id AS %1, d.issue_date AS %2, i.code AS %3, di.description AS %4, "
                          "d.description AS %5, di.quantity AS %6, di.quantity * di.price + di.discount AS %7 "
                          "FROM document_item di JOIN document d ON d.id = di.document_id "
                          "JOIN item i ON i.id = di.item_id "
                          "WHERE (%8 < %9 OR :maxDate IS NULL) AND (%8 >= %10 OR :minDate IS NULL) "
                          "AND (d.supplier_id = :home OR d.customer_id = :home OR :home = 0) "
                          "AND (di.item_id = :item OR :item IS NULL) AND di.quantity <> 0 AND d.status = 'ok'")
        .arg(name(QStringLiteral("id")), name(QStringLiteral("datum dokumenta")), name(QStringLiteral("sifra")),
             name(QStringLiteral("artikal")), name(QStringLiteral("opis dokumenta")), name(QStringLiteral("kolicina")),
             name(QStringLiteral("iznos")), date(QStringLiteral("d.issue_date")))
        .arg(date(QStringLiteral(":maxDate")), date(QStringLiteral(":minDate")));
}

void ItemHistoryForm::on_showHistory_clicked()
{
    historyQuery.bindValue(QStringLiteral(":minDate"), m_dtStart->dateTime());
    historyQuery.bindValue(QStringLiteral(":maxDate"), m_dtEnd->dateTime());
    // A null integer, not 0, stands for all items: it makes ":item IS NULL" true.
    historyQuery.bindValue(QStringLiteral(":item"),
                           selectedItem ? QVariant(selectedItem->id()) : QVariant(QVariant::Int));
    if (!historyQuery.exec())
        qCWarning(lcScreens).noquote() << objectName() << "Greska ucitavanja kartice artikla"
                                       << historyQuery.executedQuery() << historyQuery.lastError().text();
    historyModel->setQuery(historyQuery);
    m_tableView->resizeColumnsToContents();
    // A failed statement leaves a model without columns.
    if (m_tableView->horizontalHeader()->count() > 3)
        m_tableView->horizontalHeader()->setSectionResizeMode(3, QHeaderView::Stretch);
}

void ItemHistoryForm::on_itemSearch_clicked()
{
    auto dialog = std::make_unique<ItemSearchForm>();
    dialog->setModal(true);
    // Closed any other way than confirmed (Esc, the window's close button) counts as cancelled.
    const bool confirmed = dialog->exec() == QDialog::Accepted;
    // Cancelling also drops an earlier choice, so the list returns to all items. The pointer is
    // copied out while the dialog still exists; the dialog is destroyed on return.
    selectedItem = confirmed ? dialog->item : nullptr;
    m_item->setText(selectedItem ? selectedItem->name() : QStringLiteral("Svi artikli"));
    on_showHistory_clicked();
}
