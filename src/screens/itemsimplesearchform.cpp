/*
 * Finds an item by code, barcode, a configurable column or a parking-style "T" ticket and prepares
 * it as a receipt line. The searches meet in searchByField, which loads the result into m_item,
 * shows it through itemChanged and then either adds the line at once or moves the focus to the add
 * button, depending on the radio buttons. Edits in the quantity and price fields flow back into
 * m_item through their textChanged slots. on_itemAdd_clicked hands the finished line out and puts
 * a cleared one in its place, so m_item is there to be edited at any time between calls.
 */
#include "itemsimplesearchform.h"

#include "catalogue/adddiscountform.h"
#include "catalogue/collectiongraphmodel.h"
#include "catalogue/collectionitemmodel.h"
#include "catalogue/item.h"
#include "catalogue/itembarcodemodel.h"
#include "catalogue/itemmodel.h"
#include "core/clock.h"
#include "database/baza.h"
#include "database/sqlquery.h"
#include "fiscal/fiscalprinter.h"
#include "gui/lineedit.h"
#include "gui/numpadlineedit.h"
#include "sale/poscore.h"
#include "sale/receiptitem.h"
#include "screens/screenslog.h"

#include <QCoreApplication>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMetaMethod>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalMapper>
#include <QSpacerItem>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlRecord>
#include <QVBoxLayout>

#include <cmath>

namespace {

// The left padding of 20px keeps the text clear of the icon painted at the left edge.
QString fieldStyle(const QString &icon)
{
    return QStringLiteral("background-image: url(%1); background-repeat: no-repeat; background-position: left; "
                          "font: 12px \"SegoeUI\"; padding: 2px 2px 2px 20px;")
        .arg(icon);
}

QLineEdit *readOnlyField(const char *name, Qt::Alignment alignment, QWidget *parent)
{
    auto *field = new QLineEdit(parent);
    // The object name is more than a label: connectSlotsByName matches
    // on_popustLineEdit_textChanged to its field by it.
    field->setObjectName(QLatin1String(name));
    field->setReadOnly(true);
    field->setAlignment(alignment);
    return field;
}

QLabel *label(const char *name, const QString &text, QWidget *parent)
{
    auto *widget = new QLabel(text, parent);
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// A number typed by the cashier; 0 when the text is not one.
double number(const QString &text)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok ? value : 0;
}

// The number after a tariff token's operator character.
double tokenNumber(const QString &token)
{
    return number(token.mid(1));
}

// The token of step j; past the end of the list its last token.
QString token(const QStringList &list, int step)
{
    // For the list "=1", "+2" step 0 gives "=1" and step 5 still gives "+2". tariff() returns at
    // least one token, so the index does not fall below 0.
    return list.value(qMin(step, list.size() - 1));
}

// One tariff step on a quantity or a price, applied times times (a "=" step sets, any other adds).
double applyStep(double start, const QString &step, double times)
{
    // A "=" step ignores both start and times, so repeating it changes nothing. An adding step
    // scales instead: "+0.5" applied 4 times to 3 gives 5.
    if (step.startsWith(QLatin1Char('=')))
        return tokenNumber(step);
    return start + tokenNumber(step) * times;
}

} // namespace

ItemSimpleSearchForm::ItemSimpleSearchForm(QWidget *parent)
    : QWidget(parent)
    , m_item(new ReceiptItem())
{
    buildForm();
    m_item->clear();
    // Wires the on_... slots to the child widgets by object name, so buildForm has to run first
    // and a renamed widget loses its slot without a build error.
    QMetaObject::connectSlotsByName(this);
    connect(m_discountButton, &QPushButton::clicked, this, &ItemSimpleSearchForm::selectDiscount);
    // After on_itemAdd_clicked, which connectSlotsByName connected first.
    connect(m_add, &QPushButton::clicked, this, &ItemSimpleSearchForm::reset);
    // Once the quantity is finished the focus returns to the code field, ready for the next item.
    connect(m_quantity, &QLineEdit::editingFinished, this, &ItemSimpleSearchForm::resetFocus);
    // The form sees the code field's key presses first, which lets eventFilter treat an asterisk
    // as "the number typed so far is a quantity".
    m_code->installEventFilter(this);
    m_code->addIgnoreKey(Qt::Key_Asterisk);
    m_code->addIgnoreKey(Qt::Key_Slash);
}

