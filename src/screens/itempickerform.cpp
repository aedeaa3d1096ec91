/*
 * Offers the catalogue as two grids of touch buttons, groups above and items below, and emits a
 * ready receipt line for the item pressed. A press travels through a signal mapper as an id: a
 * group id reaches loadCollection, which fills the item grid, and an item id reaches loadItem,
 * which reads the database and emits itemSelected. Both grids process events after each button, so
 * a press can start another fill before the first has ended. The counters m_groupBuild and
 * m_itemBuild tell the older fill to stop.
 */
#include "itempickerform.h"

#include "catalogue/collection.h"
#include "catalogue/collectiongraphmodel.h"
#include "catalogue/collectionitemmodel.h"
#include "catalogue/collectionmodel.h"
#include "catalogue/item.h"
#include "catalogue/itemmodel.h"
#include "database/sqlquery.h"
#include "fiscal/fiscalprinter.h"
#include "pickerbutton.h"
#include "sale/poscore.h"
#include "sale/receiptitem.h"
#include "screens/screenslog.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QScrollArea>
#include <QSignalMapper>
#include <QSpacerItem>
#include <QSplitter>
#include <QSqlRecord>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Applies to the whole form. The sheet that highlight() puts on a single button comes on top of
// it, and the empty "QLabel {}" rule brings this look back.
const char *const formStyle = " QScrollBar:vertical {\n      width: 45px;\n}\n\nQLabel{\n     border-style: outset;\n"
                              "     border-width: 1px;\n     border-radius: 5px;\n     font: bold 12px;\n"
                              "     min-width: 4em;\n     min-height: 1.3em;\n     padding: 2px;\n}";

QToolButton *toolButton(const char *name, const QString &icon, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    if (!icon.isEmpty())
        button->setIcon(QIcon(icon));
    return button;
}

// A filter bar: two tool buttons and a line edit; nothing is wired to it.
QWidget *filterBar(const char *name, const char *reload, const char *clear, const char *filter, QWidget *parent)
{
    auto *bar = new QWidget(parent);
    bar->setObjectName(QLatin1String(name));
    auto *layout = new QHBoxLayout(bar);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(toolButton(reload, QStringLiteral(":/RES/revert.png"), bar));
    layout->addWidget(toolButton(clear, QStringLiteral(":/RES/Erase.png"), bar));
    auto *edit = new QLineEdit(bar);
    edit->setObjectName(QLatin1String(filter));
    layout->addWidget(edit);
    return bar;
}

// A scroll area whose content holds a fixed-size grid above a spacer.
QScrollArea *scrollGrid(const char *name, const char *content, QGridLayout **grid, const char *gridName,
                        QWidget *parent)
{
    auto *area = new QScrollArea(parent);
    area->setObjectName(QLatin1String(name));
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setWidgetResizable(true);
    auto *inside = new QWidget();
    inside->setObjectName(QLatin1String(content));
    // The spacer below the grid takes up the spare height, so a few buttons stay at the top. The
    // grid goes back through the out parameter because the caller fills it later, while the layout
    // owns it.
    auto *column = new QVBoxLayout(inside);
    *grid = new QGridLayout();
    (*grid)->setObjectName(QLatin1String(gridName));
    (*grid)->setSpacing(1);
    (*grid)->setSizeConstraint(QLayout::SetFixedSize);
    column->addLayout(*grid);
    column->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    area->setWidget(inside);
    return area;
}

// The group an id names: 0 the root, any other a stored group, or none.
Collection *groupOf(int id)
{
    if (id == 0)
        return Collection::instance();
    // Without an engine or its group model only the root can be found. An id missing from the map
    // gives null as well, so callers must check the result.
    PosCore *pos = PosCore::instance();
    if (!pos || !pos->collectionModel())
        return nullptr;
    return static_cast<Collection *>(pos->collectionModel()->idMap.value(id));
}

} // namespace

