/*
 * Builds the dialog for a partner's data in code and moves text between its fields and one bound
 * Subject. setSubject keeps the pointer and fills the fields from it; on_accept_clicked writes the
 * fields back through the same pointer before the dialog closes. The set of shown rows is also
 * state: showSyncFields reveals the contact rows, and the accept step looks at that to decide
 * whether to write them. The modal run can be diverted by a static handler that all instances
 * share.
 */
#include "subjecteditform.h"

#include "database/subject.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

// Starts as an empty function, which exec() reads as "run the normal modal loop".
SubjectEditForm::ExecHandler SubjectEditForm::s_execHandler;

namespace {

// The parent owns the button. The object name matters beyond lookup, because connectSlotsByName
// matches slots against it.
QToolButton *button(QWidget *parent, const QString &objectName, const QString &text, const QString &icon)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(objectName);
    b->setText(text);
    b->setIcon(QIcon(icon));
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    return b;
}

} // namespace

SubjectEditForm::SubjectEditForm(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Form"));
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout();
    form->setObjectName(QStringLiteral("formLayout"));
    layout->addLayout(form);
    // Labels are named as well as fields, and each pair goes in as one form row, which is what
    // later lets setRowVisible find the label from the field.
    auto row = [&](const char *labelName, const QString &text, QWidget *field, const char *fieldName) {
        auto *label = new QLabel(text, this);
        label->setObjectName(QLatin1String(labelName));
        field->setObjectName(QLatin1String(fieldName));
        form->addRow(label, field);
    };
    id = new QLineEdit(this);
    // The id is for display; on_accept_clicked does not write it back.
    id->setReadOnly(true);
    name = new QLineEdit(this);
    type = new QLineEdit(this);
    code = new QLineEdit(this);
    vat = new QLineEdit(this);
    status = new QLineEdit(this);
    address = new QPlainTextEdit(this);
    phone = new QLineEdit(this);
    email = new QLineEdit(this);
    contact = new QLineEdit(this);
    note = new QPlainTextEdit(this);
    row("label", QStringLiteral("id"), id, "id");
    row("label_2", QStringLiteral("naziv"), name, "name");
    row("typeLabel", QStringLiteral("vrsta"), type, "type");
    row("label_4", QStringLiteral("pib/jmbg"), code, "code");
    row("label_5", QStringLiteral("pdv"), vat, "vat");
    row("statusLabel", QStringLiteral("status"), status, "status");
    row("label_7", QStringLiteral("adresa"), address, "address");
    row("phoneLabel", QStringLiteral("telefon"), phone, "phone");
    row("emailLabel", QStringLiteral("email"), email, "email");
    row("contactLabel", QStringLiteral("kontakt osoba"), contact, "contact");
    row("noteLabel", QStringLiteral("napomena"), note, "note");

    auto *buttons = new QHBoxLayout();
    cancel
        = button(this, QStringLiteral("cancel"), QStringLiteral("[Esc]\nOdustani"), QStringLiteral(":/RES/Back.png"));
    accept
        = button(this, QStringLiteral("accept"), QStringLiteral("[Enter]\nSačuvaj"), QStringLiteral(":/RES/Save.png"));
    // QDialog passes Return on to a default QPushButton, and this is a QToolButton, so the key
    // needs a shortcut of its own.
    accept->setShortcut(QKeySequence(Qt::Key_Return));
    buttons->addWidget(cancel);
    buttons->addStretch();
    buttons->addWidget(accept);
    layout->addLayout(buttons);

    // Closing leaves the bound record untouched, since fields are copied into it in
    // on_accept_clicked and nowhere earlier.
    connect(cancel, &QToolButton::clicked, this, &QDialog::close);
    // Wires on_accept_clicked to the child named "accept"; there is no explicit connect for it. It
    // has to run after the buttons exist and carry their names.
    QMetaObject::connectSlotsByName(this);
    // The contact rows start hidden until showSyncFields. This must follow the row() calls,
    // because the label is looked up in the finished form.
    for (QWidget *field : { static_cast<QWidget *>(phone), static_cast<QWidget *>(email),
                            static_cast<QWidget *>(contact), static_cast<QWidget *>(note) })
        setRowVisible(field, false);
}

SubjectEditForm::~SubjectEditForm() = default;

// With a handler set, the dialog is not shown here and the handler's return value stands in for
// the dialog result.
int SubjectEditForm::exec()
{
    if (s_execHandler)
        return s_execHandler(this);
    return QDialog::exec();
}

// The handler is static, so it stays in force for later dialogs too until it is replaced or
// emptied.
void SubjectEditForm::setExecHandler(ExecHandler handler)
{
    s_execHandler = std::move(handler);
}

// Hides or shows the label together with its field, so no caption is left alone in the form. The
// layout is found by the object name given in the constructor; if it or the label is missing, just
// the field changes.
void SubjectEditForm::setRowVisible(QWidget *field, bool visible)
{
    field->setVisible(visible);
    auto *form = findChild<QFormLayout *>(QStringLiteral("formLayout"));
    if (QWidget *label = form ? form->labelForField(field) : nullptr)
        label->setVisible(visible);
}

// Keeps the pointer without taking ownership, so the record must live until the dialog is accepted
// or another one is bound. Null is allowed: the fields go blank and accepting writes nothing.
void SubjectEditForm::setSubject(Subject *s)
{
    m_subject = s;
    displaySubject();
}

void SubjectEditForm::displaySubject()
{
    auto text = [this](const char *column) {
        return m_subject ? m_subject->value(QLatin1String(column)).toString() : QString();
    };
    id->setText(text("id"));
    code->setText(text("code"));
    vat->setText(text("vat"));
    name->setText(text("name"));
    type->setText(text("type"));
    status->setText(text("status"));
    address->setPlainText(text("address"));
}

// Swaps the two optional groups: contact rows appear, type and status disappear. The hidden fields
// keep their text.
void SubjectEditForm::showSyncFields()
{
    for (QWidget *field : { static_cast<QWidget *>(phone), static_cast<QWidget *>(email),
                            static_cast<QWidget *>(contact), static_cast<QWidget *>(note) })
        setRowVisible(field, true);
    setRowVisible(type, false);
    setRowVisible(status, false);
}

void SubjectEditForm::on_accept_clicked()
{
    if (m_subject) {
        // isHidden() reads the field's own flag, so after showSyncFields this holds even if the
        // dialog itself is not on screen, as under a replaced exec(); isVisible() would be false
        // there.
        if (!contact->isHidden()) {
            m_subject->insert(QStringLiteral("contact"), contact->text());
            m_subject->insert(QStringLiteral("phone"), phone->text());
            m_subject->insert(QStringLiteral("email"), email->text());
            m_subject->insert(QStringLiteral("note"), note->toPlainText());
        }
        m_subject->insert(QStringLiteral("name"), name->text());
        const QList<QPair<QString, QString>> optional = {
            { QStringLiteral("code"), code->text() },
            { QStringLiteral("vat"), vat->text() },
            { QStringLiteral("type"), type->text() },
            { QStringLiteral("status"), status->text() },
            { QStringLiteral("address"), address->toPlainText() },
        };
        // A blank field removes its column from the record instead of storing empty text, unlike
        // name and the contact fields, which are inserted even when empty. Type and status pass
        // through here while hidden too, with the text displaySubject loaded.
        for (const auto &column : optional) {
            if (column.second.isEmpty())
                m_subject->remove(column.first);
            else
                m_subject->insert(column.first, column.second);
        }
    }
    // Qualified because the member button named accept hides the base method.
    QDialog::accept();
}
