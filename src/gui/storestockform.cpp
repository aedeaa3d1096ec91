/*
 * Works out the stock of one store while the form is being built: two statements run once on the
 * default connection, one for the rows and one for the total. The rows go from the query model
 * through a sorting proxy into the table, the total goes into a label. Both statements use the
 * same joins, filter and grouping, so the total covers the same items as the list. The column
 * order of the first statement is relied on when delegates and stretching are set by column
 * number.
 */
#include "storestockform.h"

#include "database/sqlquery.h"
#include "gui/decimalnumberdelegate.h"
#include "gui/guilog.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QSortFilterProxyModel>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// Quantities count as plus where the store is the customer and as minus where it is the supplier:
// 10 received and 3 given out make 7, and at a price of 2.50 a value of 17.50. The HAVING part
// keeps items the store has received at least once, even if their stock is now 0, and drops those
// it only gave out. The left join keeps items without a collection.
const char stockText[]
    = "SELECT ig.name as vrsta, i.name as naziv, i.price as cijena, sum(if(customer_id = :pHome, quantity, 0) - "
      "if(supplier_id = :pHome, quantity, 0)) as kolicina, sum(i.price * (if(customer_id = :pHome, quantity, 0) - "
      "if(supplier_id = :pHome, quantity, 0))) as ukupno FROM `document` d INNER JOIN `document_item` di ON  d.id = "
      "di.document_id INNER JOIN item i ON i.id = di.item_id LEFT JOIN collection ig ON ig.id = i.collection_id "
      "WHERE d.status = 'ok' GROUP BY ig.name, i.id, i.name, i.price HAVING sum(if(customer_id = :pHome, 1, 0)) > 0";

// The HAVING part has to stay the same as in the list, or items that were only given out would
// pull the total down unseen. With no items the sum is a single NULL row, which is read as 0.
const char totalText[]
    = " SELECT SUM(ukupno) as ukupno from ( SELECT sum(i.price * (if(customer_id = :pHome, quantity, 0) - "
      "if(supplier_id = :pHome, quantity, 0))) as ukupno FROM `document` d INNER JOIN `document_item` di ON  d.id = "
      "di.document_id INNER JOIN item i ON i.id = di.item_id LEFT JOIN collection ig ON ig.id = i.collection_id "
      "WHERE d.status = 'ok' GROUP BY ig.name, i.id, i.name, i.price HAVING sum(if(customer_id = :pHome, 1, 0)) > 0) t";

// MySQL's two-way if() as the standard CASE for the other drivers.
QString forDriver(const char *text, const QString &driver)
{
    QString statement = QString::fromLatin1(text);
    if (driver == QLatin1String("QMYSQL"))
        return statement;
    // Matches an if() whose three arguments hold no comma or parenthesis and are parted by a comma
    // and one space. So if(customer_id = :pHome, quantity, 0) becomes CASE WHEN customer_id =
    // :pHome THEN quantity ELSE 0 END. An if() with another call inside an argument would not be
    // rewritten, so new conditions in the statements must stay this simple.
    static const QRegularExpression condition(QStringLiteral("\\bif\\(([^,()]+), ([^,()]+), ([^,()]+)\\)"));
    return statement.replace(condition, QStringLiteral("CASE WHEN \\1 THEN \\2 ELSE \\3 END"));
}

QPushButton *bigButton(QWidget *parent, const char *name, const QString &icon, const QString &text)
{
    auto *button = new QPushButton(QIcon(icon), text, parent);
    button->setObjectName(QLatin1String(name));
    button->setIconSize(QSize(48, 48));
    return button;
}

} // namespace

QString StoreStockForm::stockStatement(const QString &driver)
{
    return forDriver(stockText, driver);
}

QString StoreStockForm::totalStatement(const QString &driver)
{
    return forDriver(totalText, driver);
}

