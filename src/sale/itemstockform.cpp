/*
 * Shows the stock of one item in a sortable table, taken from the engine's stock model or, when
 * there is none, from a model the form owns. bindModel attaches the current model, whose loading,
 * success and error signals drive the refresh icon, the buttons and the message line. The selected
 * item's id is kept in that model, not in the form, so the heading is painted from the model too.
 * With an engine a refresh is only requested and the signals report the result; without one the
 * form loads the rows itself and goes through the same states.
 */
#include "itemstockform.h"

#include "catalogue/item.h"
#include "catalogue/itemmodel.h"
#include "catalogue/itemsearch.h"
#include "fiscal/fiscalprinter.h"
#include "gui/keyfit.h"
#include "sale/poscore.h"
#include "sale/salelog.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QToolButton *stockButton(QWidget *parent, const char *name, const QString &icon, const QString &text,
                         const QString &key)
{
    auto *button = new QToolButton(parent);
    // The name links the button to its on_..._clicked slot through connectSlotsByName.
    button->setObjectName(QLatin1String(name));
    button->setIcon(QIcon(icon));
    button->setIconSize(QSize(48, 48));
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setText(text);
    button->setShortcut(QKeySequence(key));
    return button;
}

QLabel *namedLabel(QWidget *parent, const char *name, const QString &text = QString())
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    return label;
}

QLabel *valueLabel(QWidget *parent, const char *name, bool bold)
{
    QLabel *label = namedLabel(parent, name);
    label->setWordWrap(true);
    if (bold) {
        QFont font = label->font();
        font.setBold(true);
        label->setFont(font);
    }
    return label;
}

} // namespace

ItemStockForm::ItemStockForm(QWidget *parent)
    : QDialog(parent)
{
    KeyFit::keepWhole(this);
    setWindowTitle(QStringLiteral("Zalihe Artikala"));
    setWindowIcon(QIcon(QStringLiteral(":/RES/pallet.png")));
    resize(851, 546);
    setAttribute(Qt::WA_DeleteOnClose);

    m_cancel = stockButton(this, "cancel", QStringLiteral(":/RES/Back.png"), QStringLiteral("[Esc]\nOdustani"),
                           QStringLiteral("Esc"));
    m_cancel->setFocusPolicy(Qt::NoFocus);
    m_idLabel = namedLabel(this, "idLabel", QStringLiteral("ID"));
    m_codeLabel = namedLabel(this, "codeLabel", QStringLiteral("Šifra"));
    m_nameLabel = namedLabel(this, "nameLabel", QStringLiteral("Artikal"));
    m_id = valueLabel(this, "id", false);
    m_code = valueLabel(this, "code", true);
    m_name = valueLabel(this, "name", true);
    m_select = stockButton(this, "select", QStringLiteral(":/RES/Search.png"), QStringLiteral("[F3]\nOdaberi artikal"),
                           QStringLiteral("F3"));
    m_select->setFocusPolicy(Qt::NoFocus);
    m_refresh = stockButton(this, "refresh", QStringLiteral(":/RES/revert.png"), QStringLiteral("[F5]\nOsvježi"),
                            QStringLiteral("F5"));

    m_message = namedLabel(this, "message");
    m_message->setStyleSheet(QStringLiteral("color: rgb(239, 41, 41);"));
    m_message->setWordWrap(true);
    m_message->hide();

    m_table = new QTableView(this);
    m_table->setObjectName(QStringLiteral("tableView"));
    m_table->setFocusPolicy(Qt::NoFocus);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSortingEnabled(true);
    // The header's default minimum would otherwise keep short columns wider than their content.
    m_table->horizontalHeader()->setMinimumSectionSize(0);

    auto *fields = new QFormLayout;
    fields->addRow(m_idLabel, m_id);
    fields->addRow(m_codeLabel, m_code);
    fields->addRow(m_nameLabel, m_name);
    auto *top = new QHBoxLayout;
    top->addWidget(m_cancel);
    top->addLayout(fields, 1);
    top->addWidget(m_select);
    top->addWidget(m_refresh);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_message);
    layout->addWidget(m_table, 100);

    if (objectName().isEmpty())
        setObjectName(QStringLiteral("ItemStockForm"));
    QMetaObject::connectSlotsByName(this);
    connect(m_cancel, &QToolButton::clicked, this, &QDialog::close);

    connect(&m_refreshIcon, &ActiveIcon::iconChanged, m_refresh, &QToolButton::setIcon);
    m_refreshIcon.setIcon(QIcon(QStringLiteral(":/RES/revert.png")));
    // Made before anything else can be bound, so m_model is set from here on; as a child it is
    // deleted with the form.
    m_ownModel = new RemoteStockModel(this);
    bindModel(m_ownModel);
    // Comes after bindModel because the header has no columns to hide until a model is set.
    if (ResponsiveWidget::isResponsive)
        responsive();
    // A window of its own also when the sales screen passes itself as parent.
    setWindowFlags(Qt::Window | Qt::WindowStaysOnTopHint);
}

ItemStockForm::~ItemStockForm() = default;

void ItemStockForm::setPos(PosCore *pos)
{
    m_pos = pos;
    // A null engine, or one without a stock model, puts the form back on its own model.
    bindModel(pos && pos->remoteStockModel() ? pos->remoteStockModel() : m_ownModel);
}

