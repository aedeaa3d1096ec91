/*
 * Shows, edits, saves and deletes the buyer contact of a document. setDocument picks the contact
 * and setDocumentContact copies its values into the widgets; typing changes the widgets alone, and
 * the record takes the values in on_save_clicked once the required fields pass. The Contact is
 * shared, so the form's registerObserver has to be matched by a releaseShared with the same
 * holder. Text changes run through checkEmpty to setEmpty, while formEmpty, formChanged and
 * formSaved drive the icon on the save button.
 */
#include "documentcontactform.h"

#include "core/observable.h"
#include "core/secret.h"
#include "database/contact.h"
#include "documents/addressform.h"
#include "documents/citymodel.h"
#include "documents/countrymodel.h"
#include "documents/document.h"
#include "documents/documentslog.h"
#include "gui/resourceicon.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStyle>
#include <QToolButton>

namespace {

// Personal numbers leave the debug log masked.
QByteArray maskedJson(const Contact &contact)
{
    // The masking is done on this JSON copy, so the contact keeps its real values. A key the
    // contact lacks is not added to the output.
    QJsonObject object = contact.toJsonObject();
    for (const char *name : { "identity_number", "identity_card", "phone" }) {
        const QString key = QLatin1String(name);
        if (object.contains(key))
            object.insert(key, maskedSecret(object.value(key).toString()));
    }
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

} // namespace

DocumentContactForm::DocumentContactForm(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("DocumentContactForm"));
    setWindowTitle(QStringLiteral("Kontakt informacije"));
    resize(598, 397);

    m_grid = new QGridLayout(this);
    auto *label = new QLabel(QStringLiteral("Informacije o kupcu"), this);
    label->setObjectName(QStringLiteral("label"));
    m_grid->addWidget(label, 2, 0);
    m_name = addLine("name", QStringLiteral("Ime i prezime"), QStringLiteral(":/RES/Admin.png"));
    m_grid->addWidget(m_name, 3, 0, 1, 2);
    m_address = new QPlainTextEdit(this);
    m_address->setObjectName(QStringLiteral("address"));
    m_address->setPlaceholderText(QStringLiteral("Adresa"));
    makeThreeLines(m_address);
    m_grid->addWidget(m_address, 4, 0, 1, 2);
    m_city = idCombo(this, "city", CityModel::instance());
    m_grid->addWidget(m_city, 5, 0);
    m_country = idCombo(this, "country", CountryModel::instance());
    m_grid->addWidget(m_country, 5, 1);
    m_identityNumber = addLine("identity_number", QStringLiteral("JMBG"), QStringLiteral(":/RES/fingerprint.png"));
    m_grid->addWidget(m_identityNumber, 6, 0);
    m_identityCard = addLine("identity_card", QStringLiteral("Broj lične karte"), QStringLiteral(":/RES/id_card.png"));
    m_grid->addWidget(m_identityCard, 6, 1);
    m_email = addLine("email", QStringLiteral("email"), QStringLiteral(":/RES/email.png"));
    m_grid->addWidget(m_email, 7, 0);
    m_phone = addLine("phone", QStringLiteral("Telefon"), QStringLiteral(":/RES/phone.png"));
    m_grid->addWidget(m_phone, 7, 1);
    m_approvalNumber = addLine("approval_number", QStringLiteral("ID odobrenja"), QStringLiteral(":/RES/Invoice.png"));
    m_grid->addWidget(m_approvalNumber, 8, 0);

    const FormButtons buttons = formButtons(this);
    m_cancel = buttons.cancel;
    m_remove = buttons.remove;
    m_revert = buttons.revert;
    m_save = buttons.save;
    m_buttons = buttons.row;
    m_grid->addLayout(m_buttons, 11, 0, 1, 2);
    m_grid->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding), 12, 0);

    // The pairs form one chain, each starting where the last one ended, which setTabOrder needs to
    // give a continuous order. The address and the two combos have no pair here.
    setTabOrder(m_name, m_identityNumber);
    setTabOrder(m_identityNumber, m_identityCard);
    setTabOrder(m_identityCard, m_email);
    setTabOrder(m_email, m_phone);
    setTabOrder(m_phone, m_approvalNumber);
    setTabOrder(m_approvalNumber, m_save);
    setTabOrder(m_save, m_cancel);
    setTabOrder(m_cancel, m_remove);
    setTabOrder(m_remove, m_revert);

    for (QLineEdit *edit : { m_name, m_identityNumber, m_identityCard, m_email, m_phone, m_approvalNumber })
        connect(edit, &QLineEdit::textChanged, this, &DocumentContactForm::checkEmpty);
    connect(m_address, &QPlainTextEdit::textChanged, this, &DocumentContactForm::checkEmpty);

    // The save button's icon follows the form's state signals through m_icon, so a method that
    // changes the state has to emit one of them and never sets the icon itself.
    m_icon.setIcon(Gui::resourceIcon(QStringLiteral(":/RES/Save.png")));
    connect(&m_icon, &ActiveIcon::iconChanged, m_save, &QToolButton::setIcon);
    connect(this, &DocumentContactForm::formEmpty, &m_icon, &ActiveIcon::clear);
    connect(this, &DocumentContactForm::formSaved, &m_icon, &ActiveIcon::success);
    connect(this, &DocumentContactForm::formChanged, &m_icon, &ActiveIcon::clock);

    // Joins the on_..._clicked slots to child widgets by object name. The buttons must exist by
    // now, and renaming a slot or a button breaks the link without a compile error.
    QMetaObject::connectSlotsByName(this);
    // Comes last because responsive() moves the buttons out of m_buttons into a new row of m_grid,
    // so both layouts and all four buttons must already be set.
    if (ResponsiveWidget::isResponsive)
        responsive();
}

