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

    // Once, after the form is built: what each sub-form's accept, reject or change does.
    void setUp();
    // Hands the document to the sub-forms.
    void show(Document *document);
    // The delivery icon and form as the document's delivery address says.
    void repaintDelivery();

private:
    Retail *m_screen;
    Ui::Retail *m_ui;
};
