/*
 * Builds two discount forms in code. In the dialog, the choice in the combo box fills the percent,
 * amount and reference fields, which the cashier may then change as far as the discount allows.
 * Adding checks the fields, copies them with the apply mode into m_result and accepts with
 * selectedDiscount pointing at that copy; removing accepts with null, and going back rejects. The
 * slots named on_..._... are connected by object name, so the constructor names the widgets,
 * connects the slots and only then sets the combo's model. SelectDiscountForm only lays out
 * widgets and connects its back button.
 */
#include "adddiscountform.h"

#include "catalogue/cataloguelog.h"
#include "catalogue/discountmodel.h"
#include "gui/commandbutton.h"
#include "gui/keyfit.h"
#include "gui/lineedit.h"
#include "gui/numpadlineedit.h"

#include <QAction>
#include <QButtonGroup>
#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSize>
#include <QSortFilterProxyModel>
#include <QStyle>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// The name is passed on for the button because connectSlotsByName() pairs a child called "add"
// with on_add_clicked(); renaming one without the other breaks the click.
QToolButton *discountButton(QWidget *parent, const char *name, const QString &icon, const QString &text)
{
    return Gui::commandButton(QLatin1String(name), text, icon, QSize(48, 48), Qt::ToolButtonTextUnderIcon, parent);
}

// The label is created without a parent. It is adopted when the form layout it sits in reaches the
// dialog through the outer layouts, so it is destroyed with the dialog.
QLabel *buddyLabel(const QString &text, QWidget *buddy)
{
    auto *label = new QLabel(text);
    label->setBuddy(buddy);
    return label;
}

} // namespace