DocumentContactForm::~DocumentContactForm()
{
    // Gives up the form's own hold; the document or another holder may still be using the record.
    releaseShared(m_contact, this);
}

// Creates the edit but does not place it; the caller adds it to the grid. The icon is an action
// with nothing connected to it here.
QLineEdit *DocumentContactForm::addLine(const char *name, const QString &placeholder, const QString &icon)
{
    auto *edit = new QLineEdit(this);
    edit->setObjectName(QLatin1String(name));
    edit->setPlaceholderText(placeholder);
    edit->addAction(Gui::resourceIcon(icon), QLineEdit::LeadingPosition);
    return edit;
}

void DocumentContactForm::setDocument(Document *document)
{
    m_document = document;
    // A contact id of 0 stands for no contact, so the document is not asked for one and the form
    // is emptied instead.
    setDocumentContact(document && document->contactId() != 0 ? document->contact() : nullptr);
}

void DocumentContactForm::setDocumentContact(Contact *contact)
{
    // The new record is registered before the old one is released, and m_contact already points to
    // the new one when that release happens. Passing the record already shown skips the swap, so
    // the form is not registered twice, yet the fields below are still refilled.
    if (contact != m_contact) {
        if (contact)
            contact->registerObserver(this);
        Contact *held = m_contact;
        m_contact = contact;
        releaseShared(held, this);
    }
    if (!contact) {
        clear();
        return;
    }
    m_name->setText(contact->value(QStringLiteral("name")).toString());
    m_identityNumber->setText(contact->value(QStringLiteral("identity_number")).toString());
    m_identityCard->setText(contact->value(QStringLiteral("identity_card")).toString());
    m_phone->setText(contact->value(QStringLiteral("phone")).toString());
    m_email->setText(contact->value(QStringLiteral("email")).toString());
    m_approvalNumber->setText(contact->value(QStringLiteral("approval_number")).toString());
    m_address->setPlainText(contact->value(QStringLiteral("address")).toString());
    selectById(m_city, contact->value(QStringLiteral("city_id")));
    selectById(m_country, contact->value(QStringLiteral("country_id")));
    // Stays after the fills: each changed text runs checkEmpty, and the record's own state must
    // have the last word on the icon.
    if (contact->isModified())
        emit formChanged();
    else
        emit formSaved();
}

// The form is empty when the address and all six line edits are. Text is not trimmed, so a single
// space counts as content, and the combos play no part.
void DocumentContactForm::checkEmpty()
{
    bool empty = m_address->toPlainText().isEmpty();
    for (QLineEdit *edit : { m_name, m_approvalNumber, m_email, m_phone, m_identityCard, m_identityNumber })
        empty = empty && edit->text().isEmpty();
    setEmpty(empty);
}

void DocumentContactForm::setEmpty(bool empty)
{
    changeEmpty(this, m_empty, empty, "Obrisani kontakt podaci", "Izmijenjeni kontakt podaci");
}

void DocumentContactForm::clear()
{
    for (QLineEdit *edit : { m_name, m_approvalNumber, m_email, m_phone, m_identityCard, m_identityNumber })
        edit->clear();
    m_address->clear();
    // Line edits that were already blank emit no textChanged, so the state is checked once more by
    // hand.
    checkEmpty();
}

bool DocumentContactForm::refuseReadOnly()
{
    // Without a document there is nothing to lock, so a contact edited on its own is never refused
    // here.
    if (!m_document || !m_document->readOnly())
        return false;
    qCCritical(lcDocuments) << objectName() << "Dokument je zaključen i ne može se mijenjati" << m_document->id();
    return true;
}

bool DocumentContactForm::markRequired(QLineEdit *edit, bool passed)
{
    // Style sheet rules that depend on a property are not re-evaluated when it changes;
    // unpolishing and polishing again makes the new value visible.
    edit->setProperty("requiredField", !passed);
    edit->style()->unpolish(edit);
    edit->style()->polish(edit);
    return passed;
}