ItemSimpleSearchForm::~ItemSimpleSearchForm()
{
    // Only the line still being edited is deleted here; lines already given out by
    // on_itemAdd_clicked are no longer held by the form.
    delete m_item;
}

// Creates the widgets and layouts in code. The object names of barcode, code, kolicinaLineEdit,
// cijenaLineEdit, popustLineEdit and itemAdd must stay equal to the middle part of the matching
// on_... slots.
void ItemSimpleSearchForm::buildForm()
{
    setObjectName(QStringLiteral("ItemSimpleSearchForm"));
    setWindowTitle(QStringLiteral("Form"));
    resize(438, 566);
    setFocusPolicy(Qt::StrongFocus);
    auto *outer = new QVBoxLayout(this);
    outer->setObjectName(QStringLiteral("verticalLayout_2"));

    auto *itemBox = new QGroupBox(QStringLiteral("Artikal"), this);
    itemBox->setObjectName(QStringLiteral("Artikal"));
    m_formLayout = new QFormLayout(itemBox);
    m_formLayout->setObjectName(QStringLiteral("formLayout"));
    m_barcode = new LineEdit(itemBox);
    m_barcode->setObjectName(QStringLiteral("barcode"));
    m_barcode->setAlignment(Qt::AlignCenter);
    m_barcode->setStyleSheet(fieldStyle(QStringLiteral(":/RES/Reader.png")));
    m_code = new LineEdit(itemBox);
    m_code->setObjectName(QStringLiteral("code"));
    m_code->setAlignment(Qt::AlignCenter);
    m_code->setStyleSheet(fieldStyle(QStringLiteral(":/RES/Hashtag.png")));
    m_name = readOnlyField("artikalLineEdit", Qt::AlignCenter, itemBox);
    m_measure = readOnlyField("mjeraLineEdit", Qt::AlignCenter, itemBox);
    m_stock = readOnlyField("stanjeLineEdit", Qt::AlignRight | Qt::AlignVCenter, itemBox);
    m_quantity = new NumpadLineEdit(itemBox);
    m_quantity->setObjectName(QStringLiteral("kolicinaLineEdit"));
    m_quantity->setAlignment(Qt::AlignCenter);
    m_price = new NumpadLineEdit(itemBox);
    m_price->setObjectName(QStringLiteral("cijenaLineEdit"));
    m_price->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Blocks typing only: itemChanged still writes the price with setText, and that fires
    // textChanged too. setPriceEditable switches this flag.
    m_price->setReadOnly(true);
    m_discount = readOnlyField("popustLineEdit", Qt::AlignRight | Qt::AlignVCenter, itemBox);
    m_formLayout->addRow(label("label_2", QStringLiteral("barkod"), itemBox), m_barcode);
    m_formLayout->addRow(label("label_4", QStringLiteral("šifra"), itemBox), m_code);
    m_formLayout->addRow(label("artikalLabel", QStringLiteral("artikal"), itemBox), m_name);
    m_formLayout->addRow(label("mjeraLabel", QStringLiteral("mjera"), itemBox), m_measure);
    m_formLayout->addRow(label("cijenaLabel_2", QStringLiteral("stanje"), itemBox), m_stock);
    m_formLayout->addRow(label("label_3", QStringLiteral("količina"), itemBox), m_quantity);
    m_formLayout->addRow(label("cijenaLabel", QStringLiteral("cijena"), itemBox), m_price);
    m_formLayout->addRow(label("label", QStringLiteral("popust"), itemBox), m_discount);
    outer->addWidget(itemBox);

    auto *totals = new QGroupBox(QStringLiteral("Ukupno"), this);
    totals->setObjectName(QStringLiteral("formGroupBox"));
    auto *grid = new QGridLayout(totals);
    grid->setObjectName(QStringLiteral("gridLayout_2"));
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    m_taxBase = readOnlyField("osnovicaLineEdit", right, totals);
    m_tax = readOnlyField("porezLineEdit", right, totals);
    m_total = readOnlyField("ukupnoLineEdit", right, totals);
    grid->addWidget(label("osnovicaLabel", QStringLiteral("osnovica"), totals), 0, 0);
    grid->addWidget(m_taxBase, 0, 1);
    grid->addWidget(label("porezLabel", QStringLiteral("porez"), totals), 1, 0);
    grid->addWidget(m_tax, 1, 1);
    // The total spans both rows, beside the tax base and the tax.
    grid->addWidget(m_total, 0, 2, 2, 1);
    grid->setColumnStretch(1, 3);
    grid->setColumnStretch(2, 4);
    outer->addWidget(totals);

    auto *buttons = new QHBoxLayout();
    buttons->setObjectName(QStringLiteral("fields"));
    auto *frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("frame"));
    auto *radios = new QVBoxLayout(frame);
    radios->setObjectName(QStringLiteral("verticalLayout_3"));
    m_keep = new QRadioButton(QStringLiteral("Zadrži i izmijeni"), frame);
    m_keep->setObjectName(QStringLiteral("radioButton_2"));
    m_addDefault = new QRadioButton(QStringLiteral("Dodaj jedinicu mjere"), frame);
    m_addDefault->setObjectName(QStringLiteral("itemAddDefault"));
    // The two radio buttons share a parent and so exclude each other. With this one checked a
    // search adds the line immediately; with the other the line stays for editing until the add
    // button is pressed.
    m_addDefault->setChecked(true);
    radios->addWidget(m_keep);
    radios->addWidget(m_addDefault);
    m_discountButton = new QPushButton(QIcon(QStringLiteral(":/RES/Discount.png")), QStringLiteral("Popust"), this);
    m_discountButton->setObjectName(QStringLiteral("pushButton"));
    m_discountButton->setIconSize(QSize(32, 32));
    m_add = new QPushButton(QIcon(QStringLiteral(":/RES/Item.png")), QStringLiteral("Dodaj\nartikal"), this);
    m_add->setObjectName(QStringLiteral("itemAdd"));
    m_add->setIconSize(QSize(32, 32));
    // Lets Return press the button when it has the focus, which is where searchByField puts the
    // focus in the keep mode.
    m_add->setAutoDefault(true);
    m_add->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    buttons->addWidget(frame);
    buttons->addWidget(m_discountButton);
    buttons->addWidget(m_add, 1);
    outer->addLayout(buttons);

    outer->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    auto *logoRow = new QGridLayout();
    logoRow->setObjectName(QStringLiteral("gridLayout"));
    auto *logo = new QFrame(this);
    logo->setObjectName(QStringLiteral("frame_2"));
    logo->setFixedSize(320, 64);
    logo->setFrameShape(QFrame::StyledPanel);
    logo->setFrameShadow(QFrame::Raised);
    logo->setStyleSheet(QStringLiteral("border-image: url(:/RES/frelona-logo.png) 0 0 0 0 stretch stretch; "
                                       "border: none;"));
    logoRow->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, 0);
    logoRow->addWidget(logo, 0, 1);
    logoRow->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, 2);
    outer->addLayout(logoRow);
    outer->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));

    // Code comes first, then barcode, quantity and price, so tabbing follows the order of entry;
    // the read-only result fields come last. Each setTabOrder call links one neighbouring pair,
    // which is why the loop starts at 1.
    QWidget *order[]
        = { m_code,    m_barcode, m_quantity, m_price,   m_add, m_discountButton, m_keep, m_addDefault, m_name,
            m_measure, m_stock,   m_discount, m_taxBase, m_tax, m_total };
    for (size_t i = 1; i < sizeof(order) / sizeof(order[0]); ++i)
        setTabOrder(order[i - 1], order[i]);
}