// The order at the end matters: object names, then the slot connections, then m_model and m_list,
// and only then the combo's model, because setting that model can already run the slot that reads
// them.
AddDiscountForm::AddDiscountForm(QWidget *parent)
    : QDialog(parent)
{
    KeyFit::keepWhole(this);
    setWindowTitle(QStringLiteral("Popusti"));
    resize(320, 389);

    m_apply = new QGroupBox(QStringLiteral("[F8] Način primjene popusta"), this);
    m_apply->setObjectName(QStringLiteral("apply"));
    m_applyReplace = new QRadioButton(QStringLiteral("Zamijeni postojeće popuste"), m_apply);
    m_applyReplace->setObjectName(QStringLiteral("applyReplace"));
    // One mode is checked from the start, so checkedId() gives a real id and nextApplyType() has a
    // state to move on from.
    m_applyReplace->setChecked(true);
    m_applyBase = new QRadioButton(QStringLiteral("Dodaj na osnovnu cijenu"), m_apply);
    m_applyBase->setObjectName(QStringLiteral("applyBase"));
    m_applyDiscount = new QRadioButton(QStringLiteral("Dodaj na cijenu sa popustima"), m_apply);
    m_applyDiscount->setObjectName(QStringLiteral("applyDiscount"));
    auto *applyLayout = new QVBoxLayout(m_apply);
    applyLayout->addWidget(m_applyReplace);
    applyLayout->addWidget(m_applyBase);
    applyLayout->addWidget(m_applyDiscount);

    m_discount = new QComboBox(this);
    m_discount->setObjectName(QStringLiteral("discount"));
    m_percent = new NumpadLineEdit(this);
    m_percent->setObjectName(QStringLiteral("percent"));
    // Percent and amount stay locked until a discount that allows editing is chosen.
    m_percent->setReadOnly(true);
    m_amount = new NumpadLineEdit(this);
    m_amount->setObjectName(QStringLiteral("amount"));
    m_amount->setReadOnly(true);
    m_reference = new LineEdit(this);
    m_reference->setObjectName(QStringLiteral("reference"));
    auto *form = new QFormLayout;
    form->addRow(buddyLabel(QStringLiteral("[F7] popust"), m_discount), m_discount);
    form->addRow(buddyLabel(QStringLiteral("procenat"), m_percent), m_percent);
    form->addRow(buddyLabel(QStringLiteral("iznos"), m_amount), m_amount);
    form->addRow(buddyLabel(QStringLiteral("referenca"), m_reference), m_reference);

    m_back = discountButton(this, "back", QStringLiteral(":/RES/Back.png"), QStringLiteral("[Esc]\nOdustani"));
    m_back->setShortcut(QKeySequence(QStringLiteral("Esc")));
    m_remove = discountButton(this, "remove", QStringLiteral(":/RES/broom.png"),
                              QStringLiteral("[Ctrl+R]\nPoništi\npopuste"));
    m_remove->setShortcut(QKeySequence(QStringLiteral("Ctrl+R")));
    m_add = discountButton(this, "add", QStringLiteral(":/RES/Add.png"), QStringLiteral("[Enter]\nDodaj"));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_back);
    buttons->addWidget(m_remove);
    buttons->addWidget(m_add);

    auto *upper = new QVBoxLayout;
    upper->addWidget(m_apply);
    upper->addLayout(form);
    auto *layout = new QVBoxLayout(this);
    // The upper part gets the stretch, so extra height goes there and the button row keeps its own
    // height.
    layout->addLayout(upper, 100);
    layout->addLayout(buttons);

    // Each call places the second widget right after the first, so the pairs must be kept as one
    // chain in this order.
    setTabOrder(m_discount, m_percent);
    setTabOrder(m_percent, m_amount);
    setTabOrder(m_amount, m_reference);
    setTabOrder(m_reference, m_applyReplace);
    setTabOrder(m_applyReplace, m_applyBase);
    setTabOrder(m_applyBase, m_applyDiscount);
    setTabOrder(m_applyDiscount, m_add);
    setTabOrder(m_add, m_back);
    setTabOrder(m_back, m_remove);

    // Tool buttons cannot be a dialog's default button as push buttons can, so Enter in these
    // fields has to be led to m_add by hand.
    connect(m_percent, &QLineEdit::returnPressed, m_add, &QToolButton::click);
    connect(m_amount, &QLineEdit::returnPressed, m_add, &QToolButton::click);
    connect(m_reference, &QLineEdit::returnPressed, m_add, &QToolButton::click);
    // on_add_clicked() prints this name at the start of its error message.
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("AddDiscountForm"));
    // Must run after the widgets have their names and before the combo gets its model; otherwise
    // the selection of the first discount would go unnoticed and the fields would stay empty until
    // the cashier picked another one.
    QMetaObject::connectSlotsByName(this);

    m_model = DiscountModel::instance();
    m_list = m_model->filterModel();
    m_discount->setModel(m_list);
    m_discount->setModelColumn(1);

    m_applyGroup = new QButtonGroup(this);
    // The ids are what on_add_clicked() stores under "apply": 0 replaces the existing discounts, 1
    // adds on the base price, 2 adds on the discounted price.
    m_applyGroup->addButton(m_applyReplace, 0);
    m_applyGroup->addButton(m_applyBase, 1);
    m_applyGroup->addButton(m_applyDiscount, 2);

    m_discount->installEventFilter(this);
    m_amount->installEventFilter(this);
    m_percent->installEventFilter(this);
    m_apply->installEventFilter(this);

    // An action's shortcut works only once the action belongs to a widget, hence the addAction()
    // call; F8 and F7 then work whichever field of the dialog has the focus.
    auto *applyAction = new QAction(this);
    applyAction->setShortcut(Qt::Key_F8);
    connect(applyAction, &QAction::triggered, this, &AddDiscountForm::nextApplyType);
    addAction(applyAction);
    auto *discountAction = new QAction(this);
    discountAction->setShortcut(Qt::Key_F7);
    connect(discountAction, &QAction::triggered, this, &AddDiscountForm::nextDiscount);
    addAction(discountAction);
}

// Turns a combo row into a discount of the model. The combo shows the filtered list, so its row
// must be mapped back: if the filter hides source row 0, combo row 0 becomes source row 1. A
// negative or too large index gives null.
Discount *AddDiscountForm::discountAt(int index) const
{
    if (index < 0)
        return nullptr;
    const QModelIndex source = m_list->mapToSource(m_list->index(index, 0));
    return source.isValid() ? m_model->at(source.row()) : nullptr;
}