// The order matters. The button size, the grids and the mappers must be there, and columnsChanged
// connected, before setColumns(5): when that changes the column count, its signal runs
// loadCollections() and so builds the first buttons.
ItemPickerForm::ItemPickerForm(QWidget *parent)
    : QWidget(parent)
{
    setButtonSize(QStringLiteral("128x64"));
    buildForm();
    m_groupMapper = new QSignalMapper(this);
    connect(m_groupMapper, &QSignalMapper::mappedInt, this, &ItemPickerForm::loadCollection);
    m_itemMapper = new QSignalMapper(this);
    connect(m_itemMapper, &QSignalMapper::mappedInt, this, &ItemPickerForm::loadItem);
    connect(this, &ItemPickerForm::columnsChanged, this, qOverload<>(&ItemPickerForm::loadCollections));
    findChild<QWidget *>(QStringLiteral("groupFilterWidget"))->hide();
    findChild<QWidget *>(QStringLiteral("itemFilterWidget"))->hide();
    setColumns(5);
    m_splitter->setStretchFactor(0, 50);
    m_splitter->setStretchFactor(1, 50);
    m_groupId = 0;
}

ItemPickerForm::~ItemPickerForm() = default;

void ItemPickerForm::buildForm()
{
    setObjectName(QStringLiteral("ItemPickerForm"));
    setWindowTitle(QStringLiteral("Form"));
    resize(366, 410);
    setStyleSheet(QLatin1String(formStyle));
    auto *box = new QHBoxLayout(this);
    box->setSpacing(0);
    m_splitter = new QSplitter(Qt::Vertical, this);
    m_splitter->setObjectName(QStringLiteral("splitter"));
    box->addWidget(m_splitter);

    auto *upper = new QWidget(m_splitter);
    upper->setObjectName(QStringLiteral("layoutWidget"));
    auto *groupLayout = new QVBoxLayout(upper);
    groupLayout->setObjectName(QStringLiteral("groupLayout"));
    groupLayout->setContentsMargins(0, 0, 0, 0);
    // The bar above the groups is named itemFilterWidget and the one above the items
    // groupFilterWidget. The constructor looks both up by these names and hides them without a
    // null check, so a rename has to be made in both places.
    groupLayout->addWidget(filterBar("itemFilterWidget", "reloadGroups", "clearGroupFilter", "groupFilter", upper));
    groupLayout->addWidget(scrollGrid("groups", "groupsArea", &m_groupsGrid, "groupsGrid", upper));

    auto *lower = new QWidget(m_splitter);
    lower->setObjectName(QStringLiteral("layoutWidget_1"));
    auto *itemLayout = new QGridLayout(lower);
    itemLayout->setObjectName(QStringLiteral("itemLayout"));
    itemLayout->setContentsMargins(0, 0, 0, 0);
    itemLayout->addWidget(filterBar("groupFilterWidget", "reloadItems", "clearItemFilter", "itemFilter", lower), 0, 0);
    itemLayout->addWidget(scrollGrid("items", "scrollAreaWidgetContents", &m_itemsGrid, "itemsGrid", lower), 1, 0);
}

PickerButton *ItemPickerForm::createButton(QString title)
{
    auto *button = new PickerButton();
    button->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    button->setWordWrap(true);
    button->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::MinimumExpanding);
    // The size is taken when the button is created. setButtonSize rebuilds nothing itself, so a
    // new size shows only on buttons made afterwards.
    button->setButtonMinimum(QSize(m_buttonWidth, m_buttonHeight));
    button->setMaximumWidth(m_buttonWidth);
    button->setTextFormat(Qt::RichText);
    button->setText(title);
    button->setStyleSheet(QStringLiteral("QLabel {}"));
    return button;
}

// Picks the image in rising priority: a default, chosen by whether the record has a collection_id
// field; then a file named after the record in the icon folder; then the record's own icon unless
// it is null. Folder and name are joined as they are, so the folder must end in a separator:
// "icons/" and "Kafa" give "icons/Kafa.png". A price of 2.5 is shown as "(2.50)" under the name.
PickerButton *ItemPickerForm::createButton(Record *record)
{
    QString image = record->contains(QStringLiteral("collection_id")) ? QStringLiteral("../item.png")
                                                                      : QStringLiteral("../group.png");
    if (!m_iconFolder.isEmpty())
        image = m_iconFolder + record->value(QStringLiteral("name")).toString() + QStringLiteral(".png");
    if (record->contains(QStringLiteral("icon")) && !record->value(QStringLiteral("icon")).isNull())
        image = record->value(QStringLiteral("icon")).toString();
    QString price;
    if (record->contains(QStringLiteral("price")))
        price = QStringLiteral("<br/>(") + QString::number(record->value(QStringLiteral("price")).toDouble(), 'f', 2)
            + QStringLiteral(")");
    return createButton(QStringLiteral("<img src='") + image + QStringLiteral("'><br/>")
                        + record->value(QStringLiteral("name")).toString() + price);
}

