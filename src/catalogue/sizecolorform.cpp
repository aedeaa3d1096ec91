/*
 * Runs a dialog that picks a stock row of an item, or takes a size and colour typed by hand.
 * setItemId lists the item's rows and selects the first; a change of row goes through rowChanged
 * into selectRow, which copies id, colour and size into the properties, whose signals fill the
 * fields. Typing goes the other way, from the fields to the setters, and also clears the row id,
 * which tells a typed choice from a picked one. The choice stays in the properties after the
 * dialog closes.
 */
#include "sizecolorform.h"

#include "catalogue/cataloguelog.h"
#include "catalogue/itemrowsheading.h"
#include "catalogue/itemsearch.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The object name is more than a label: connectSlotsByName uses it to find the slot, as "search"
// leads to on_search_clicked. The button takes no focus, so a click leaves the cursor in the field
// being edited.
QToolButton *pickerButton(QWidget *parent, const char *name, const QString &icon, const QString &text,
                          const QString &key)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setIcon(QIcon(icon));
    button->setIconSize(QSize(48, 48));
    button->setFocusPolicy(Qt::NoFocus);
    button->setText(text);
    button->setShortcut(QKeySequence(key));
    return button;
}

// Follows a property without moving the cursor of a field that already shows its value.
void showText(QLineEdit *edit, const QString &text)
{
    if (edit->text() != text)
        edit->setText(text);
}

} // namespace

SizeColorForm::SizeColorForm(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Izbor boje i veličine"));
    resize(457, 466);

    m_itemName = new QLabel(this);
    m_itemName->setObjectName(QStringLiteral("itemName"));
    m_itemName->setWordWrap(true);
    m_search = pickerButton(this, "search", QStringLiteral(":/RES/Search.png"), QStringLiteral("[F3]\nOdaberi artikal"),
                            QStringLiteral("F3"));
    m_table = new QTableView(this);
    m_table->setObjectName(QStringLiteral("tableView"));
    m_table->setFocusPolicy(Qt::NoFocus);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);

    auto *box = new QGroupBox(this);
    box->setObjectName(QStringLiteral("groupBox"));
    m_cancel = pickerButton(box, "cancel", QStringLiteral(":/RES/Back.png"), QStringLiteral("[Esc]\nOdustani"),
                            QStringLiteral("Esc"));
    auto *idLabel = new QLabel(QStringLiteral("id"), box);
    idLabel->setObjectName(QStringLiteral("label_2"));
    m_itemStockIdLabel = new QLabel(box);
    m_itemStockIdLabel->setObjectName(QStringLiteral("itemStockId"));
    auto *sizeLabel = new QLabel(QStringLiteral("veličina"), box);
    sizeLabel->setObjectName(QStringLiteral("label_3"));
    m_sizeEdit = new QLineEdit(box);
    // This name ties the field to on_size_textEdited; with another name, typing a size would no
    // longer clear the row id. The colour field depends on its name in the same way.
    m_sizeEdit->setObjectName(QStringLiteral("size"));
    sizeLabel->setBuddy(m_sizeEdit);
    auto *colorLabel = new QLabel(QStringLiteral("boja"), box);
    colorLabel->setObjectName(QStringLiteral("label_4"));
    m_colorEdit = new QLineEdit(box);
    m_colorEdit->setObjectName(QStringLiteral("color"));
    colorLabel->setBuddy(m_colorEdit);
    m_confirm = pickerButton(box, "confirm", QStringLiteral(":/RES/Apply.png"), QStringLiteral("[Enter]\nOdaberi"),
                             QStringLiteral("Enter"));
    auto *grid = new QGridLayout(box);
    grid->addWidget(m_cancel, 0, 0, 3, 1);
    grid->addWidget(idLabel, 0, 1);
    grid->addWidget(m_itemStockIdLabel, 0, 2);
    grid->addWidget(sizeLabel, 1, 1);
    grid->addWidget(m_sizeEdit, 1, 2);
    grid->addWidget(colorLabel, 2, 1);
    grid->addWidget(m_colorEdit, 2, 2);
    grid->addWidget(m_confirm, 0, 3, 3, 1);

    auto *top = new QHBoxLayout;
    top->addWidget(m_itemName, 1);
    top->addWidget(m_search);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_table, 1);
    layout->addWidget(box);

    if (objectName().isEmpty())
        setObjectName(QStringLiteral("SizeColorForm"));
    // Looks the children up by object name, so it must run after they are all created and named.
    QMetaObject::connectSlotsByName(this);
    // A window of its own also when the sales screen passes itself as parent.
    setWindowFlags(Qt::Window | Qt::WindowStaysOnTopHint);

    // Field and property are linked both ways. The circle ends because a setter returns on an
    // equal value and showText leaves a field alone that already shows the text.
    connect(m_colorEdit, &QLineEdit::textChanged, this, &SizeColorForm::setColor);
    connect(m_sizeEdit, &QLineEdit::textChanged, this, &SizeColorForm::setSize);
    connect(this, &SizeColorForm::colorChanged, m_colorEdit,
            [this](const QString &text) { showText(m_colorEdit, text); });
    connect(this, &SizeColorForm::sizeChanged, m_sizeEdit, [this](const QString &text) { showText(m_sizeEdit, text); });
    connect(this, &SizeColorForm::itemStockIdChanged, m_itemStockIdLabel, &QLabel::setText);
}