// Takes a comma-separated list of column:label entries and adds one search row for each; an entry
// without a colon uses the column name as its label. For example "code:Oznaka,name" gives a row
// labelled "Oznaka" and one labelled "name". Rows from an earlier call stay in the form.
void ItemSimpleSearchForm::setSearchFields(QString searchFields)
{
    if (searchFields == m_searchFields)
        return;
    // The old rows keep their own mapper; the panel owns both.
    m_mapper = new QSignalMapper(this);
    m_searchFields = searchFields;
    const QStringList entries = searchFields.split(QLatin1Char(','));
    // Each row is inserted at the top, so going through the entries backwards leaves the first
    // entry uppermost.
    for (int index = entries.size() - 1; index >= 0; --index) {
        const QStringList parts = entries.at(index).split(QLatin1Char(':'));
        const QString column = parts.first();
        const QString text = parts.size() > 1 ? parts.at(1) : column;
        qCDebug(lcScreens) << objectName() << " dodajem polje za pretragu" << parts;
        auto *edit = new QLineEdit(this);
        edit->setAlignment(Qt::AlignCenter);
        // The first field takes the focus on reset. A click on the add button emits reset after
        // on_itemAdd_clicked has focused the code field, so this focus wins. An add made directly
        // by searchByField emits no reset and the code field keeps the focus.
        if (index == 0) {
            connect(this, &ItemSimpleSearchForm::reset, edit, [edit] {
                edit->selectAll();
                edit->setFocus();
            });
        }
        // The column name serves both ways: Return in the field sends it to searchField, and
        // searchField uses it to find the field again.
        m_mapper->setMapping(edit, column);
        connect(edit, &QLineEdit::returnPressed, m_mapper, qOverload<>(&QSignalMapper::map));
        m_formLayout->insertRow(0, new QLabel(text, this), edit);
    }
    emit searchFieldsChanged(m_searchFields);
    connect(m_mapper, &QSignalMapper::mappedString, this, &ItemSimpleSearchForm::searchField);
}

