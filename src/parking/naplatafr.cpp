/*
 * Builds the payment panel in code: a text log on top, a list, the ticket's rows, the payment
 * rows, and a spacer at the bottom. Widgets that carry a caption are kept in members, because
 * retranslate() sets their texts both at the end of construction and on a language change. Most
 * entry fields are known by object name alone.
 */
#include "naplatafr.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QPlainTextEdit>
#include <QSpacerItem>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Makes a widget owned by the parent and names it; the name is what findChild() and
// connectSlotsByName() go by.
template<typename T> T *named(QWidget *parent, const char *name)
{
    auto *widget = new T(parent);
    widget->setObjectName(QLatin1String(name));
    return widget;
}

QFrame *line(QWidget *parent, const char *name)
{
    auto *frame = named<QFrame>(parent, name);
    frame->setFrameShape(QFrame::HLine);
    frame->setFrameShadow(QFrame::Sunken);
    return frame;
}

// The size is a minimum, so a longer caption or a wider layout can still stretch the button.
QToolButton *wideButton(QWidget *parent, const char *name)
{
    auto *button = named<QToolButton>(parent, name);
    button->setMinimumSize(120, 40);
    return button;
}

} // namespace

NaplataFr::NaplataFr(QWidget *parent)
    : QWidget(parent)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("NaplataFr"));
    resize(285, 914);
    // Passing the panel as parent installs this as its layout; the nested layouts below get their
    // owner from addLayout().
    auto *layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    m_log = named<QPlainTextEdit>(this, "TekstLoger");
    layout->addWidget(m_log);

    auto *top = new QHBoxLayout();
    top->setObjectName(QStringLiteral("horizontalLayout"));
    m_label = named<QLabel>(this, "label");
    QFont bold = m_label->font();
    bold.setBold(true);
    m_label->setFont(bold);
    top->addWidget(m_label);
    m_list = named<QComboBox>(this, "Lista");
    top->addWidget(m_list);
    layout->addLayout(top);
    layout->addWidget(line(this, "line"));

    auto *form = new QFormLayout();
    form->setObjectName(QStringLiteral("formLayout"));
    form->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_ticket = wideButton(this, "toolButton");
    // The button stands in the label column, so pressing it and reading the field beside it share
    // a row. The field itself is not kept in a member.
    form->addRow(m_ticket, named<QLineEdit>(this, "lineEdit"));
    m_entry = named<QCheckBox>(this, "checkBox_2");
    // Held in a local variable because the connection at the end of the constructor needs it.
    auto *entryTime = named<QLineEdit>(this, "lineEdit_2");
    form->addRow(m_entry, entryTime);
    m_exit = named<QCheckBox>(this, "checkBox_3");
    form->addRow(m_exit, named<QLineEdit>(this, "lineEdit_3"));
    m_receipt = named<QCheckBox>(this, "checkBox_6");
    form->addRow(m_receipt, named<QLineEdit>(this, "lineEdit_4"));
    m_validTo = named<QLabel>(this, "label_6");
    form->addRow(m_validTo, named<QLineEdit>(this, "lineEdit_5"));
    m_now = named<QLabel>(this, "label_7");
    form->addRow(m_now, named<QLineEdit>(this, "lineEdit_6"));
    m_duration = named<QLabel>(this, "label_8");
    form->addRow(m_duration, named<QLineEdit>(this, "lineEdit_7"));
    layout->addLayout(form);
    layout->addWidget(line(this, "line_2"));

    auto *payment = new QFormLayout();
    payment->setObjectName(QStringLiteral("formLayout_2"));
    // Keeps each label and its field on one line, even when the panel is narrow.
    payment->setRowWrapPolicy(QFormLayout::DontWrapRows);
    m_tariff = named<QLabel>(this, "label_9");
    payment->addRow(m_tariff, named<QComboBox>(this, "Lista_2"));
    m_amount = named<QLabel>(this, "label_10");
    payment->addRow(m_amount, named<QLineEdit>(this, "lineEdit_8"));
    m_penalty = named<QCheckBox>(this, "checkBox");
    payment->addRow(m_penalty, named<QSpinBox>(this, "spinBox"));
    m_receiptButton = wideButton(this, "BRacun");
    m_receiptButton->setCheckable(false);
    payment->addRow(m_receiptButton, named<QLineEdit>(this, "lineEdit_9"));
    m_barrier = wideButton(this, "toolButton_2");
    m_card = wideButton(this, "toolButton_3");
    // Two buttons share this row, one in the label column and one in the field column.
    payment->addRow(m_barrier, m_card);
    layout->addLayout(payment);
    layout->addWidget(line(this, "line_3"));
    layout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));

    // Has to come after every captioned widget exists, since retranslate() uses their pointers
    // without checking them.
    retranslate();
    // Return selects the whole entry time, so the next typing replaces it.
    connect(entryTime, &QLineEdit::returnPressed, entryTime, &QLineEdit::selectAll);
    QMetaObject::connectSlotsByName(this);
}

NaplataFr::~NaplataFr() = default;

// The key names in brackets are caption text; no shortcut is set here.
void NaplataFr::retranslate()
{
    setWindowTitle(QStringLiteral("Form"));
    m_label->setText(QStringLiteral("TextLabel"));
    m_ticket->setText(QStringLiteral("Ulaznica (F5)"));
    m_entry->setText(QStringLiteral("Ulaz"));
    m_exit->setText(QStringLiteral("Izlaz"));
    m_receipt->setText(QStringLiteral("Racun"));
    m_validTo->setText(QStringLiteral("Vazi do"));
    m_now->setText(QStringLiteral("Sada je"));
    m_duration->setText(QStringLiteral("Trajanje parkinga"));
    m_tariff->setText(QStringLiteral("Tarifa"));
    m_amount->setText(QStringLiteral("Iznos"));
    m_penalty->setText(QStringLiteral("Kazna"));
    m_receiptButton->setText(QStringLiteral("Racun (F3)"));
    m_barrier->setText(QStringLiteral("Rampa (F4)"));
    m_card->setText(QStringLiteral("Kartica (F6)"));
}

// The base class handles the event first, then the captions are written again if the language
// changed.
void NaplataFr::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}
