/*
 * Turns the sales screen's document commands into changes of the current document. A command that
 * changes its contents first makes sure that there is a document and that it is not closed, then
 * sets the value; typing in the note fields goes no further, while the other changes also have the
 * screen save. The note fields work both ways, filled from the document and written back as they
 * are edited, and one flag keeps the filling from starting the writing. The commands for other
 * open documents pass the selected table row to the engine's open document model.
 */
#include "retaildocumentcommands.h"

#include "database/subject.h"
#include "documents/document.h"
#include "documents/documenttype.h"
#include "documents/documenttypemodel.h"
#include "documents/opendocumentmodel.h"
#include "sale/documentprintform.h"
#include "sale/poscore.h"
#include "sale/subjectsearchform.h"
#include "screens/retail.h"
#include "screens/retailform.h"
#include "screens/retailmessages.h"
#include "screens/screenslog.h"

#include <QItemSelectionModel>
#include <QLineEdit>
#include <QModelIndexList>
#include <QPlainTextEdit>
#include <QTableView>

bool RetailDocumentCommands::closed(const Document *document)
{
    // No document counts as not closed, so callers test for null themselves. A fiscal number other
    // than 0 closes a document even when it is not read-only.
    return document && (document->readOnly() || document->fiscalId() != 0);
}

RetailDocumentCommands::RetailDocumentCommands(Retail *screen, Ui::Retail *ui, RetailMessages *messages)
    : QObject(screen)
    , m_screen(screen)
    , m_ui(ui)
    , m_messages(messages)
{
}

void RetailDocumentCommands::chooseType(int index)
{
    if (!m_screen->document())
        return;
    DocumentTypeModel *types = DocumentTypeModel::instance();
    // An index outside the type list, such as the -1 of a combo box without a choice, gives no
    // type and changes nothing.
    DocumentType *type = index >= 0 && index < types->rowCount() ? types->at(index) : nullptr;
    // Showing a closed document moves the selection to its own type: nothing to refuse.
    const bool isClosed = closed(m_screen->document());
    if (isClosed && (!type || type->id() == m_screen->document()->typeId()))
        return;
    if (m_screen->readOnly()) {
        qCCritical(lcScreens) << m_screen->objectName() << "Dokument je zaključen i ne može se mijenjati"
                              << m_screen->document()->id() << (isClosed ? "true" : "false");
        m_messages->showRefusal(m_messages->closedText());
        return;
    }
    if (!type)
        return;
    // Taking a type again would replace the cashier's note with the type's own.
    if (type->id() != m_screen->document()->typeId())
        m_screen->document()->setTypeId(type->id());
    m_screen->saveDocument();
}

void RetailDocumentCommands::chooseCustomer()
{
    if (m_messages->refuseClosed() || !m_screen->document())
        return;
    SubjectSearchForm form;
    // The form has no parent to inherit a style sheet from, so it gets the screen's.
    form.setStyleSheet(m_screen->styleSheet());
    form.setModal(true);
    // Accepting without a subject takes the customer off with id 0, a subject whose status
    // contains B leaves the customer as it was, and another subject is set. Cancelling the dialog
    // changes nothing, but the save below still runs.
    if (form.exec() == QDialog::Accepted) {
        Subject *subject = form.selectedSubject;
        if (!subject) {
            qCDebug(lcScreens) << m_screen->objectName() << "Poništen klijent";
            m_screen->document()->setCustomerId(0);
        } else if (subject->value(QStringLiteral("status")).toString().contains(QLatin1Char('B'))) {
            qCCritical(lcScreens).noquote()
                << subject->name() + QStringLiteral(" nema odobrenu prodaju, klijent nije izmijenjen");
        } else {
            qCDebug(lcScreens) << m_screen->objectName() << "Odabran klijent " << subject->id() << subject->name();
            m_screen->document()->setCustomerId(subject->id());
        }
    }
    m_screen->saveDocument();
}

bool RetailDocumentCommands::refuseClosedNote()
{
    if (!m_screen->readOnly())
        return false;
    m_messages->refuseClosed();
    // The typed text is already in the field, so both fields are filled again from the document to
    // undo it. The flag in showNote keeps this from coming back here through the edit handlers.
    showNote();
    return true;
}