// Takes the buttons out of use at once, though they are deleted later. Without removeMappings,
// mapping(id) could still find an old button for an id that is used again; without hide(), the old
// buttons would stay visible over the new ones until deleted.
void ItemPickerForm::release(QList<PickerButton *> &buttons, QGridLayout *grid, QSignalMapper *mapper)
{
    // Later, not now: the button being pressed may be among them (Home rebuilds its own grid).
    for (PickerButton *button : buttons) {
        mapper->removeMappings(button);
        grid->removeWidget(button);
        button->hide();
        button->deleteLater();
    }
    buttons.clear();
}

void ItemPickerForm::clearItems()
{
    // Tells a fill of the item grid that is still running further up the stack that its buttons
    // are gone and it must stop.
    ++m_itemBuild;
    release(itemButtons, m_itemsGrid, m_itemMapper);
}

void ItemPickerForm::clearCollections()
{
    ++m_groupBuild;
    release(groupButtons, m_groupsGrid, m_groupMapper);
}

void ItemPickerForm::loadCollections()
{
    loadCollections(0);
}

void ItemPickerForm::loadCollections(int id)
{
    clearItems();
    clearCollections();
    // The item grid is empty now: the next touch of any group, the last one too, shows its items.
    m_groupId = 0;
    // Read after the clearing above, which itself raises the counter; taken earlier, the check in
    // the loop would end this fill after its first button.
    const int build = m_groupBuild;
    PickerButton *home = createButton(QStringLiteral("<img src=':/RES/home.png'><br/>Home"));
    connect(home, &PickerButton::clicked, this, qOverload<>(&ItemPickerForm::loadCollections));
    m_groupsGrid->addWidget(home, 0, 0);
    groupButtons.append(home);
    // Ids, not pointers: the group model may reload while events are processed below.
    QList<int> children;
    if (Collection *group = groupOf(id)) {
        for (Collection *child : group->children)
            children.append(child->id());
    }
    for (int j = 0; j < children.size(); ++j) {
        // Looked up again on each pass, since the group may have gone meanwhile. Id 0 is skipped
        // because groupOf would answer with the root, which Home already stands for.
        Collection *child = groupOf(children.at(j));
        if (!child || children.at(j) == 0)
            continue;
        PickerButton *button = createButton(child);
        connect(button, &PickerButton::clicked, m_groupMapper, qOverload<>(&QSignalMapper::map));
        m_groupMapper->setMapping(button, child->id());
        const int columns = placingColumns();
        // Home holds cell 0, so child j goes to cell j + 1: with 5 columns, j = 4 gives row 1,
        // column 0. A skipped child leaves its cell empty.
        m_groupsGrid->addWidget(button, (j + 1) / columns, (j + 1) % columns);
        groupButtons.append(button);
        QCoreApplication::processEvents();
        // A press handled just now may have rebuilt the grid; it then belongs to the newer call,
        // and going on would add buttons of the old group to it.
        if (build != m_groupBuild)
            return;
    }
}

// Moves the red mark to the given button. With null, as when the id has no button on screen, the
// old mark stays. The held pointer is a QPointer because buttons are deleted on every rebuild, and
// it turns null by itself.
void ItemPickerForm::highlight(QPointer<PickerButton> &held, PickerButton *button)
{
    if (!button)
        return;
    if (held)
        held->setStyleSheet(QStringLiteral("QLabel {}"));
    held = button;
    button->setStyleSheet(QStringLiteral("QLabel { background-color : red; }"));
}