void ItemSimpleSearchForm::searchField(QString name)
{
    // When a mapper's signal brought the call, that mapper is used, so a row from an earlier
    // setSearchFields resolves to its own field even if a newer row has the same column. A direct
    // call has no such sender and falls back to the newest mapper.
    auto *mapper = qobject_cast<QSignalMapper *>(sender());
    if (!mapper)
        mapper = m_mapper;
    auto *edit = mapper ? qobject_cast<QLineEdit *>(mapper->mapping(name)) : nullptr;
    if (!edit)
        return;
    edit->selectAll();
    searchByField(name, edit->text(), true);
}

void ItemSimpleSearchForm::searchByField(QString field, QString value)
{
    searchByField(field, value, true);
}

// With lastCall false the item is only loaded into m_item: nothing is displayed, added or focused.
// A disabled form refuses every search.
void ItemSimpleSearchForm::searchByField(QString field, QString value, bool lastCall)
{
    if (!isEnabled()) {
        qCWarning(lcScreens) << objectName() << "Pretraga nije dozvoljena";
        return;
    }
    // A capital T at the start selects the ticket path whatever the field is. A ticket with a
    // wrong check character ends the search here, leaving m_item and the display as they were.
    if (value.startsWith(QLatin1Char('T'))) {
        if (!readTicket(value))
            return;
    } else {
        lookup(field, value);
    }
    if (!lastCall)
        return;
    // The fields must show the new line before it is added, because on_itemAdd_clicked reads price
    // and quantity back from their text.
    itemChanged();
    if (m_addDefault->isChecked())
        on_itemAdd_clicked();
    else
        m_add->setFocus();
}

// Returns false only when the statement fails, and then m_item keeps its former content. An
// unknown column or a value without a match counts as a completed search: it returns true with the
// line cleared.
bool ItemSimpleSearchForm::lookup(const QString &field, const QString &value)
{
    qCDebug(lcScreens).noquote() << objectName() << "Pretrazujem artikal po polju " + field + " = " + value;
    const QSqlDatabase db = Baza::instance()->threadConnection();
    // Only a real column of item reaches the statement, quoted; the value is always bound.
    if (field.isEmpty() || !db.record(QStringLiteral("item")).contains(field)) {
        m_item->clear();
        qCWarning(lcScreens).noquote() << objectName() << "nije pronadjen artikal " + field + " = " + value;
        return true;
    }
    SqlQuery query(db);
    // A column name cannot be a bound parameter, so it has to become part of the text; that is why
    // it is checked against the table's columns above and escaped here.
    query.prepare(QStringLiteral("select item.* from item where %1 = :rid")
                      .arg(db.driver()->escapeIdentifier(field, QSqlDriver::FieldName)));
    query.bindValue(QStringLiteral(":rid"), value);
    if (!query.exec()) {
        qCCritical(lcScreens).noquote() << objectName() << query.lastError().text();
        return false;
    }
    m_item->clear();
    // Only the first matching row is used, also when the column is not unique.
    if (query.next()) {
        m_item->loadItem(query.value(QStringLiteral("id")).toInt());
    } else {
        qCWarning(lcScreens).noquote() << objectName() << "nije pronadjen artikal " + field + " = " + value;
    }
    return true;
}