void ItemStockForm::bindModel(RemoteStockModel *model)
{
    // Drops every connection from the old model to this form, so a model that lives on in the
    // engine no longer changes the icon or the message here. The first call has no model yet.
    if (m_model)
        disconnect(m_model, nullptr, this, nullptr);
    // The view lets go of the proxy before it is deleted.
    m_table->setModel(nullptr);
    delete m_proxy;
    m_proxy = nullptr;
    m_model = model;
    // Sorting happens in the proxy, so the order of rows in the model, which may be the engine's,
    // is left alone.
    m_proxy = new QSortFilterProxyModel(this);
    m_proxy->setSourceModel(m_model);
    connect(m_model, &RemoteStockModel::loading, this, &ItemStockForm::stockLoading);
    connect(m_model, &RemoteStockModel::error, this, &ItemStockForm::stockError);
    connect(m_model, &RemoteStockModel::success, this, &ItemStockForm::stockSuccess);
    connect(m_model, &QAbstractItemModel::modelReset, this, &ItemStockForm::stockReset);
    m_table->setModel(m_proxy);
    // Set after the model, since sections 1 and 2 exist only once the header knows its columns.
    m_table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    m_table->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    m_table->setSortingEnabled(true);
}

void ItemStockForm::showMessage(const QString &text)
{
    m_message->setText(text);
    // An empty text hides the line, which is how the loading and success states clear an old
    // error.
    m_message->setVisible(!text.isEmpty());
}

void ItemStockForm::setBusy(bool busy)
{
    // A disabled button ignores its shortcut as well, so neither F3 nor F5 starts another request
    // during a load. Each way a load can end must therefore call setBusy(false), or the buttons
    // stay dead.
    m_select->setEnabled(!busy);
    m_refresh->setEnabled(!busy);
}

void ItemStockForm::stockLoading()
{
    m_refreshIcon.clock();
    setBusy(true);
    showMessage(QString());
}

void ItemStockForm::stockSuccess()
{
    m_refreshIcon.success();
    setBusy(false);
    showMessage(QString());
}

void ItemStockForm::stockError()
{
    m_refreshIcon.error();
    setBusy(false);
    showMessage(QStringLiteral("Stanje artikla nije dobijeno od servera"));
}

void ItemStockForm::stockReset()
{
    // Columns are hidden first, before widths are worked out.
    if (ResponsiveWidget::isResponsive)
        responsive();
    m_table->resizeColumnsToContents();
    // The wide column takes the space left over by the others, and row heights come after it
    // because wrapped text depends on the final widths.
    m_table->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    m_table->resizeRowsToContents();
    // Returns to column 5 whichever column the user had sorted by, but keeps the direction: a
    // descending order stays descending after a refresh.
    m_table->sortByColumn(5, m_table->horizontalHeader()->sortIndicatorOrder());
}

void ItemStockForm::on_refresh_clicked()
{
    // Only asks; the buttons and the message change when the model's signals arrive.
    if (m_pos) {
        m_pos->refreshStock();
        return;
    }
    // No engine to ask a server: the stock the shop's own table holds.
    const int itemId = m_model->itemId();
    // Id 0 means no item is chosen, so nothing is loaded and the busy state is not entered.
    if (itemId == 0) {
        showMessage(QStringLiteral("Artikal nije odabran"));
        return;
    }
    // The form calls the state methods itself here, because the outcome is the return value of
    // load.
    stockLoading();
    if (m_model->load(itemId)) {
        stockSuccess();
        return;
    }
    // Same steps as stockError, but the text names the database instead of the server.
    m_refreshIcon.error();
    setBusy(false);
    showMessage(QStringLiteral("Greška učitavanja stanja artikla iz baze"));
}

void ItemStockForm::refresh()
{
    // The heading is painted first, as the engine's model may hold an item that was not chosen in
    // this form.
    paintSelectedItems();
    on_refresh_clicked();
}

void ItemStockForm::on_select_clicked()
{
    const ItemSearch::Result found = ItemSearch::run(this, ItemSearch::PriceAsDialog);
    if (found.accepted && found.itemId != 0) {
        m_model->setItemId(found.itemId);
    } else {
        // The model keeps its earlier item. With item 42 on show, a dismissed search logs this,
        // then paints and refreshes 42 again.
        qCWarning(lcSale).noquote() << objectName() << "Artikal nije odabran";
    }
    paintSelectedItems();
    on_refresh_clicked();
}

void ItemStockForm::paintSelectedItems()
{
    const int itemId = m_model->itemId();
    // Id 0 and an id the item model does not know both end as null and clear the heading. The cast
    // is unchecked and relies on idMap holding Item objects.
    const auto *item = itemId == 0 ? nullptr : static_cast<const Item *>(ItemModel::instance()->idMap.value(itemId));
    if (!item) {
        m_id->clear();
        m_code->clear();
        m_name->clear();
        return;
    }
    m_id->setText(item->value(QStringLiteral("id")).toString());
    m_code->setText(item->value(QStringLiteral("code")).toString());
    m_name->setText(item->name());
}

// Narrow layout: buttons lose their text, and the captions and the id are hidden, leaving code and
// name. It runs at construction and again after each model reset.
void ItemStockForm::responsive()
{
    for (QToolButton *button : { m_cancel, m_select, m_refresh })
        button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    for (QLabel *label : { m_idLabel, m_codeLabel, m_nameLabel, m_id })
        label->hide();
    // Column 2 and column 5, the one stockReset sorts by, stay visible.
    for (int column : { 0, 1, 3, 4 })
        m_table->hideColumn(column);
}