// m_rows is a member and is destroyed before the child widgets, which the base destructor deletes,
// so the view has to drop it here.
SizeColorForm::~SizeColorForm()
{
    // The table lets go of the rows before they go.
    m_table->setModel(nullptr);
}

void SizeColorForm::setSize(QString size)
{
    if (m_size == size)
        return;
    m_size = size;
    emit sizeChanged(m_size);
}

void SizeColorForm::setColor(QString color)
{
    if (m_color == color)
        return;
    m_color = color;
    emit colorChanged(m_color);
}

void SizeColorForm::setItemStockId(QString itemStockId)
{
    if (m_itemStockId == itemStockId)
        return;
    m_itemStockId = itemStockId;
    emit itemStockIdChanged(m_itemStockId);
}

void SizeColorForm::setItemId(int itemId)
{
    // Stops for the item already listed, which on a fresh form includes 0, and for an item that
    // show refuses. The rows and the choice then stay as they were.
    if (itemId == m_itemId || !ItemRowsHeading::show(itemId, m_itemName, this, lcCatalogue))
        return;
    m_itemId = itemId;
    emit itemIdChanged(m_itemId);
    // selectRow reads id, colour and size from columns 0, 1 and 2, so the order of the selected
    // fields must not change without it. The aliases become the column headings.
    ItemRowsHeading::read(m_rows,
                          QStringLiteral("select id, color as Boja, size as Veličina, quantity as Količina from "
                                         "item_stock where item_id = "),
                          itemId, this, lcCatalogue);
    m_table->setModel(&m_rows);
    // The selection model to connect to belongs to the model just set, so this cannot come before
    // setModel. The method runs again for another item, and the unique connection keeps rowChanged
    // from being called twice for one move.
    connect(m_table->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &SizeColorForm::rowChanged,
            Qt::UniqueConnection);
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // Selecting row 0 also makes it current, so rowChanged passes it to selectRow and the choice
    // is filled without a click.
    if (m_rows.rowCount() > 0)
        m_table->selectRow(0);
}

void SizeColorForm::rowChanged(QModelIndex current, QModelIndex previous)
{
    qCDebug(lcCatalogue).noquote() << "currentRowChanged slot" << previous.row() << " -> " << current.row();
    // An invalid index has row -1, which selectRow takes as clearing the choice.
    selectRow(current.row());
}

void SizeColorForm::selectRow(int row)
{
    if (row < 0) {
        qCDebug(lcCatalogue).noquote() << objectName() << "error row " << row;
        setItemStockId(QString());
        setColor(QString());
        setSize(QString());
        return;
    }
    const QAbstractItemModel *model = m_table->model();
    // Without a model, or for a row past the end, this gives an empty string, so the setters clear
    // the choice instead of reading a cell that does not exist.
    const auto cell
        = [model, row](int column) { return model ? model->index(row, column).data().toString() : QString(); };
    // The setters fill the fields through setText, which raises textChanged but not textEdited.
    // That is why the id set here survives the filling of colour and size.
    setItemStockId(cell(0));
    setColor(cell(1));
    setSize(cell(2));
}

void SizeColorForm::on_search_clicked()
{
    // A cancelled search changes nothing, a found item is listed, and an accepted search without
    // an item just puts a prompt in the heading.
    const ItemSearch::Result found = ItemSearch::run(this, ItemSearch::PriceFixed);
    if (!found.accepted)
        return;
    if (found.itemId != 0)
        setItemId(found.itemId);
    else
        m_itemName->setText(QStringLiteral("Odaberite artikal..."));
}

void SizeColorForm::on_confirm_clicked()
{
    accept();
}

void SizeColorForm::on_cancel_clicked()
{
    reject();
}

void SizeColorForm::on_tableView_doubleClicked(const QModelIndex &index)
{
    // A double click on the current row changes no current row, so the choice is taken here before
    // the dialog closes.
    selectRow(index.row());
    accept();
}

// textEdited comes from the user's typing and not from setText. Once the text is edited it may no
// longer match the row, so the row id is dropped while size and colour stay.
void SizeColorForm::on_size_textEdited(const QString &)
{
    setItemStockId(QString());
}

void SizeColorForm::on_color_textEdited(const QString &)
{
    setItemStockId(QString());
}

// Needed beside rowChanged, which stays silent when the clicked row is already current. If row 12
// had size M and L was typed over it, the id is empty; a click on that row brings back 12 and M.
void SizeColorForm::on_tableView_clicked(const QModelIndex &index)
{
    selectRow(index.row());
}
