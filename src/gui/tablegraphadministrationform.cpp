/*
 * Shows one layer of a table's links as a tree. setTableName checks the table and its "_graph"
 * companion and fills the layer box; a change of that box's text runs loadRelationLayer, which
 * joins the links to the names of their child rows, builds the items and puts them into the view
 * as a new model. Both methods read through the default database connection, and loadRelationLayer
 * does nothing while no table name is stored.
 */
#include "tablegraphadministrationform.h"

#include "database/sqlquery.h"
#include "gui/editbuttonrow.h"
#include "gui/guilog.h"
#include "gui/sqlnames.h"

#include <QComboBox>
#include <QDebug>
#include <QFormLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QSqlError>
#include <QStandardItemModel>
#include <QTreeView>
#include <QVBoxLayout>
#include <QVector>

namespace {

const char *const treeStyle = R"(QTreeView::item {
    border: 1px solid #d9d9d9;
    border-top-color: transparent;
    border-bottom-color: transparent;
}
QTreeView::item:hover {
    background: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 #e7effd, stop: 1 #cbdaf1);
    border: 1px solid #bfcde4;
}
QTreeView::item:selected {
    border: 1px solid #567dbc;
}
QTreeView::item:selected:active {
    background: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 #6ea1f1, stop: 1 #567dbc);
}
QTreeView::item:selected:!active {
    background: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 #6b9be8, stop: 1 #577fbf);
}
QTreeView::branch:selected {
    background: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 #6ea1f1, stop: 1 #567dbc);
})";

// True when the item is the other one or hangs somewhere below it.
bool isBelow(const QStandardItem *item, const QStandardItem *other)
{
    // The walk starts with the item itself and ends at one without a parent; a null item gives
    // false.
    for (; item; item = item->parent()) {
        if (item == other)
            return true;
    }
    return false;
}

} // namespace

TableGraphAdministrationForm::TableGraphAdministrationForm(QWidget *parent)
    : QWidget(parent)
{
    resize(416, 456);
    QVBoxLayout *layout
        = Gui::addEditButtonRow(this, staticMetaObject, "buttons_3",
                                { "property_refresh_2", "property_insert_2", "property_delete_2", "property_save_2" });

    auto *form = new QFormLayout;
    form->setObjectName(QStringLiteral("formLayout"));
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    // Names the label and the field as well, so findChild and style sheets can address them.
    auto addRow = [&](const char *labelName, const QString &caption, QWidget *field, const char *fieldName) {
        auto *label = new QLabel(caption, this);
        label->setObjectName(QLatin1String(labelName));
        field->setObjectName(QLatin1String(fieldName));
        form->addRow(label, field);
    };
    m_layerBox = new QComboBox(this);
    // An editable box reports typed text as well as picked entries through editTextChanged.
    m_layerBox->setEditable(true);
    addRow("label", tr("layer"), m_layerBox, "layer");
    addRow("label_2", tr("parent_id"), new QComboBox(this), "parent_id");
    addRow("label_3", tr("child_id"), new QComboBox(this), "child_id");
    addRow("label_4", tr("name"), new QLineEdit(this), "name");
    addRow("label_5", tr("weight"), new QLineEdit(this), "weight");
    layout->addLayout(form);

    m_tree = new QTreeView(this);
    m_tree->setObjectName(QStringLiteral("treeView"));
    m_tree->setAcceptDrops(true);
    m_tree->setDragDropMode(QAbstractItemView::DragDrop);
    m_tree->setDragDropOverwriteMode(false);
    m_tree->setDefaultDropAction(Qt::IgnoreAction);
    m_tree->setIconSize(QSize(16, 16));
    m_tree->setIndentation(16);
    // The top level holds just the "/" item, which therefore gets no arrow to fold it.
    m_tree->setRootIsDecorated(false);
    m_tree->setStyleSheet(QLatin1String(treeStyle));
    layout->addWidget(m_tree);
    setWindowTitle(tr("Form"));

    // Every change of the text reloads the tree, so typing a name queries on each keystroke; a
    // text that matches no layer leaves the "/" item alone in the tree.
    connect(m_layerBox, &QComboBox::editTextChanged, this,
            [this](const QString &) { loadRelationLayer(m_layerBox->currentText()); });
}

QString TableGraphAdministrationForm::tableName()
{
    return m_tableName;
}

QString TableGraphAdministrationForm::layer()
{
    return m_layer;
}

void TableGraphAdministrationForm::setLayer(QString arg)
{
    if (m_layer == arg)
        return;
    m_layer = arg;
    emit layerChanged(arg);
}