// Loads the chosen discount into the fields. Without a discount, as when the list becomes empty,
// the fields and the previous selection stay as they are.
void AddDiscountForm::on_discount_currentIndexChanged(int index)
{
    Discount *discount = discountAt(index);
    if (!discount)
        return;
    // This points at the model's own discount for the time being; on_add_clicked() and
    // on_remove_clicked() both replace it before they accept.
    selectedDiscount = discount;
    const int edit = discount->value(QStringLiteral("edit")).toInt();
    const double percent = discount->value(QStringLiteral("percent")).toDouble();
    const double amount = discount->value(QStringLiteral("amount")).toDouble();
    const QString reference = discount->value(QStringLiteral("reference")).toString();
    // A field opens only when the discount allows editing and already has a value of that kind.
    // With edit 1, percent 10 and amount 0, the percent can be changed and the amount stays
    // locked.
    m_percent->setReadOnly(!(percent != 0 && edit != 0));
    m_amount->setReadOnly(!(amount != 0 && edit != 0));
    // The discount's reference text serves as the prompt, and its presence makes the field
    // mandatory: on_add_clicked() demands an entry just when the field is not read-only.
    m_reference->setPlaceholderText(reference);
    m_reference->setReadOnly(reference.isEmpty());
    // An amount above 0 takes precedence and the other field is emptied, so it counts as 0 when
    // added. An amount of 5 shows "5.00" beside an empty percent; with no amount, a percent of 10
    // shows "10.00".
    if (amount > 0) {
        m_percent->clear();
        m_amount->setText(QString::number(amount, 'f', 2));
        m_amount->setFocus();
    } else {
        m_amount->clear();
        m_percent->setText(QString::number(percent, 'f', 2));
        m_percent->setFocus();
    }
}

// Accepts only when a discount is chosen, a required reference is filled in and percent and amount
// are not both 0. In the other cases the dialog stays open for another try.
void AddDiscountForm::on_add_clicked()
{
    Discount *current = discountAt(m_discount->currentIndex());
    if (current) {
        if (!m_reference->isReadOnly() && m_reference->text().isEmpty()) {
            m_reference->setProperty("requiredField", true);
            // The two texts are put in by one arg() call, so a "%2" inside the discount's name is
            // not taken for a placeholder.
            qCCritical(lcCatalogue).noquote()
                << objectName()
                << tr("Za primijenu popusta `%1` obavezno je unijeti polje referenca: `%2`")
                       .arg(current->name(), m_reference->placeholderText());
            m_reference->setFocus();
            m_reference->selectAll();
        } else {
            m_reference->setProperty("requiredField", false);
            m_result.insert(QStringLiteral("id"), current->id());
            m_result.insert(QStringLiteral("name"), current->name());
            m_result.insert(QStringLiteral("edit"), current->value(QStringLiteral("edit")));
            // An empty or unreadable text converts to 0. The conversion expects a decimal point
            // whatever the system's language, which matches the text the selection slot writes.
            m_result.insert(QStringLiteral("percent"), m_percent->text().toDouble());
            m_result.insert(QStringLiteral("amount"), m_amount->text().toDouble());
            m_result.insert(QStringLiteral("apply"), m_applyGroup->checkedId());
            if (!m_reference->text().isEmpty())
                m_result.insert(QStringLiteral("reference"), m_reference->text());
            // Checks the numbers as entered, not the discount's defaults, so a percent of 10 that
            // the cashier changed to 0 is refused here.
            if (m_result.value(QStringLiteral("percent")).toDouble() == 0
                && m_result.value(QStringLiteral("amount")).toDouble() == 0) {
                qCCritical(lcCatalogue).noquote()
                    << QStringLiteral("Nije dozvoljen popust 0%, popust možete ukloniti na 'Poništi popuste'");
            } else {
                // The caller gets the dialog's copy with the edited values, so the discount in the
                // model stays unchanged; the pointer lives only as long as the dialog.
                selectedDiscount = &m_result;
                accept();
            }
        }
    }
    // A style sheet does not notice a changed dynamic property by itself. Polishing again makes
    // the requiredField mark appear after a refusal and vanish once the reference is filled in.
    m_reference->style()->unpolish(m_reference);
    m_reference->style()->polish(m_reference);
}

void AddDiscountForm::on_back_clicked()
{
    reject();
}

void AddDiscountForm::on_remove_clicked()
{
    // Null together with acceptance is the signal to remove discounts, so the earlier selection
    // has to be dropped first.
    selectedDiscount = nullptr;
    accept();
}

