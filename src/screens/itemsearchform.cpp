/*
 * Runs the catalogue filter and tracks which item is current. The constructor fills the two
 * selection lists and prepares the filter statement once; each click on the filter button then
 * binds the current field values, executes it and passes the query to the model behind the table.
 * A change of the table's current row leads to displayCurrentItem, which sets item, and confirming
 * accepts the dialog only while item is set. Moving through the rows goes by key events sent to
 * the table, whether it starts from the name field or from next() after a filter run.
 */
#include "itemsearchform.h"

#include "catalogue/item.h"
#include "catalogue/itemmodel.h"
#include "database/baza.h"
#include "gui/decimalnumberdelegate.h"
#include "screens/screenslog.h"
#include "ui_itemsearchform.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QScroller>
#include <QShortcut>
#include <QSqlError>
#include <QSqlRecord>

#include <algorithm>

// Empty until setExecHandler is called, and an empty handler makes exec() use the normal modal
// loop.
ItemSearchForm::ExecHandler ItemSearchForm::s_execHandler;

// Each condition has its own off value: '%%' for a text, which is what an empty field becomes once
// wrapped in percent signs, and 0 for a number. The left joins keep items that have no stock row
// or tax, and an item with two stock rows is listed twice. The order of the selected columns is
// relied on by index in the delegates, the headers and responsive().
const char *const ItemSearchForm::statement
    = "SELECT item.id, item.code, item.part_number, item.name, item.measure, tax.name AS tax_name, item.price, "
      "item_stock.quantity FROM item "
      "LEFT JOIN item_stock ON item_stock.item_id = item.id "
      "LEFT JOIN subject ON subject.id = item_stock.subject_id "
      "LEFT JOIN tax ON tax.id = item.tax_id "
      "WHERE (LOWER(item.name) LIKE LOWER(:pItem) OR LOWER(item.code) LIKE LOWER(:pItem) OR :pItem = '%%') "
      "AND (item.id = :pItemId OR :pItemId = 0) "
      "AND (LOWER(item.part_number) LIKE LOWER(:pPartNumber) OR :pPartNumber = '%%') "
      "AND (item.tax_id = :pTaxId OR :pTaxId = 0) "
      "AND (item.collection_id = :pCollectionId OR :pCollectionId = 0) "
      "AND (item.price >= :pMinPrice OR :pMinPrice = 0) "
      "AND (item.price <= :pMaxPrice OR :pMaxPrice = 0)";

namespace {

// 0 for an empty field, else the number with a point as decimal separator (0 when it is none).
QVariant priceBound(const QString &text)
{
    // 0 is the statement's value for "no bound", so an empty field and an unreadable text such as
    // "2,50" both leave that side of the price range open.
    if (text.isEmpty())
        return 0;
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok ? value : 0.0;
}

} // namespace

ItemSearchForm::ItemSearchForm(QDialog *parent)
    : QDialog(parent)
    , ui(new Ui::ItemSearchForm)
    , m_listQuery(Baza::instance()->threadConnection())
    , m_filterQuery(Baza::instance()->threadConnection())
{
    setHomeId(0);
    ui->setupUi(this);
    // Lets eventFilter move the table's current row with Up and Down while the focus stays in the
    // field.
    ui->name->installEventFilter(this);
    ui->codeSelection->installEventFilter(this);

    fillList(QStringLiteral("SELECT DISTINCT id, name FROM collection order by name ASC"), ui->itemTypeList,
             "greška pretrage grupa artikala");
    m_listQuery.clear();
    fillList(QStringLiteral("SELECT DISTINCT id, name FROM tax order by name ASC"), ui->taxGroupList,
             "greška pretrage poreza ");
    // Prepared only here; on_filter_clicked relies on it and just binds and executes.
    m_filterQuery.prepare(QLatin1String(statement));

    auto *price = new DecimalNumberDelegate(ui->tableView);
    price->setDecimalPlaces(2);
    price->setBold(true);
    // Column numbers follow the select list of the statement, counted from 0: 6 is item.price and
    // 7 is item_stock.quantity. The view does not take ownership of a delegate, so each one gets
    // the table as its parent.
    ui->tableView->setItemDelegateForColumn(6, price);
    auto *quantity = new DecimalNumberDelegate(ui->tableView);
    quantity->setDecimalPlaces(3);
    quantity->setValueColor(0, Qt::red);
    ui->tableView->setItemDelegateForColumn(7, quantity);
    setWindowFlags(Qt::WindowStaysOnTopHint);
    // The button's own key is the keypad's Enter; the main Enter key confirms as well.
    auto *returnKey = new QShortcut(QKeySequence(Qt::Key_Return), this);
    connect(returnKey, &QShortcut::activated, ui->confirm, &QToolButton::click);
    if (ResponsiveWidget::isResponsive)
        responsive();
    QScroller::grabGesture(ui->tableView->viewport(), QScroller::LeftMouseButtonGesture);
}

