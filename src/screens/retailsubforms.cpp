/*
 * Keeps the forms on the sales screen's tabs and the current document in step. show() hands a
 * document to the forms, and the handlers connected here write accepted delivery and contact data
 * back, return to the basket and save. The payments form is wired by setUp(); the delivery,
 * installment and contact forms come later and are wired by setUpTabForms(), so code that may run
 * earlier asks tabFormsMade() first.
 */
#include "retailsubforms.h"

#include "documents/deliverytype.h"
#include "documents/document.h"
#include "gui/activeicon.h"
#include "screens/retail.h"
#include "screens/retaildocumentcommands.h"
#include "screens/retailform.h"

#include <QTabWidget>

RetailSubForms::RetailSubForms(Retail *screen, Ui::Retail *ui)
    : QObject(screen)
    , m_screen(screen)
    , m_ui(ui)
{
}

void RetailSubForms::setUp()
{
    connect(m_ui->paymentsForm, &PaymentsForm::paymentsChanged, this, [this] {
        m_screen->saveDocument();
        m_ui->documentTab->adjustSize();
    });
}

void RetailSubForms::setUpTabForms()
{
    connect(m_ui->deliveryForm, &AddressForm::accept, this, [this] {
        if (m_screen->document()) {
            // No chosen type is stored as type id 0.
            DeliveryType *type = m_ui->deliveryForm->type();
            m_screen->document()->setDeliveryAddress(m_ui->deliveryForm->addressRecord());
            m_screen->document()->setDeliveryTypeId(type ? type->id() : 0);
            m_screen->document()->setDeliveryDate(m_ui->deliveryForm->date());
        }
        m_screen->deliveryIcon->success();
        m_ui->documentTab->setCurrentWidget(m_ui->basket);
        m_screen->saveDocument();
    });
    // Rejecting leaves the delivery data of the document as it was, but still saves the document.
    connect(m_ui->deliveryForm, &AddressForm::reject, this, [this] {
        m_ui->documentTab->setCurrentWidget(m_ui->basket);
        m_screen->saveDocument();
    });
    connect(m_screen, &Retail::readOnlyChanged, m_ui->deliveryForm, &AddressForm::setReadOnly);
    connect(m_ui->installmentsForm, &InstallmentGeneratorForm::installmentsChanged, m_screen, &Retail::saveDocument);
    connect(m_ui->contactForm, &DocumentContactForm::accept, this, [this] {
        if (m_screen->document())
            m_screen->document()->setContact(m_ui->contactForm->contact());
        m_ui->documentTab->setCurrentWidget(m_ui->basket);
        m_screen->saveDocument();
    });
    connect(m_ui->contactForm, &DocumentContactForm::reject, this, [this] {
        m_ui->documentTab->setCurrentWidget(m_ui->basket);
        m_screen->saveDocument();
    });
    // A document shown before these forms were made reached only the payments form, so the others
    // catch up here.
    if (Document *document = m_screen->document())
        showTabForms(document);
    // readOnlyChanged reports later changes only, so the present state is set by hand. It comes
    // after showTabForms(), which sets the flag from the document alone, so the state of the
    // screen has the last word.
    m_ui->deliveryForm->setReadOnly(m_screen->readOnly());
}

void RetailSubForms::show(Document *document)
{
    // Before the tab forms are made this step is left out; setUpTabForms() makes up for it with
    // the document current at that time.
    if (m_ui->tabFormsMade())
        showTabForms(document);
    m_ui->paymentsForm->setDocument(document);
}

void RetailSubForms::showTabForms(Document *document)
{
    m_ui->installmentsForm->setCurrentDocument(document);
    m_ui->deliveryForm->setReadOnly(RetailDocumentCommands::closed(document));
    m_ui->deliveryForm->setAddress(document->deliveryAddress());
    m_ui->deliveryForm->setType(document->deliveryType());
    m_ui->deliveryForm->setDate(document->deliveryDate());
    m_ui->contactForm->setDocument(document);
}

// Sets the delivery icon by the address id, where 0 means no address. The form is emptied in that
// case as well, so that the address of an earlier sale does not stay in it.
void RetailSubForms::repaintDelivery()
{
    if (m_screen->document() && m_screen->document()->deliveryAddressId() != 0) {
        m_screen->deliveryIcon->success();
    } else {
        m_screen->deliveryIcon->clear();
        if (m_ui->tabFormsMade())
            m_ui->deliveryForm->clear();
    }
}