void DocumentContactForm::on_save_clicked()
{
    if (refuseReadOnly())
        return;
    // Failures are counted rather than returned at once, so one click marks all the missing fields
    // and also clears the mark on those that now pass.
    int failures = 0;
    // A name needs at least two characters: "A" has size 1 and fails, "Al" has size 2 and passes.
    if (!markRequired(m_name, m_name->text().size() > 1)) {
        qCCritical(lcDocuments) << objectName() << "Niste unijeli ime";
        ++failures;
    }
    if (!markRequired(m_identityNumber, !m_identityNumber->text().isEmpty())) {
        qCCritical(lcDocuments) << objectName() << "Niste unijeli jmbg (13 karaktera)";
        ++failures;
    }
    if (!markRequired(m_approvalNumber, !m_approvalNumber->text().isEmpty())) {
        qCCritical(lcDocuments) << objectName() << "Niste identifikacioni broj";
        ++failures;
    }
    if (failures > 0)
        return;
    // The record is created after the checks, so a refused save leaves no empty contact behind. If
    // dbSave fails, the record stays in m_contact and the next click reuses it instead of making a
    // second one.
    if (!m_contact) {
        m_contact = new Contact();
        m_contact->registerObserver(this);
    }
    m_contact->insert(QStringLiteral("name"), m_name->text());
    m_contact->insert(QStringLiteral("identity_number"), m_identityNumber->text());
    m_contact->insert(QStringLiteral("identity_card"), m_identityCard->text());
    m_contact->insert(QStringLiteral("phone"), m_phone->text());
    m_contact->insert(QStringLiteral("email"), m_email->text());
    m_contact->insert(QStringLiteral("approval_number"), m_approvalNumber->text());
    m_contact->insert(QStringLiteral("address"), m_address->toPlainText());
    m_contact->insert(QStringLiteral("city_id"), currentId(m_city));
    m_contact->insert(QStringLiteral("country_id"), currentId(m_country));
    qCDebug(lcDocuments).noquote() << objectName() << "Potvrđen kontakt " << maskedJson(*m_contact);
    if (!m_contact->dbSave()) {
        // Pending changes stay for the next save.
        qCCritical(lcDocuments) << objectName() << "Greska cuvanja kontakta";
        return;
    }
    // The link is made after a successful save, so the document is not given the id of a contact
    // that failed to save. Without a document the contact is stored but still unlinked, which is
    // why the state shown is changed and accept is not emitted.
    if (m_document) {
        m_document->setContactId(m_contact->id());
        emit formSaved();
        emit accept();
    } else {
        emit formChanged();
    }
}

void DocumentContactForm::on_remove_clicked()
{
    if (refuseReadOnly())
        return;
    if (m_contact) {
        m_contact->dbDelete();
        // The document may still hold the record until the host hands it the form's null contact.
        Contact *held = m_contact;
        // The member is cleared before the release, so the form no longer points to a record that
        // the release may destroy.
        m_contact = nullptr;
        releaseShared(held, this);
        if (m_document) {
            qCDebug(lcDocuments) << objectName() << "Brisanje kontakta za dokument " << m_document->id();
            // Zero is the value that setDocument reads as no contact.
            m_document->setContactId(0);
        } else {
            qCWarning(lcDocuments) << objectName() << "brisanje kontakta bez dokumenta";
        }
    } else {
        qCWarning(lcDocuments) << objectName() << "Pokrenuto brisanje kontakta bez zapisa";
    }
    // Reached with or without a record: the fields are emptied and the host is told to go on in
    // both cases.
    clear();
    emit accept();
}

void DocumentContactForm::on_revert_clicked()
{
    // Passing the current record skips the holder swap and just refills the widgets, which drops
    // the typed text; with no record it empties the text fields.
    setDocumentContact(m_contact);
}

void DocumentContactForm::on_cancel_clicked()
{
    // The fields are refilled before reject, so discarded text is not still there when the form is
    // shown again.
    on_revert_clicked();
    emit reject();
}

void DocumentContactForm::responsive()
{
    // removeWidget takes a button out of the layout but neither deletes nor hides it, so the same
    // buttons can go into the new row.
    for (QToolButton *button : { m_cancel, m_remove, m_revert, m_save }) {
        button->setToolButtonStyle(Qt::ToolButtonIconOnly);
        m_buttons->removeWidget(button);
    }
    m_cancel->show();
    auto *row = new QHBoxLayout();
    for (QToolButton *button : { m_cancel, m_remove, m_revert, m_save })
        row->addWidget(button);
    // rowCount is one past the last used row: with the spacer in row 12 it is 13, so the buttons
    // land in row 13, below the stretching space.
    m_grid->addLayout(row, m_grid->rowCount(), 0, 1, 2);
}