ItemSearchForm::~ItemSearchForm()
{
    delete ui;
}

// The ids go into the entries' user data, from where on_filter_clicked reads them. If the query
// fails the list stays empty, its current data converts to 0 and that condition is simply off.
void ItemSearchForm::fillList(const QString &sql, QComboBox *list, const char *failure)
{
    if (!m_listQuery.exec(sql)) {
        qCCritical(lcScreens) << failure << m_listQuery.lastError().text();
        return;
    }
    // The first entry carries 0, the statement's off value, so "*" matches every group or tax.
    list->addItem(QStringLiteral("*"), 0);
    while (m_listQuery.next())
        list->addItem(m_listQuery.value(QStringLiteral("name")).toString(),
                      m_listQuery.value(QStringLiteral("id")).toInt());
}

int ItemSearchForm::exec()
{
    if (s_execHandler)
        return s_execHandler(this);
    return QDialog::exec();
}

void ItemSearchForm::setExecHandler(ExecHandler handler)
{
    s_execHandler = std::move(handler);
}

void ItemSearchForm::on_filter_clicked()
{
    bool ok = false;
    // An empty or non-numeric id gives 0, which switches the id condition off.
    const int itemId = ui->itemId->text().toInt(&ok);
    m_filterQuery.bindValue(QStringLiteral(":pItemId"), ok ? itemId : 0);
    // Percent signs on both sides make it a substring search: "mli" is bound as "%mli%", and an
    // empty field as "%%", the off value.
    m_filterQuery.bindValue(QStringLiteral(":pItem"), QStringLiteral("%") + ui->name->text() + QStringLiteral("%"));
    m_filterQuery.bindValue(QStringLiteral(":pPartNumber"),
                            QStringLiteral("%") + ui->partNumber->text() + QStringLiteral("%"));
    m_filterQuery.bindValue(QStringLiteral(":pTaxId"), ui->taxGroupList->currentData().toInt());
    m_filterQuery.bindValue(QStringLiteral(":pCollectionId"), ui->itemTypeList->currentData().toInt());
    m_filterQuery.bindValue(QStringLiteral(":pMinPrice"), priceBound(ui->priceMin->text()));
    m_filterQuery.bindValue(QStringLiteral(":pMaxPrice"), priceBound(ui->priceMax->text()));
    // The values are written into a copy of the statement for the debug log only; the executed
    // query used the bound values.
    if (m_filterQuery.exec()) {
        // The longer names first: ":pItem" is the start of ":pItemId".
        QString text = QLatin1String(statement);
        const QMap<QString, QVariant> bound = m_filterQuery.boundValues();
        QStringList names = bound.keys();
        std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) { return a.size() > b.size(); });
        for (const QString &name : qAsConst(names))
            text.replace(name, bound.value(name).toString());
        qCDebug(lcScreens).noquote() << text;
    } else {
        qCCritical(lcScreens).noquote() << "\r\n"
                                        << m_filterQuery.lastError().text() << "\r\n"
                                        << QLatin1String(statement);
    }
    m_model.setQuery(m_filterQuery);
    const QStringList headers { QStringLiteral("id"),      QStringLiteral("Sifra"),   QStringLiteral("Kataloški broj"),
                                QStringLiteral("Artikal"), QStringLiteral("Mjera"),   QStringLiteral("Porez"),
                                QStringLiteral("Cijena"),  QStringLiteral("kolicina") };
    // After a failed query the model has no columns, so the loop is bounded by the model as well
    // as by the headers.
    for (int column = 0; column < headers.size() && column < m_model.columnCount(); ++column)
        m_model.setHeaderData(column, Qt::Horizontal, headers.at(column));
    ui->tableView->setModel(&m_model);
    if (ResponsiveWidget::isResponsive)
        responsive();
    ui->tableView->resizeColumnsToContents();
    // Column 3 is the item name, which takes the width the others leave. The section must exist
    // before its resize mode is set, hence the check.
    if (m_model.columnCount() > 3)
        ui->tableView->horizontalHeader()->setSectionResizeMode(3, QHeaderView::Stretch);
    ui->tableView->resizeRowsToContents();
    // From the second run on the table keeps the same model and selection model, so
    // UniqueConnection prevents one more call of the slot per click.
    connect(ui->tableView->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &ItemSearchForm::displayCurrentItem, Qt::UniqueConnection);
    // With no current row yet, the table answers Down by going to its first row, which in turn
    // triggers displayCurrentItem.
    next();
}