void ItemPickerForm::loadCollection(int id)
{
    // Another touch on the group already shown neither rebuilds its items nor disturbs a fill in
    // progress.
    if (id == m_groupId)
        return;
    m_groupId = id;
    highlight(m_groupHighlight, qobject_cast<PickerButton *>(m_groupMapper->mapping(id)));
    clearItems();
    const int build = m_itemBuild;
    QList<int> items;
    if (Collection *group = groupOf(id)) {
        for (Item *item : group->items)
            items.append(item->id());
    }
    // The group id alone would not be enough: if B and then A are touched while A is filling,
    // m_groupId is A again, but the counter has moved on and the older fill stops.
    for (int j = 0; j < items.size() && m_groupId == id && build == m_itemBuild; ++j) {
        auto *item = static_cast<Item *>(ItemModel::instance()->idMap.value(items.at(j)));
        if (!item)
            continue;
        PickerButton *button = createButton(item);
        connect(button, &PickerButton::clicked, m_itemMapper, qOverload<>(&QSignalMapper::map));
        m_itemMapper->setMapping(button, item->id());
        const int columns = placingColumns();
        // With 5 columns, j = 7 lands in row 1, column 2.
        m_itemsGrid->addWidget(button, j / columns, j % columns);
        itemButtons.append(button);
        QCoreApplication::processEvents();
    }
}

// Builds the line from the item's row as it is in the database now, not from the catalogue record
// behind the button. If the query fails or finds no row, nothing is emitted.
void ItemPickerForm::loadItem(int id)
{
    highlight(m_itemHighlight, qobject_cast<PickerButton *>(m_itemMapper->mapping(id)));
    SqlQuery query(QSqlDatabase::database());
    query.prepare(QStringLiteral("SELECT * FROM item WHERE id = :id"));
    query.bindValue(QStringLiteral(":id"), id);
    if (!query.exec())
        return;
    while (query.next()) {
        ReceiptItem line;
        line.setName(query.value(QStringLiteral("name")).toString());
        line.setFiscalName(query.value(QStringLiteral("fiscal_name")).toString());
        line.measure = query.value(QStringLiteral("measure")).toString();
        line.itemId = query.value(QStringLiteral("id")).toUInt();
        line.taxId = 0;
        line.taxGroup = 0;
        // A query of its own, because the outer one is still on the item's row. When no tax row is
        // found, the zeros set above remain.
        SqlQuery tax(QSqlDatabase::database());
        tax.prepare(QStringLiteral("SELECT * FROM tax WHERE id = :id"));
        tax.bindValue(QStringLiteral(":id"), query.value(QStringLiteral("tax_id")).toInt());
        if (tax.exec() && tax.next()) {
            line.taxId = quint8(tax.value(QStringLiteral("id")).toUInt());
            line.taxGroup = qint8(tax.value(QStringLiteral("tax_group")).toInt());
        }
        line.discountPercent = 0;
        line.discountAmount = 0;
        line.setPrice(query.value(QStringLiteral("price")).toDouble());
        line.setQuantity(1);
        qCDebug(lcScreens).noquote() << objectName() << " odabran artikal" << line.name();
        emit itemSelected(line);
    }
}

void ItemPickerForm::setButtonSize(QString buttonSize)
{
    if (buttonSize == m_buttonSize)
        return;
    // "128x64" gives width 128 and height 64. A part that is not a number becomes 0.
    const QStringList parts = buttonSize.split(QLatin1Char('x'));
    m_buttonWidth = parts.first().toInt(nullptr, 10);
    // Without "x" there is no height: the old one stays.
    if (parts.size() > 1)
        m_buttonHeight = parts.at(1).toInt(nullptr, 10);
    m_buttonSize = buttonSize;
    emit buttonSizeChanged(m_buttonSize);
}

void ItemPickerForm::setSizes(QString sizes)
{
    if (sizes == m_sizes)
        return;
    // One height per pane, from the top: "200,100" asks for 200 for the groups and 100 for the
    // items, and the splitter adjusts them to the space it has.
    QList<int> panes;
    for (const QString &part : sizes.split(QLatin1Char(',')))
        panes.append(part.toInt());
    m_splitter->setSizes(panes);
    m_sizes = sizes;
    emit sizesChanged(m_sizes);
}

void ItemPickerForm::setColumns(int columns)
{
    if (columns == m_columns)
        return;
    m_columns = columns;
    // The reload hangs on this signal, through the connection made in the constructor; m_columns
    // must already hold the new value when it is emitted.
    emit columnsChanged(m_columns);
}

void ItemPickerForm::setIconFolder(QString iconFolder)
{
    if (iconFolder == m_iconFolder)
        return;
    m_iconFolder = iconFolder;
    // Image paths are written into the button text at creation, so the groups must be built again.
    // This also empties the item grid and returns to the root.
    loadCollections(0);
    emit iconFolderChanged(m_iconFolder);
}