// Steps from replace to base to discounted price and back to replace. The else branches are
// essential: each click changes the checked button, so separate tests would run on from base
// through the other two and end at base again.
void AddDiscountForm::nextApplyType()
{
    if (m_applyBase->isChecked())
        m_applyDiscount->click();
    else if (m_applyDiscount->isChecked())
        m_applyReplace->click();
    else if (m_applyReplace->isChecked())
        m_applyBase->click();
}

// Moves to the next discount and wraps at the end: with three entries, row 2 gives 3, which
// becomes 0. Having no selection (-1) leads to row 0.
void AddDiscountForm::nextDiscount()
{
    int row = m_discount->currentIndex() + 1;
    if (row >= m_discount->count())
        row = 0;
    m_discount->setCurrentIndex(row);
}

// Opens the discount list on F4 from the watched widgets and consumes the key. The type test comes
// first because only a key event may be cast to QKeyEvent.
bool AddDiscountForm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_F4
        && (watched == m_discount || watched == m_amount || watched == m_percent || watched == m_apply)) {
        m_discount->showPopup();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Lays out a list beside a column of amount fields, using small local helpers to create and name
// the widgets. Its combo takes the whole discount model, not the filtered list the dialog uses.
SelectDiscountForm::SelectDiscountForm(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("SelectDiscountForm"));
    setWindowTitle(QStringLiteral("Form"));
    resize(692, 450);
    auto *tree = new QTreeView(this);
    tree->setObjectName(QStringLiteral("treeView"));
    // Returns the common base type, so plain and numpad fields are handled alike by the rows
    // below.
    auto edit = [this](const char *name, bool numpad) -> QLineEdit * {
        QLineEdit *line = numpad ? new NumpadLineEdit(this) : new QLineEdit(this);
        line->setObjectName(QLatin1String(name));
        return line;
    };
    auto button = [this](const char *name, const QString &text, const QString &icon) {
        auto *push = new QPushButton(QIcon(icon), text, this);
        push->setObjectName(QLatin1String(name));
        push->setIconSize(QSize(32, 32));
        return push;
    };
    // Makes a new separator per call, since one widget can stand in only one place of a layout.
    auto line = [this]() {
        auto *frame = new QFrame(this);
        frame->setFrameShape(QFrame::HLine);
        frame->setFrameShadow(QFrame::Sunken);
        return frame;
    };
    auto *combo = new QComboBox(this);
    combo->setObjectName(QStringLiteral("comboBox_2"));
    combo->setModel(DiscountModel::instance());
    QLineEdit *sum = edit("lineEdit_6", false);
    sum->setReadOnly(true);
    QLineEdit *total = edit("ukupnoLineEdit", false);
    total->setReadOnly(true);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("iznos bez popusta"), edit("lineEdit_2", false));
    form->addRow(QStringLiteral("aktivni popusti"), edit("lineEdit_7", false));
    form->addRow(line());
    form->addRow(QStringLiteral("izbor popusta"), combo);
    form->addRow(QStringLiteral("procenat"), edit("lineEdit_3", true));
    form->addRow(QStringLiteral("iznos"), edit("lineEdit_4", true));
    form->addRow(QStringLiteral("popust"), edit("lineEdit_5", false));
    auto *addRemove = new QHBoxLayout;
    addRemove->addWidget(button("add", QStringLiteral("Dodaj"), QStringLiteral(":/RES/Add.png")));
    addRemove->addWidget(button("remove", QStringLiteral("Obriši"), QStringLiteral(":/RES/Erase.png")));
    form->addRow(addRemove);
    form->addRow(line());
    form->addRow(QStringLiteral("suma svih popusta"), sum);
    form->addRow(QStringLiteral("konačan iznos\nsa popustom"), total);
    QPushButton *back = button("back", QStringLiteral("Nazad"), QStringLiteral(":/RES/Back.png"));
    // Closing only hides the form unless its creator has asked for deletion on close.
    connect(back, &QPushButton::clicked, this, &QWidget::close);
    auto *right = new QVBoxLayout;
    right->addLayout(form);
    right->addStretch();
    right->addWidget(back);
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(tree);
    layout->addLayout(right);
}