// XORs the low four bits of the characters and maps the result, 0 to 15, to a letter from A to P.
// For "12" that is 1 xor 2 = 3, hence "D". Characters above 255 count as 0.
QChar ItemSimpleSearchForm::ticketCheck(const QString &text)
{
    int check = 0;
    for (const QChar c : text)
        check ^= c.unicode() > 255 ? 0 : (c.unicode() & 0x0F);
    return QChar('A' + check);
}

// After the T a ticket holds the item id, ten digits of entry time as yyMMddhhmm, and one check
// character over all that precedes it. The item's tariff then turns the time since entry into a
// quantity and a price on m_item. Returns false only for a wrong check character.
bool ItemSimpleSearchForm::readTicket(const QString &value)
{
    qCDebug(lcScreens) << objectName() << "Pretraga po ulaznici" << value;
    const QString body = value.mid(1);
    const QChar expected = body.size() <= 1 ? QChar('A') : ticketCheck(body.left(body.size() - 1));
    // An empty body gives 0 here, which differs from the expected "A", so a lone "T" is rejected.
    const ushort last = body.isEmpty() ? 0 : body.back().unicode();
    if ((last > 255 ? 0 : last) != expected.unicode()) {
        qCCritical(lcScreens) << objectName() << "Barkod je neispravan" << value;
        return false;
    }
    const QString entryText = body.left(body.size() - 1).right(10);
    // 11 is the ten time digits plus the check character. A body of 12 characters therefore leaves
    // a one-character item id.
    const QString itemId = body.size() < 11 ? body : body.left(body.size() - 11);
    lookup(QStringLiteral("id"), itemId);

    const QDateTime entry = QDateTime::fromString(QStringLiteral("20") + entryText, QStringLiteral("yyyyMMddhhmm"));
    qCDebug(lcScreens) << objectName() << "Prepoznato vrijeme ulaza " << entry;
    // An unreadable entry time counts as no time elapsed, so no tariff step is applied.
    const qint64 elapsed = entry.isValid() ? entry.secsTo(Clock::now()) : 0;

    // Without properties of its own an item is charged by one step: quantity 1 at its own price.
    // The intervals are in seconds, the unit of secsTo. The price fallback reads m_item, so the
    // lookup has to come before it.
    const QStringList intervals = tariff(QStringLiteral("multi-interval"), itemId, QStringLiteral("3600"));
    const QStringList quantities = tariff(QStringLiteral("multi-quantity"), itemId, QStringLiteral("=1"));
    const QStringList prices
        = tariff(QStringLiteral("multi-price"), itemId, QStringLiteral("=") + QString::number(m_item->price(), 'f', 2));

    // The steps start from what the two fields show. A first token with "=", as in the fallbacks,
    // replaces that start value, while an adding first token builds on it.
    double quantity = number(m_quantity->text());
    double price = number(m_price->text());
    // The index at which the longest list reaches its last token; from there on every further step
    // would use the same three tokens.
    const int lastStep = qMax(intervals.size(), qMax(quantities.size(), prices.size())) - 1;
    qint64 remaining = elapsed;
    // Each started interval is charged. With interval 3600, quantities "=1:+1" and 9000 seconds
    // elapsed, step 0 sets the quantity to 1 and leaves 5400. Step 1 is the last one, covers the
    // rest as 2 intervals and gives 1 + 2 = 3. The remainder is then -1800 and the loop ends.
    for (int step = 0; remaining > 0; ++step) {
        const int interval = token(intervals, step).toInt(nullptr, 10);
        // Past every list's end each step repeats the last tokens: the remaining steps at once, so an old
        // ticket with a short interval does not spin.
        double times = 1;
        // Integer division rounded up: 5400 seconds at 3600 give (5400 + 3599) / 3600 = 2.
        if (step >= lastStep && interval >= 1)
            times = double((remaining + interval - 1) / interval);
        quantity = applyStep(quantity, token(quantities, step), times);
        price = applyStep(price, token(prices, step), times);
        // An interval that is zero, negative or not a number would not use up the remaining time,
        // so its step is applied once and the loop ends.
        if (interval < 1)
            break;
        remaining -= qint64(times) * interval;
    }
    m_item->setPrice(price);
    m_item->setQuantity(quantity);
    return true;
}