void TableGraphAdministrationForm::setTableName(QString arg)
{
    if (arg == m_tableName)
        return;
    const QString graph = arg + QStringLiteral("_graph");
    // When either name fails the check, the form is disabled and keeps its previous table.
    if (!SqlNames::isTable(graph) || !SqlNames::isTable(arg)) {
        setEnabled(false);
        return;
    }
    // Stored before the box is filled: the first entry added to the empty box becomes its current
    // text, and that already runs loadRelationLayer, which reads this name.
    m_tableName = arg;
    qCWarning(lcGui) << objectName() << " Podesavam gui za " << graph;
    const QSqlDatabase db = QSqlDatabase::database();
    // SQLite reads a quoted name that is no column as a text: the columns are checked first.
    for (const QString &column : { QStringLiteral("layer"), QStringLiteral("parent_id"), QStringLiteral("child_id") }) {
        if (!SqlNames::isColumn(db, graph, column)) {
            qCCritical(lcGui) << objectName() << "Tabela" << graph << "nema kolonu" << column;
            return;
        }
    }
    SqlQuery query(db);
    // Names of columns and tables cannot be bound as parameters, so they go into the text through
    // SqlNames. DISTINCT is needed because many links share a layer.
    if (!query.exec(QStringLiteral("SELECT DISTINCT %1 FROM %2")
                        .arg(SqlNames::field(db, QStringLiteral("layer")), SqlNames::table(db, graph)))) {
        qCCritical(lcGui) << query.lastError().text();
        return;
    }
    // Another table's layers do not stay in the list.
    m_layerBox->clear();
    while (query.next())
        m_layerBox->addItem(query.value(0).toString());
    setEnabled(true);
    emit tableNameChanged(arg);
}

void TableGraphAdministrationForm::loadRelationLayer(QString layer)
{
    if (m_tableName.isEmpty())
        return;
    const QSqlDatabase db = QSqlDatabase::database();
    for (const QString &column : { QStringLiteral("id"), QStringLiteral("name") }) {
        if (!SqlNames::isColumn(db, m_tableName, column)) {
            qCCritical(lcGui) << objectName() << "Tabela" << m_tableName << "nema kolonu" << column;
            return;
        }
    }
    const QString graph = SqlNames::table(db, m_tableName + QStringLiteral("_graph"));
    const QString table = SqlNames::table(db, m_tableName);
    SqlQuery query(db);
    // The joined name is the child's, so a link whose child_id matches no row of the table is left
    // out. One arg call with all seven texts replaces them in a single pass, so a "%1" inside a
    // table name is not replaced again.
    query.prepare(QStringLiteral("SELECT g.%1, g.%2, t.%3 FROM %4 g INNER JOIN %5 t ON t.%6 = g.%2 WHERE g.%7 = ?")
                      .arg(SqlNames::field(db, QStringLiteral("parent_id")),
                           SqlNames::field(db, QStringLiteral("child_id")), SqlNames::field(db, QStringLiteral("name")),
                           graph, table, SqlNames::field(db, QStringLiteral("id")),
                           SqlNames::field(db, QStringLiteral("layer"))));
    query.addBindValue(layer);
    // A failed query leaves the previous tree on screen, since its model is replaced only at the
    // end.
    if (!query.exec()) {
        qCCritical(lcGui) << query.lastError().text();
        return;
    }
    struct Link
    {
        QString parent;
        QString child;
    };
    QVector<Link> links;
    QMap<QString, QStandardItem *> items;
    auto *root = new QStandardItem(QStringLiteral("/"));
    // The empty key stands for the root, so a link with a null parent_id finds it like any other
    // parent.
    items.insert(QString(), root);
    while (query.next()) {
        const Link link { query.value(0).isNull() ? QString() : query.value(0).toString(), query.value(1).toString() };
        // An empty child id would hit the root's key, and the deletion below would destroy the
        // root.
        if (link.child.isEmpty())
            continue;
        // A later row with the same child replaces the item of the earlier one.
        delete items.value(link.child);
        // No item has a parent yet, so deleting the earlier one leaves no dangling row behind.
        // Both links stay in the list, though, and now share this item.
        items.insert(link.child, new QStandardItem(query.value(2).toString()));
        links.append(link);
    }
    // Runs backwards so that the last row of a child decides its place, as it decides its name.
    // With the rows (null, A), (A, B), (null, B), B goes under the root first, and the link (A, B)
    // is then skipped because B has a parent.
    for (int i = links.size() - 1; i >= 0; --i) {
        QStandardItem *child = items.value(links.at(i).child);
        if (child->parent())
            continue;
        // A parent id that is not itself a child in this layer has no item; its children go under
        // the root.
        QStandardItem *parent = items.value(links.at(i).parent, root);
        // A link that would close a cycle hangs its child under the root instead.
        if (isBelow(parent, child))
            parent = root;
        // With the links (A, B) and (B, A), A goes under B first; then B finds A below itself and
        // goes under the root, giving / > B > A. Each item has at least one link, so all of them
        // end up owned by the tree.
        parent->appendRow(child);
    }

    auto *model = new QStandardItemModel(this);
    model->appendRow(root);
    // setModel creates a new selection model and does not delete the old one, so that one is
    // fetched before the switch and deleted after it. The old item model goes last, when the view
    // no longer uses it; on the first load m_treeModel is still null and its deletion does
    // nothing.
    QItemSelectionModel *oldSelection = m_tree->selectionModel();
    m_tree->setModel(model);
    delete oldSelection;
    delete m_treeModel;
    m_treeModel = model;
    m_tree->expandAll();
}
