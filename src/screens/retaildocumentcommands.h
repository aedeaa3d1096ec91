#pragma once

#include <QObject>
#include <QString>

class Document;
class Retail;
class RetailMessages;

namespace Ui {
class Retail;
}

// The sales screen's document commands: the document type, the customer, the description and note, a new
// document, cancelling the current one, and choosing or printing another open document.
class RetailDocumentCommands : public QObject
{
    Q_OBJECT

public:
    RetailDocumentCommands(Retail *screen, Ui::Retail *ui, RetailMessages *messages);

    // A closed document, and one that carries a fiscal number: its receipt is printed, so it stays as it is.
    static bool closed(const Document *document);

    void chooseType(int index);
    void chooseCustomer();
    // Writes the document's note and description into their fields without running the handlers below.
    void showNote();
    void descriptionEdited(const QString &text);
    void noteEdited();
    void saveNote();
    void newDocument();
    void cancelDocument();
    void selectOpenDocument();
    void printOpenDocument();
    // The single open document selected on the non-fiscal page becomes current.
    void selectReceipt();

private:
    // The refusal of a closed document, with its restoring of the note and description fields.
    bool refuseClosedNote();
    // The single row selected in the list of open documents; -1, with the refusal logged, for none or several.
    int chosenOpenRow() const;

    Retail *m_screen;
    Ui::Retail *m_ui;
    RetailMessages *m_messages;
    // Set while the fields are written from the document, so that their handlers do not run.
    bool m_fillingNote = false;
};