void RetailDocumentCommands::showNote()
{
    if (!m_screen->document())
        return;
    m_fillingNote = true;
    m_ui->noteText->setPlainText(m_screen->document()->note());
    m_ui->description->setText(m_screen->document()->description());
    m_fillingNote = false;
}

void RetailDocumentCommands::descriptionEdited(const QString &text)
{
    if (m_fillingNote || !m_screen->document() || refuseClosedNote())
        return;
    m_screen->document()->setDescription(text);
}

void RetailDocumentCommands::noteEdited()
{
    if (m_fillingNote || !m_screen->document() || refuseClosedNote())
        return;
    m_screen->document()->setNote(m_ui->noteText->toPlainText());
}

void RetailDocumentCommands::saveNote()
{
    if (!m_screen->document() || refuseClosedNote())
        return;
    m_screen->document()->setNote(m_ui->noteText->toPlainText());
    m_screen->document()->setDescription(m_ui->description->text());
    m_screen->saveDocument();
}

void RetailDocumentCommands::newDocument()
{
    if (!m_screen->pos())
        return;
    // Saved before the model is asked for a new document, while the old one is still current.
    m_screen->saveDocument();
    qCDebug(lcScreens) << m_screen->objectName() << "Korisnik kreira novi dokument";
    m_screen->pos()->openDocumentModel()->newDocument();
}

void RetailDocumentCommands::cancelDocument()
{
    if (m_messages->refuseClosed() || !m_screen->document())
        return;
    if (m_screen->userConfirm()
        && !m_messages->confirm(QStringLiteral("Da li zelite da poništite dokument?"), QStringLiteral("Poništi")))
        return;
    qCDebug(lcScreens) << m_screen->objectName() << "Korisnik poništio dokument";
    m_ui->searchString->clear();
    m_screen->document()->clear();
    m_screen->saveDocument();
    m_screen->defaultFocus();
}

int RetailDocumentCommands::chosenOpenRow() const
{
    QItemSelectionModel *selection = m_ui->documentTable->selectionModel();
    // A table without a model has no selection model, which counts as nothing selected. The row
    // number is used as it is on the open document model, so the table has to show the rows in
    // that model's order.
    const QModelIndexList rows = selection ? selection->selectedRows() : QModelIndexList();
    if (!m_screen->pos() || rows.size() != 1) {
        qCCritical(lcScreens) << m_screen->objectName() << "Niste odabrali dokument";
        return -1;
    }
    return rows.first().row();
}

void RetailDocumentCommands::selectOpenDocument()
{
    const int row = chosenOpenRow();
    if (row < 0)
        return;
    qCDebug(lcScreens) << m_screen->objectName() << "Odabran dokument iz otvorenih, red " << row;
    m_screen->pos()->openDocumentModel()->setCurrentRow(row);
    m_screen->defaultFocus();
    m_screen->saveDocument();
}

void RetailDocumentCommands::printOpenDocument()
{
    const int row = chosenOpenRow();
    Document *chosen = row < 0 ? nullptr : m_screen->pos()->openDocumentModel()->at(row);
    if (!chosen) {
        // For -1 chosenOpenRow has already logged the refusal; only a row without a document is
        // logged here.
        if (row >= 0)
            qCCritical(lcScreens) << m_screen->objectName() << "Niste odabrali dokument";
        return;
    }
    DocumentPrintForm form(m_screen);
    form.setModal(true);
    form.addPrinter(m_screen->pos()->fiscalPrinter());
    form.setDocument(chosen);
    form.exec();
}

void RetailDocumentCommands::selectReceipt()
{
    if (!m_screen->pos() || !m_ui->receiptTable->selectionModel())
        return;
    // Unlike in chosenOpenRow, a selection of anything but one row is passed over without a log
    // entry.
    const QModelIndexList rows = m_ui->receiptTable->selectionModel()->selectedRows();
    if (rows.size() == 1)
        m_screen->pos()->openDocumentModel()->setCurrentRow(rows.first().row());
}