StoreStockForm::StoreStockForm(int storeId, QWidget *parent)
    : QWidget(parent)
{
    setWindowTitle(QStringLiteral("Stanje artikala"));
    resize(929, 612);

    auto *box = new QGroupBox(this);
    box->setObjectName(QStringLiteral("groupBox"));
    m_table = new QTableView(box);
    m_table->setObjectName(QStringLiteral("tableView"));
    m_reload = bigButton(box, "reload", QStringLiteral(":/RES/revert.png"), QStringLiteral("osvježi"));
    m_print = bigButton(box, "pushButton", QStringLiteral(":/RES/printer.png"), QStringLiteral("Odštampaj"));
    auto *totalLabel = new QLabel(QStringLiteral("ukupno vrijednost robe:"), box);
    totalLabel->setObjectName(QStringLiteral("label_2"));
    m_total = new QLabel(QStringLiteral("?????"), box);
    m_total->setObjectName(QStringLiteral("ukupno"));
    QFont bold = m_total->font();
    bold.setBold(true);
    m_total->setFont(bold);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_reload);
    buttons->addStretch();
    buttons->addWidget(m_print);
    buttons->addWidget(totalLabel);
    buttons->addWidget(m_total);
    auto *boxLayout = new QVBoxLayout(box);
    boxLayout->addWidget(m_table);
    boxLayout->addLayout(buttons);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(box);

    // The name is set before the queries run because both warnings begin with it.
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("StoreStockForm"));
    // Reaches on_pushButton_clicked through the print button's object name. The reload slot does
    // not follow that naming pattern and needs the explicit connection below.
    QMetaObject::connectSlotsByName(this);
    connect(m_reload, &QPushButton::clicked, this, &StoreStockForm::reload);

    const QSqlDatabase db = QSqlDatabase::database();
    const QString driver = db.driverName();
    m_model = new QSqlQueryModel(this);
    SqlQuery stock(db);
    stock.prepare(stockStatement(driver));
    // One bind by name serves every place where :pHome stands in the statement.
    stock.bindValue(QStringLiteral(":pHome"), storeId);
    if (stock.exec())
        m_model->setQuery(stock);
    else
        qCWarning(lcGui).noquote() << objectName() << "Greska citanja stanja magacina" << storeId
                                   << stock.lastError().text();

    double total = 0;
    SqlQuery sum(db);
    sum.prepare(totalStatement(driver));
    sum.bindValue(QStringLiteral(":pHome"), storeId);
    if (sum.exec() && sum.next())
        total = sum.record().value(QStringLiteral("ukupno")).toDouble();
    else if (sum.lastError().isValid())
        qCWarning(lcGui).noquote() << objectName() << "Greska citanja vrijednosti magacina" << storeId
                                   << sum.lastError().text();
    m_total->setText(QString::number(total, 'f', 2) + QStringLiteral("  "));

    m_proxy = new QSortFilterProxyModel(this);
    // The query model cannot sort by itself; the proxy reorders the rows without running the
    // statement again.
    m_proxy->setSourceModel(m_model);
    m_table->setModel(m_proxy);
    auto *numbers = new DecimalNumberDelegate(this);
    numbers->setDecimalPlaces(2);
    numbers->setBold(false);
    // Price, quantity and value, counted from 0 in the order of the SELECT list; a column put in
    // front of them would shift these numbers.
    for (int column : { 2, 3, 4 })
        m_table->setItemDelegateForColumn(column, numbers);
    // Enabling sorting sorts at once by the header's indicator, so the indicator is set first.
    m_table->horizontalHeader()->setSortIndicator(0, Qt::DescendingOrder);
    m_table->setSortingEnabled(true);
    m_proxy->sort(0, Qt::DescendingOrder);
    m_table->resizeColumnsToContents();
    // A failed statement leaves no columns, and a header section that is not there cannot stretch.
    if (m_proxy->columnCount() > 1)
        m_table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
}

void StoreStockForm::reload() { }

void StoreStockForm::on_pushButton_clicked() { }