// Reads one item property as a colon-separated list with one token per tariff step. The fallback
// stands when the query fails or finds no row. An empty value still splits into one empty token,
// so the result has at least one entry. The name becomes part of the statement text and is a
// constant at each call; the item id comes from the ticket and is bound.
QStringList ItemSimpleSearchForm::tariff(const QString &name, const QString &itemId, const QString &fallback)
{
    QStringList list { fallback };
    SqlQuery query(Baza::instance()->threadConnection());
    query.prepare(QStringLiteral("select value from item_property where name = '%1' and item_id =  :iid").arg(name));
    query.bindValue(QStringLiteral(":iid"), itemId);
    if (!query.exec())
        qCWarning(lcScreens).noquote() << objectName() << query.lastError().text();
    else if (query.next())
        list = query.value(0).toString().split(QLatin1Char(':'));
    qCDebug(lcScreens).noquote() << "item_property " + name + " = " << list;
    return list;
}

void ItemSimpleSearchForm::barcodeInput(QString barcode)
{
    PosCore *pos = PosCore::instance();
    // 0 stands for "not found" and also covers the case where there is no core or no barcode model
    // yet.
    const int itemId = pos && pos->itemBarcodeModel() ? pos->itemBarcodeModel()->findItemId(barcode) : 0;
    if (itemId != 0)
        searchByField(QStringLiteral("id"), QString::number(itemId), true);
    else
        qCWarning(lcScreens).noquote() << objectName() << "nije pronadjen barcode " + barcode;
    // Written after the search, because adding the line clears this field. The selection lets the
    // next input in the field replace the old barcode.
    m_barcode->setText(barcode);
    m_barcode->selectAll();
}

// Shows m_item in the form, or empties the fields when no item is loaded. Call it after each
// change to m_item that should be visible.
void ItemSimpleSearchForm::itemChanged()
{
    if (m_item->itemId != 0) {
        m_name->setText(m_item->name());
        // While the cashier types in the price field its text is left alone; otherwise typing "2"
        // would turn into "2.00" at once. Elsewhere the setText fires
        // on_cijenaLineEdit_textChanged, which calls back into this method. That ends by itself,
        // since writing an unchanged text emits no signal.
        if (!m_price->hasFocus())
            m_price->setText(QString::number(m_item->price(), 'f', 2));
        m_measure->setText(m_item->measure);
        m_discount->setText(QString::number(m_item->discount(), 'f', 2));
        m_taxBase->setText(QString::number(m_item->taxBase(), 'f', 2));
        m_tax->setText(QString::number(m_item->taxValue(), 'f', 2));
        m_total->setText(QString::number(m_item->total(), 'f', 2));
        m_stock->setText(QString::number(m_item->stock, 'f', 3));
    } else {
        // The quantity field is left out on purpose of this list's use: a quantity may be entered
        // before the item is known, and it must survive until the line is added.
        for (QLineEdit *field : std::initializer_list<QLineEdit *> { m_name, m_price, m_measure, m_discount, m_taxBase,
                                                                     m_tax, m_total, m_stock })
            field->clear();
    }
    // Repaint before the slot returns; the slots below read the current line afresh after this.
    QCoreApplication::processEvents();
}

void ItemSimpleSearchForm::on_barcode_returnPressed()
{
    barcodeInput(m_barcode->text());
}

void ItemSimpleSearchForm::on_code_returnPressed()
{
    searchByField(QStringLiteral("code"), m_code->text(), true);
    m_barcode->clear();
    m_code->selectAll();
}

void ItemSimpleSearchForm::on_kolicinaLineEdit_textChanged(const QString &text)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    // A cleared or half-typed field is not a number and leaves the line's quantity unchanged. This
    // is also what happens when on_itemAdd_clicked empties the field.
    if (!ok)
        return;
    m_item->setQuantity(value < 0 ? 0 : value);
    itemChanged();
}

