/*
 * Shows stored documents one at a time: a relational model reads the document table with names in
 * place of the customer and supplier ids, and a widget mapper ties its columns to the fields. The
 * constructor does the work in a fixed order: relations before select(), combo box lists before
 * the mapping. The two step keys just move the mapper.
 */
#include "documentform.h"
#include "ui_documentform.h"

#include "database/baza.h"

#include <QDataWidgetMapper>
#include <QSqlRelationalDelegate>
#include <QSqlRelationalTableModel>

DocumentForm::DocumentForm(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::DocumentForm)
{
    ui->setupUi(this);

    m_model = new QSqlRelationalTableModel(this, Baza::instance()->threadConnection());
    m_model->setTable(QStringLiteral("document"));
    // The positions are kept because select() names a related column after its display field, so a
    // later lookup by customer_id would fail.
    const int customerColumn = m_model->fieldIndex(QStringLiteral("customer_id"));
    const int supplierColumn = m_model->fieldIndex(QStringLiteral("supplier_id"));
    // The default inner join: a document without customer or supplier is not among the rows.
    if (customerColumn >= 0)
        m_model->setRelation(customerColumn,
                             QSqlRelation(QStringLiteral("subject"), QStringLiteral("id"), QStringLiteral("name")));
    if (supplierColumn >= 0)
        m_model->setRelation(supplierColumn,
                             QSqlRelation(QStringLiteral("subject"), QStringLiteral("id"), QStringLiteral("name")));
    // Changes are only kept: nothing here ever submits them.
    m_model->setEditStrategy(QSqlTableModel::OnManualSubmit);
    m_model->select();

    QSqlTableModel *customers = customerColumn >= 0 ? m_model->relationModel(customerColumn) : nullptr;
    QSqlTableModel *suppliers = supplierColumn >= 0 ? m_model->relationModel(supplierColumn) : nullptr;
    for (QSqlTableModel *relation : { customers, suppliers }) {
        if (!relation)
            continue;
        // setSort() only notes the order; the select() after it fetches the names alphabetically
        // for the combo box.
        relation->setSort(relation->fieldIndex(QStringLiteral("name")), Qt::AscendingOrder);
        relation->select();
    }
    if (customers) {
        ui->customer_id->setModel(customers);
        ui->customer_id->setModelColumn(customers->fieldIndex(QStringLiteral("name")));
    }
    if (suppliers) {
        ui->supplier_id->setModel(suppliers);
        ui->supplier_id->setModelColumn(suppliers->fieldIndex(QStringLiteral("name")));
    }

    m_mapper = new QDataWidgetMapper(this);
    m_mapper->setModel(m_model);
    // Lets a related column be edited through its combo box, with the name shown and the id kept
    // as the value.
    m_mapper->setItemDelegate(new QSqlRelationalDelegate(this));
    m_mapper->addMapping(ui->id, m_model->fieldIndex(QStringLiteral("id")));
    m_mapper->addMapping(ui->type, m_model->fieldIndex(QStringLiteral("type")));
    m_mapper->addMapping(ui->customer_id, customerColumn);
    m_mapper->addMapping(ui->supplier_id, supplierColumn);
    m_mapper->addMapping(ui->issue_date, m_model->fieldIndex(QStringLiteral("issue_date")));
    // The fields stay empty until the mapper has a current row.
    m_mapper->toFirst();

    connect(ui->previous, &QPushButton::clicked, m_mapper, &QDataWidgetMapper::toPrevious);
    connect(ui->next, &QPushButton::clicked, m_mapper, &QDataWidgetMapper::toNext);
}

DocumentForm::~DocumentForm()
{
    delete ui;
}

void DocumentForm::on_print_clicked() { }
