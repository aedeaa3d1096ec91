#pragma once

#include <QObject>

class Document;
class Retail;

namespace Ui {
class Retail;
}

// The sales screen's sub-forms of the document: delivery, contact, payments and instalments; each saves the
// document when it changes it.
class RetailSubForms : public QObject
{
    Q_OBJECT

public:
    RetailSubForms(Retail *screen, Ui::Retail *ui);

    // Once, after the form is built: what the payments form's change does.
    void setUp();
    // Once, when the forms of the delivery, contact and instalment tabs are made: what each one's accept, reject or
    // change does; they show the screen's document and its read-only state from then on.
    void setUpTabForms();
    // Hands the document to the sub-forms made so far.
    void show(Document *document);
    // The delivery icon and form as the document's delivery address says.
    void repaintDelivery();

private:
    void showTabForms(Document *document);

    Retail *m_screen;
    Ui::Retail *m_ui;
};