// Runs for typing and also when itemChanged writes the price, in which case the line receives the
// two-decimal value that is displayed.
void ItemSimpleSearchForm::on_cijenaLineEdit_textChanged(const QString &text)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok)
        return;
    m_item->setPrice(value);
    itemChanged();
}

void ItemSimpleSearchForm::on_popustLineEdit_textChanged(const QString &text)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok)
        return;
    // The percentage is stored as a negative number and limited to 99: 15 becomes -15 and 120
    // becomes -99. Input below 0 counts as no discount.
    if (value > 99)
        m_item->discountPercent = -99;
    else if (value < 0)
        m_item->discountPercent = -0.0;
    else
        m_item->discountPercent = -value;
}

// Takes the price and quantity texts over into the line; an empty field keeps the value the line
// already has. A text that is not a number stops here with m_item still in place, so the cashier
// can correct it.
void ItemSimpleSearchForm::on_itemAdd_clicked()
{
    bool ok = false;
    if (!m_price->text().isEmpty()) {
        const double price = m_price->text().toDouble(&ok);
        if (!ok) {
            qCWarning(lcScreens).noquote() << objectName() << "Unesite ispravnu cijenu";
            return;
        }
        m_item->setPrice(price);
    }
    if (!m_quantity->text().isEmpty()) {
        const double quantity = m_quantity->text().toDouble(&ok);
        if (!ok) {
            qCWarning(lcScreens).noquote() << objectName() << "Unesite ispravnu količinu";
            return;
        }
        m_item->setQuantity(quantity);
    }
    // The line is detached and replaced before any signal goes out, so a slot that calls back into
    // the form works on the new line. Whoever receives the ReceiptItem pointer takes it over, as
    // the form keeps no reference to it.
    ReceiptItem *line = m_item;
    m_item = new ReceiptItem();
    m_item->clear();
    Item *catalogued
        = line->itemId != 0 ? static_cast<Item *>(ItemModel::instance()->idMap.value(int(line->itemId))) : nullptr;
    // Goes out before the line itself, and only for an item that ItemModel knows.
    if (catalogued)
        emit itemSelected(catalogued);
    // Nobody takes the line when only catalogue items are wired.
    static const QMetaMethod lineSignal
        = QMetaMethod::fromSignal(qOverload<ReceiptItem *>(&ItemSimpleSearchForm::itemSelected));
    if (isSignalConnected(lineSignal))
        emit itemSelected(line);
    else
        delete line;
    m_barcode->clear();
    m_code->clear();
    itemChanged();
    // Emptied so that the next item does not inherit this quantity.
    m_quantity->clear();
    m_code->setFocus();
}

void ItemSimpleSearchForm::selectDiscount()
{
    if (m_item->itemId == 0) {
        qCWarning(lcScreens).noquote() << objectName() << "Potrebno je prvo odabrati artikal";
        return;
    }
    auto *form = new AddDiscountForm();
    form->setModal(true);
    // A cancelled dialog leaves the line's discount as it was. selectedDiscount is read here while
    // the form still exists; the form has no parent, so it has to be released explicitly below.
    if (form->exec() == QDialog::Accepted)
        m_item->applyDiscount(form->selectedDiscount);
    form->deleteLater();
    itemChanged();
}

void ItemSimpleSearchForm::setPriceEditable(bool priceEditable)
{
    if (m_priceEditable == priceEditable)
        return;
    // The flag is the inverse of the field's read-only state, and both change together.
    m_price->setReadOnly(!priceEditable);
    m_priceEditable = priceEditable;
    emit priceEditableChanged(m_priceEditable);
}

void ItemSimpleSearchForm::resetFocus()
{
    m_code->setFocus();
}

// Typing "3*" in the code field moves 3 to the quantity and empties the code field for the item's
// code. An asterisk after nothing, zero or a non-number opens the quantity's number pad instead.
// The key is not consumed here and still goes on to the code field, where it is one of the keys
// registered with addIgnoreKey.
bool ItemSimpleSearchForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_code && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Asterisk) {
        const double quantity = number(m_code->text());
        if (quantity != 0) {
            m_quantity->setDouble(quantity);
            m_code->clear();
        } else {
            m_quantity->showNumpad();
        }
    }
    return QWidget::eventFilter(watched, event);
}