void ItemSearchForm::displayCurrentItem()
{
    const QItemSelectionModel *selection = ui->tableView->selectionModel();
    if (!selection || !selection->currentIndex().isValid()) {
        qCWarning(lcScreens) << objectName() << "Nije odabran artikal ";
        return;
    }
    // The row leads to the id in the query result, and the id to the shared record in ItemModel.
    // An id that is not in the map gives null and an empty name label.
    const int id = m_model.record(selection->currentIndex().row()).value(QStringLiteral("id")).toInt();
    item = static_cast<Item *>(ItemModel::instance()->idMap.value(id));
    ui->currentName->setText(item ? item->code() + QLatin1Char('\n') + item->name() : QString());
}

void ItemSearchForm::setHomeId(int arg)
{
    if (m_homeId == arg)
        return;
    m_homeId = arg;
    emit homeIdChanged(arg);
}

void ItemSearchForm::prev()
{
    // A synthetic key press leaves the navigation to the table itself, including the stop at the
    // first row; next() does the same with Down.
    QKeyEvent key(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier, QString());
    QCoreApplication::sendEvent(ui->tableView, &key);
}

void ItemSearchForm::next()
{
    QKeyEvent key(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier, QString());
    QCoreApplication::sendEvent(ui->tableView, &key);
}

void ItemSearchForm::setPriceEditable(bool priceEditable)
{
    if (m_priceEditable == priceEditable)
        return;
    m_priceEditable = priceEditable;
    emit priceEditableChanged(priceEditable);
}

// Returning true keeps the arrow key from the watched field. The synthetic key goes to the table,
// which is not watched, so it does not come back here.
bool ItemSearchForm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Up) {
            event->accept();
            prev();
            return true;
        }
        if (key == Qt::Key_Down) {
            event->accept();
            next();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void ItemSearchForm::on_confirm_clicked()
{
    if (item) {
        accept();
        return;
    }
    qCCritical(lcScreens) << objectName() << "Nije odabran artikal";
}

void ItemSearchForm::on_cancel_clicked()
{
    // Cleared so that a caller who reads item after a cancelled run finds null.
    item = nullptr;
    reject();
}

void ItemSearchForm::on_tableView_doubleClicked(const QModelIndex &index)
{
    // If this changes the row, displayCurrentItem runs directly and item is up to date before the
    // confirmation reads it.
    ui->tableView->setCurrentIndex(index);
    on_confirm_clicked();
}

void ItemSearchForm::responsive()
{
    ui->codeSelection->hide();
    ui->taxSelection->hide();
    // Leaves code (1), name (3) and price (6) visible. Hiding works only on existing columns, so
    // on_filter_clicked calls this again once the table has its model.
    for (int column : { 7, 5, 4, 2, 0 })
        ui->tableView->hideColumn(column);
    for (QToolButton *button : { ui->cancel, ui->filter, ui->confirm })
        button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    ui->tableView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ui->tableView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}
