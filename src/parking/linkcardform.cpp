/*
 * Builds the form's widgets and layouts in code, entirely within the constructor. Two local
 * helpers create the labels and line edits, which go into one form layout: the card's rows first,
 * then the ticket's, with a row of two buttons underneath. No widget is kept in a member, so code
 * that needs one has to find it by its object name.
 */
#include "linkcardform.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace {

// The label's font is copied, made bold and set again, because font() gives no way to change it in
// place.
QLabel *cardLabel(QWidget *parent, const char *name, const QString &text, bool heading = false)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    if (heading) {
        QFont bold = label->font();
        bold.setBold(true);
        label->setFont(bold);
    }
    return label;
}

// The parent owns the field, so callers need not delete it.
QLineEdit *cardField(QWidget *parent, const char *name, bool readOnly)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setReadOnly(readOnly);
    return edit;
}

} // namespace

LinkCardForm::LinkCardForm(QWidget *parent)
    : QWidget(parent)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("LinkCardForm"));
    setWindowTitle(QStringLiteral("Form"));
    resize(366, 408);
    auto *outer = new QHBoxLayout(this);
    outer->setObjectName(QStringLiteral("horizontalLayout"));
    // Created without a parent, since addLayout() hands it to the outer layout.
    auto *column = new QVBoxLayout();
    column->setObjectName(QStringLiteral("verticalLayout"));
    outer->addLayout(column);
    auto *form = new QFormLayout();
    form->setObjectName(QStringLiteral("formLayout_2"));
    column->addLayout(form);

    // Headings sit in the field column with no label beside them; row 0 stays unused.
    form->setWidget(1, QFormLayout::FieldRole, cardLabel(this, "label_3", QStringLiteral("Kartica"), true));
    form->setWidget(2, QFormLayout::LabelRole, cardLabel(this, "label_2", QStringLiteral("RFID")));
    // The RFID and the status in row 10 are the two fields open to typing; the others are
    // read-only.
    form->setWidget(2, QFormLayout::FieldRole, cardField(this, "lineEdit_2", false));
    form->setWidget(3, QFormLayout::LabelRole, cardLabel(this, "label", QStringLiteral("Subjekat")));
    form->setWidget(3, QFormLayout::FieldRole, cardField(this, "lineEdit", true));
    form->setWidget(4, QFormLayout::LabelRole, cardLabel(this, "label_4", QStringLiteral("Važi do")));
    form->setWidget(4, QFormLayout::FieldRole, cardField(this, "lineEdit_3", true));
    form->setWidget(5, QFormLayout::FieldRole, cardLabel(this, "label_5", QStringLiteral("Ulaznica"), true));
    form->setWidget(6, QFormLayout::LabelRole, cardLabel(this, "label_6", QStringLiteral("ID")));
    form->setWidget(6, QFormLayout::FieldRole, cardField(this, "lineEdit_4", true));
    form->setWidget(7, QFormLayout::LabelRole, cardLabel(this, "label_7", QStringLiteral("Vrijeme ulaza")));
    form->setWidget(7, QFormLayout::FieldRole, cardField(this, "lineEdit_5", true));
    form->setWidget(8, QFormLayout::LabelRole, cardLabel(this, "label_8", QStringLiteral("Vrijeme plaćanja")));
    form->setWidget(8, QFormLayout::FieldRole, cardField(this, "lineEdit_6", true));
    form->setWidget(9, QFormLayout::LabelRole, cardLabel(this, "label_9", QStringLiteral("Vrijeme isteka")));
    form->setWidget(9, QFormLayout::FieldRole, cardField(this, "lineEdit_7", true));
    form->setWidget(10, QFormLayout::LabelRole, cardLabel(this, "label_10", QStringLiteral("Status")));
    form->setWidget(10, QFormLayout::FieldRole, cardField(this, "lineEdit_8", false));

    // The expanding spacer takes up spare height, which keeps the rows at the top and the buttons
    // at the bottom.
    column->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    auto *buttons = new QHBoxLayout();
    buttons->setObjectName(QStringLiteral("horizontalLayout_2"));
    auto *cancel = new QPushButton(QStringLiteral("Odustani"), this);
    cancel->setObjectName(QStringLiteral("pushButton_2"));
    buttons->addWidget(cancel);
    auto *assign = new QPushButton(QStringLiteral("Dodijeli"), this);
    assign->setObjectName(QStringLiteral("pushButton"));
    buttons->addWidget(assign);
    column->addLayout(buttons);
    // Connects slots named on_object_signal to children of that object name, so it has to follow
    // their creation. This class declares no such slot, so nothing is bound here.
    QMetaObject::connectSlotsByName(this);
}

LinkCardForm::~LinkCardForm() = default;
