/*
 * Lists stored documents by filter and runs actions on the selected ones. One prepared statement
 * feeds searchModel, and sortModel passes its rows to the table: search() binds the filters,
 * showResult() runs the statement with whatever was bound last. Single-document actions load a
 * fresh Document by the id in the selected row. The mark keys describe their checks, question and
 * change in a Mark and leave the sequence to applyMark(). Holding Ctrl turns several keys into
 * their opposite, or printing into a dialog for each selected row.
 */
#include "documentsearchform.h"
#include "gui/keyfit.h"
#include "ui_documentsearchform.h"

#include "core/prompt.h"
#include "database/baza.h"
#include "database/subject.h"
#include "documents/document.h"
#include "documents/documenttype.h"
#include "documents/opendocumentmodel.h"
#include "fiscal/fiscalprinter.h"
#include "gui/decimalnumberdelegate.h"
#include "gui/report/datamanager.h"
#include "gui/report/reportengine.h"
#include "gui/resourcebrowser.h"
#include "sale/documentprintform.h"
#include "sale/poscore.h"
#include "sale/subjectsearchform.h"
#include "screens/datetimedelegate.h"
#include "screens/screenslog.h"

#include <QDir>
#include <QGuiApplication>
#include <QHeaderView>
#include <QJsonDocument>
#include <QPointer>
#include <QRegularExpression>
#include <QSortFilterProxyModel>
#include <QSqlError>
#include <QSqlQueryModel>

#include <memory>

namespace {

// SQLite keeps date-times as text in more than one layout ("2026-03-15 10:00:00", "2026-03-15T10:00:00.000"):
// compared as text they misorder within a day, so there they are compared as instants.
QString dateExpression(const QString &expression)
{
    // Wraps the column and both limits alike, so that each comparison has the same kind of value
    // on both sides. A null limit stays null inside julianday().
    return Baza::instance()->threadConnection().driverName() == QLatin1String("QSQLITE")
        ? QStringLiteral("julianday(%1)").arg(expression)
        : expression;
}

// Each filter can switch itself off inside the statement, so one prepared text serves all
// combinations: a null customer, store or date and a price limit of 0 let every row pass.
QString searchStatement()
{
    const QString issueDate = dateExpression(QStringLiteral("d.issue_date"));
    // The order of the select list is relied on by number elsewhere: 0 id, 1 type, 2 date, 5
    // client, 8 fiscal id, 11 total. The start is included and the end excluded. A document
    // without lines has a null total, so a set price limit leaves it out. A line of 2 pieces at 10
    // with a discount of 1 adds 19.
    return QStringLiteral(
               "SELECT d.id AS ID, d.type AS Vrsta, d.issue_date AS Datum, d.remote_id AS ServerID, s.name AS "
               "Lokacija, c.name AS Klijent, d.description AS Opis, d.status AS Status, d.fiscal_id AS FiskalID, "
               "d.code AS Sifra, d.number AS Broj, t.total AS Ukupno "
               "FROM document d "
               "LEFT JOIN (SELECT document_id, SUM(quantity * price - discount) AS total FROM document_item "
               "GROUP BY document_id) t ON d.id = t.document_id "
               "LEFT JOIN subject s ON s.id = d.supplier_id "
               "LEFT JOIN subject c ON c.id = d.customer_id "
               "WHERE d.type LIKE :pType "
               "AND (d.customer_id = :pCustomer OR :pCustomer IS NULL) "
               "AND (d.supplier_id = :pSupplier OR :pSupplier IS NULL) "
               "AND (%1 < %2 OR :dtEnd IS NULL) "
               "AND (%1 >= %3 OR :dtStart IS NULL) "
               "AND (t.total >= :priceMin OR :priceMin = 0 OR :priceMin IS NULL) "
               "AND (t.total <= :priceMax OR :priceMax = 0 OR :priceMax IS NULL) "
               "ORDER BY %1 DESC")
        .arg(issueDate, dateExpression(QStringLiteral(":dtEnd")), dateExpression(QStringLiteral(":dtStart")));
}

const QString noDocument = QStringLiteral("Niste odabrali dokument");
const QString noEngine = QStringLiteral("pos() model 0");

bool controlHeld()
{
    return QGuiApplication::keyboardModifiers().testFlag(Qt::ControlModifier);
}

bool ask(const QString &question, const QString &yes)
{
    Prompt::Question q;
    q.kind = Prompt::Confirm;
    q.title = QStringLiteral("Izmjena dokumenta");
    q.label = question;
    q.okText = yes;
    q.cancelText = QStringLiteral("Odustani");
    return Prompt::ask(q).accepted;
}

// A refused action: logged, and told to the user, who otherwise sees nothing happen.
void refuse(const QString &text)
{
    qCCritical(lcScreens).noquote() << text;
    Prompt::message(QStringLiteral("Pretraga dokumenata"), text);
}

const QString fiscalisedNotDeleted = QStringLiteral("Dokument je fiskalizovan i ne može se obrisati");

// The update left the row alone: either it was deleted already or it has been fiscalised since the search.
bool fiscalisedMeanwhile(const QVariant &id)
{
    SqlQuery query(Baza::instance()->threadConnection());
    query.prepare(QStringLiteral("SELECT fiscal_id FROM document WHERE id = :pId"));
    query.bindValue(QStringLiteral(":pId"), id);
    // A null fiscal id reads as 0. A row that is gone or a failed query also answers false.
    return query.exec() && query.next() && query.value(0).toInt() != 0;
}

} // namespace

// Describes one mark key for applyMark(): the checks see the freshly loaded document before the
// user is asked, the change runs only after a yes.
struct DocumentSearchForm::Mark
{
    // Called without a test, so it has to be set; alsoAllowed is the one that may stay empty.
    std::function<bool(Document *)> allowed;
    QString question;
    QString yes;
    // Has to store the document itself, since applyMark() only searches again afterwards.
    std::function<void(Document *)> change;
    QString tag; // empty: no debug line
    QString refusal;
    // A second precondition with its own message; none when empty.
    std::function<bool(Document *)> alsoAllowed = {};
    QString alsoRefusal = {};
};

// When set, it takes the place of preview and printing; the flag is true for a preview, and a
// false result is logged as not printed.
std::function<bool(LimeReport::ReportEngine *, bool)> DocumentSearchForm::reportOutput;

// The statement, type list and models are ready before the start date is set, because setting it
// already runs the first search.
DocumentSearchForm::DocumentSearchForm(QWidget *parent)
    : QWidget(parent)
    , searchQuery(Baza::instance()->threadConnection())
    , searchModel(new QSqlQueryModel(this))
    , sortModel(new QSortFilterProxyModel(this))
    , ui(new Ui::DocumentSearchForm)
{
    KeyFit::keepWhole(this);
    ui->setupUi(this);
    // The filters and the ten keys in a row fit a 1024-wide screen only without the style's wide spacing.
    ui->gridLayout->setHorizontalSpacing(2);
    ui->horizontalLayout_2->setSpacing(2);
    // Embedded, the owner decides when the form goes.
    if (!parent)
        setAttribute(Qt::WA_DeleteOnClose);
    ui->markFiscal->hide();

    SqlQuery types(Baza::instance()->threadConnection());
    if (types.exec(QStringLiteral("SELECT DISTINCT type FROM document"))) {
        // Bound to LIKE, this entry matches every type; the stored types follow it as exact
        // choices.
        ui->type->addItem(QStringLiteral("%"));
        while (types.next())
            ui->type->addItem(types.value(0).toString());
    } else {
        qCCritical(lcScreens).noquote() << "greška pretrage vrsta dokumenata " << types.lastError().text();
    }

    // Prepared once for the life of the form; later searches only bind new values.
    if (!searchQuery.prepare(searchStatement()))
        qCCritical(lcScreens) << objectName() << searchQuery.lastError().text();

    sortModel->setSourceModel(searchModel);
    ui->tableView->setModel(sortModel);
    // Newest first as the statement orders them, until the user sorts by a column.
    ui->tableView->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    auto *totals = new DecimalNumberDelegate(this);
    totals->setDecimalPlaces(2);
    totals->setBold(false);
    // Delegates are tied to column numbers of the select list: 11 is the total, 2 the issue date.
    ui->tableView->setItemDelegateForColumn(11, totals);
    ui->tableView->setItemDelegateForColumn(2, new DateTimeDelegate(this));

    // Through the date slots: tomorrow becomes the end and today's documents are listed.
    if (!parent)
        ui->dtStart->setDate(QDate::currentDate());

    // Without an engine at this point nothing is connected. With one, the form is disabled while
    // the engine is busy, and a completed receipt repeats the search so that the list shows the
    // document's new state.
    if (PosCore *engine = pos()) {
        connect(engine, &PosCore::busyChanged, this, &QWidget::setDisabled);
        connect(engine, &PosCore::fiscalReceiptCompleted, this, &DocumentSearchForm::on_filter_clicked);
    }
}

DocumentSearchForm::~DocumentSearchForm()
{
    delete ui;
}

// Asked for at each use instead of being kept, so callers test the result before using it.
PosCore *DocumentSearchForm::pos() const
{
    return PosCore::instance();
}

void DocumentSearchForm::on_filter_clicked()
{
    search(ui->dtStart->dateTime(), ui->dtEnd->dateTime());
}

// Searches a given range without touching the date fields, so the next press of the filter key
// goes back to what the fields show.
void DocumentSearchForm::filterDate(QDateTime dtStart, QDateTime dtEnd)
{
    search(dtStart, dtEnd);
}

// Binds all placeholders on each call, since showResult() may run the statement again later with
// the same values.
void DocumentSearchForm::search(const QDateTime &start, const QDateTime &end)
{
    searchQuery.bindValue(QStringLiteral(":pType"), ui->type->currentText());
    // Without a chosen customer a typed null is bound, which makes the statement's IS NULL branch
    // true and lists all customers.
    searchQuery.bindValue(QStringLiteral(":pCustomer"),
                          customerFilter ? QVariant(customerFilter->id()) : QVariant(QVariant::Int));
    // No store filter yet: bound explicitly so that every driver sees a null.
    searchQuery.bindValue(QStringLiteral(":pSupplier"), QVariant(QVariant::Int));
    // An invalid date becomes a null and thereby removes that end of the range.
    searchQuery.bindValue(QStringLiteral(":dtStart"), start.isValid() ? QVariant(start) : QVariant(QVariant::DateTime));
    searchQuery.bindValue(QStringLiteral(":dtEnd"), end.isValid() ? QVariant(end) : QVariant(QVariant::DateTime));
    // An empty field or text that is no number converts to 0, which the statement takes as no
    // limit.
    searchQuery.bindValue(QStringLiteral(":priceMin"), ui->priceMin->text().toDouble());
    searchQuery.bindValue(QStringLiteral(":priceMax"), ui->priceMax->text().toDouble());
    showResult();
    ui->tableView->resizeColumnsToContents();
    // The client column takes the width left over. It is set after the result is in, when the
    // columns exist.
    ui->tableView->horizontalHeader()->setSectionResizeMode(5, QHeaderView::Stretch);
}

// Also refreshes the list after deletions, with the filters of the last search. The model is set
// anew after each run so that the view drops its old rows.
void DocumentSearchForm::showResult()
{
    if (!searchQuery.exec())
        qCCritical(lcScreens) << objectName() << searchQuery.lastError().text();
    searchModel->setQuery(searchQuery);
}

// Choosing one date picks one day: 15 March 00:00 sets the end to 16 March 00:00, which is itself
// excluded. The changed end date then starts the search through on_dtEnd_dateChanged().
void DocumentSearchForm::on_dtStart_dateTimeChanged(const QDateTime &dateTime)
{
    ui->dtEnd->setDateTime(dateTime.addDays(1));
}

void DocumentSearchForm::on_dtEnd_dateChanged(const QDate &)
{
    on_filter_clicked();
}

// Layout items that are spacers or nested layouts have no widget and are skipped. The hidden
// fields keep their values, and these still apply to searches.
void DocumentSearchForm::hideFilter()
{
    for (int i = 0; i < ui->gridLayout->count(); ++i) {
        if (QWidget *widget = ui->gridLayout->itemAt(i)->widget())
            widget->hide();
    }
}

void DocumentSearchForm::on_findCustomer_clicked()
{
    SubjectSearchForm dialog;
    dialog.setModal(true);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // An accepted dialog may return no partner, which removes the filter; a cancelled one left
    // above and changed nothing. The partner belongs to the process-wide list, so the pointer
    // outlives the dialog.
    customerFilter = dialog.selectedSubject;
    ui->customer->setText(customerFilter ? customerFilter->name() : QString());
    on_filter_clicked();
}

void DocumentSearchForm::on_tableView_activated(const QModelIndex &index)
{
    if (index.isValid())
        qCDebug(lcScreens) << objectName() << "DSF Activated " << index.row();
    else
        qCDebug(lcScreens) << objectName() << "DSF DeActivated ";
}

// Needs exactly one selected row and returns null for none or several. The caller owns the
// returned document.
Document *DocumentSearchForm::currentDocument()
{
    const QModelIndexList rows = ui->tableView->selectionModel()->selectedRows();
    if (rows.size() != 1) {
        qCWarning(lcScreens) << "Potrebno je prvo odabrati dokument";
        return nullptr;
    }
    // Read through the view's model: the row the user sees, whatever the sorting.
    const QAbstractItemModel *model = ui->tableView->model();
    const int id = model->data(model->index(rows.first().row(), 0)).toInt();
    auto *document = new Document();
    // Loaded from the database rather than from the list, so the checks of the actions see the
    // state stored now, not that of the last search.
    document->dbSelect(id);
    return document;
}

// Remembers the selected record for the owner and closes. The view's row is mapped back first,
// because searchModel keeps the order of the statement while the user may have sorted by a column.
// With several rows the last one handled stays; with none the record is left as it was.
void DocumentSearchForm::on_confirm_clicked()
{
    for (const QModelIndex &row : ui->tableView->selectionModel()->selectedRows())
        selectedRecord = searchModel->record(sortModel->mapToSource(row).row());
    close();
}

void DocumentSearchForm::on_cancel_clicked()
{
    close();
}

// The common path of the mark keys: load, check, ask, change, search again. Each early return
// frees the document and leaves the database alone. The document is also freed at the end, so a
// change must be finished with it when it returns.
void DocumentSearchForm::applyMark(const Mark &mark)
{
    std::unique_ptr<Document> document(currentDocument());
    if (!document)
        return;
    // Both checks come before the question, so the user is not asked to confirm something that is
    // then refused.
    if (!mark.allowed(document.get())) {
        refuse(mark.refusal);
        return;
    }
    if (mark.alsoAllowed && !mark.alsoAllowed(document.get())) {
        refuse(mark.alsoRefusal);
        return;
    }
    if (!ask(mark.question, mark.yes))
        return;
    mark.change(document.get());
    if (!mark.tag.isEmpty())
        qCDebug(lcScreens).noquote() << mark.tag << *document;
    // Reads the list again so that it shows the new state, and drops the row if it no longer meets
    // the filters.
    on_filter_clicked();
}

namespace {

void setStatus(Document *document, const QString &status)
{
    document->insert(QStringLiteral("status"), status);
    document->dbSave();
}

} // namespace

// Marks a document as ok, or with Ctrl opens it again. Each direction refuses a document that
// already has the wanted status.
void DocumentSearchForm::on_markOK_clicked()
{
    if (controlHeld()) {
        // A fiscalised document stays as its receipt printed it. An open one has its stock back, so that closing
        // it again moves the stock once.
        PosCore *engine = pos();
        applyMark({ [](Document *d) { return d->status() != QLatin1String("open"); },
                    QStringLiteral("Da li želite da otvorite dokument?\n(Potrebno je resetovati aplikaciju da bi se "
                                   "pojavio u listama)"),
                    QStringLiteral("Otvoriti dokument"),
                    [engine](Document *d) {
                        // Read before the status is overwritten: only a document coming from ok
                        // gives its stock back, one coming from deleted does not.
                        const bool wasClosed = d->status() == QLatin1String("ok");
                        d->insert(QStringLiteral("status"), QStringLiteral("open"));
                        // The stock moves only after the status was stored; if saving fails, the
                        // stock is left alone.
                        if (d->dbSave() && wasClosed && engine)
                            engine->returnStock(d);
                    },
                    QStringLiteral("MarkOpen"), QStringLiteral("Dokument je već označen kao otvoren"),
                    [](Document *d) { return d->fiscalId() == 0; },
                    QStringLiteral("Dokument je fiskalizovan i ne može se otvoriti") });
        return;
    }
    applyMark({ [](Document *d) { return d->status() != QLatin1String("ok"); },
                QStringLiteral("Da li želite da zaključite dokument?\nDokument će se uključiti u pregled prodaje"),
                QStringLiteral("Zaključi dokument"), [](Document *d) { setStatus(d, QStringLiteral("ok")); },
                QStringLiteral("MarkOK"), QStringLiteral("Dokument je već označen kao završen") });
}

// Deleting is a change of status, the row stays in the table. A document marked as fiscal by hand
// carries -1 and is refused like one with a printed receipt, since any value but 0 counts.
void DocumentSearchForm::on_markDeleted_clicked()
{
    applyMark({ [](Document *d) { return d->status() != QLatin1String("deleted"); },
                QStringLiteral("Da li želite da obrišete dokument?\nDokument se neće uključiti u pregled prodaje"),
                QStringLiteral("Obriši dokument"), [](Document *d) { setStatus(d, QStringLiteral("deleted")); },
                QStringLiteral("MarkDeleted"), QStringLiteral("Dokument je već označen kao obrisan"),
                // A receipt the printer has printed stays in the sales it belongs to.
                [](Document *d) { return d->fiscalId() == 0; }, fiscalisedNotDeleted });
}

void DocumentSearchForm::on_markFiscal_clicked()
{
    if (controlHeld()) {
        applyMark({ [](Document *d) { return d->fiscalId() != 0; },
                    QStringLiteral("Da li želite da označite dokument kao NEfiskalizovan?"),
                    QStringLiteral("Označi NEfiskalizovan"),
                    [](Document *d) {
                        // Back to 0, the value that the checks for opening, deleting and printing
                        // a receipt take as not fiscalised.
                        d->setFiscalId(0);
                        d->dbSave();
                    },
                    QStringLiteral("MarkNonFiscal"), QStringLiteral("Dokument je već NEfiskalizovan") });
        return;
    }
    applyMark({ [](Document *d) { return d->fiscalId() == 0; },
                QStringLiteral("Da li želite da označite dokument kao fiskalizovan?"),
                QStringLiteral("Označi fiskalizovan"),
                [](Document *d) {
                    // Any value other than 0 would do for the checks in this form, which compare
                    // with 0 only.
                    d->setFiscalId(-1);
                    d->dbSave();
                },
                QStringLiteral("MarkFiscal"), QStringLiteral("Dokument je već fiskalizovan") });
}

void DocumentSearchForm::on_markRemoteId_clicked()
{
    // A null converts to 0, so a document that was never given a remote id and one whose id was
    // taken away look the same to both checks.
    const auto remoteId = [](Document *d) { return d->value(QStringLiteral("remote_id")).toInt(); };
    if (controlHeld()) {
        applyMark({ [remoteId](Document *d) { return remoteId(d) != 0; },
                    QStringLiteral("Da li želite da označite dokument kao NEsinhronizovan?"),
                    QStringLiteral("Označi kao NEsihronizovan"),
                    [](Document *d) {
                        // Stores a typed null rather than 0, which takes the value out of the
                        // column.
                        d->insert(QStringLiteral("remote_id"), QVariant(QVariant::Int));
                        d->dbSave();
                    },
                    QStringLiteral("UnarkRemoteId"), QStringLiteral("Dokument nije sinhronizovan") });
        return;
    }
    applyMark({ [remoteId](Document *d) { return remoteId(d) == 0; },
                QStringLiteral("Da li želite da označite dokument kao sinhronizovan?"),
                QStringLiteral("Označi kao sihronizovan"),
                [](Document *d) {
                    d->insert(QStringLiteral("remote_id"), -1);
                    d->dbSave();
                },
                QStringLiteral("MarkRemoteId"), QStringLiteral("Dokument je već sinhronizovan") });
}

void DocumentSearchForm::on_generateCode_clicked()
{
    PosCore *engine = pos();
    // Tested before anything is asked, because the change below calls the engine without a test of
    // its own.
    if (!engine) {
        qCCritical(lcScreens) << objectName() << noEngine;
        return;
    }
    // A number is given once: a document with any number but 0 is refused. The empty tag leaves
    // out the debug line.
    applyMark({ [](Document *d) { return d->number() == 0; },
                QStringLiteral("Da li želite da generišete broj za dokument?"),
                QStringLiteral("Generiši broj dokumenta"), [engine](Document *d) { engine->generateDocumentNumber(d); },
                QString(), QStringLiteral("Dokument ima generisan broj") });
}

// Adds a visible message to the warning that currentDocument() only logs. Null means the user has
// been told; otherwise the caller owns the document.
Document *DocumentSearchForm::documentForAction()
{
    Document *document = currentDocument();
    if (!document)
        refuse(objectName() + QLatin1Char(' ') + noDocument);
    return document;
}

// Frees a document handed to the engine unless an observer is still registered on it; deleting it
// then would leave that observer with a dead pointer. Null is accepted.
void DocumentSearchForm::releaseUnheld(Document *document)
{
    if (document && document->observerCount() == 0)
        delete document;
}

// Turns the loaded document itself into the copy and makes it the current open document. The
// stored original is not written to.
void DocumentSearchForm::on_duplicate_clicked()
{
    PosCore *engine = pos();
    if (!engine || !engine->openDocumentModel()) {
        qCCritical(lcScreens) << objectName() << noEngine;
        return;
    }
    Document *document = documentForAction();
    if (!document)
        return;
    document->dbDetach();
    document->insert(QStringLiteral("status"), QStringLiteral("open"));
    // These values identify the original, its receipt and its synchronised counterpart, so the
    // copy starts without them.
    for (const char *field : { "code", "number", "fiscal_id", "remote_id" })
        document->remove(QLatin1String(field));
    qCDebug(lcScreens).noquote() << objectName()
                                 << QStringLiteral("Napravljen duplikat dokumenta:\n")
            + QString::fromUtf8(document->toJson(QJsonDocument::Indented));
    // From here on the document is in the hands of the open document list; this method does not
    // free it.
    engine->openDocumentModel()->setCurrent(document);
    // An embedded form stays: its owner still shows it.
    if (!parentWidget())
        close();
}

// Prints the fiscal receipt of a document that is no longer open. Until release() the unique_ptr
// frees the document on every way out.
void DocumentSearchForm::on_printReceipt_clicked()
{
    PosCore *engine = pos();
    if (!engine) {
        qCCritical(lcScreens) << objectName() << noEngine;
        return;
    }
    std::unique_ptr<Document> document(documentForAction());
    if (!document)
        return;
    // The first reason that applies is the one shown. A document whose type is not found skips the
    // last test and goes on to the printer.
    QString refusal;
    if (document->status() == QLatin1String("open"))
        refusal = QStringLiteral("Dokument je otvoren, fiskalizacija je dozvoljena samo na formi za prodaju");
    else if (document->fiscalId() != 0)
        refusal = QStringLiteral("Dokument je vec fiskalizovan");
    else if (DocumentType *type = document->documentType(); type && !type->fiscal())
        refusal = QStringLiteral("Ova vrsta dokumenta se ne fiskalizuje");
    if (!refusal.isEmpty()) {
        refuse(objectName() + QLatin1Char(' ') + refusal);
        return;
    }
    qCDebug(lcScreens) << objectName() << "Pokrenuta ručna fiskalizacija dokumenta" << document->id();
    // The engine holds what it keeps; a completion inside the call may already have let it go.
    const QPointer<Document> handed(document.release());
    engine->printReceiptFP(handed);
    // The pointer has turned null if the document was destroyed during the call, and then nothing
    // is left to free.
    releaseUnheld(handed);
}

void DocumentSearchForm::on_printTicket_clicked()
{
    PosCore *engine = pos();
    if (!engine) {
        qCCritical(lcScreens) << objectName() << noEngine;
        return;
    }
    // Tracks the document from the start, as printing a ticket has no checks in between that would
    // have to free it.
    const QPointer<Document> handed(documentForAction());
    if (!handed)
        return;
    engine->printTicketFP(handed);
    releaseUnheld(handed);
}

void DocumentSearchForm::print()
{
    print(false);
}

// Fills the report definition named after the document's type with the document's id, then shows
// or prints it. Problems with the definition or the output are logged and end the attempt.
void DocumentSearchForm::print(bool preview)
{
    std::unique_ptr<Document> document(documentForAction());
    if (!document)
        return;
    // Released after use: nothing waits on it once the preview is closed or the pages are out.
    const std::unique_ptr<LimeReport::ReportEngine> report(new LimeReport::ReportEngine(this));
    const QString folder = QStringLiteral("/data/report/");
    // A document of type invoice uses data/report/invoice.lrxml below the current directory.
    const QString fileName = document->type() + QStringLiteral(".lrxml");
    // The kind names a file: only a plain name, whatever the row holds.
    static const QRegularExpression plainName(QStringLiteral("^[A-Za-z0-9_-]+$"));
    // At least one character is required and separators or dots do not match, so an empty type or
    // one like a/b fails here and no folder or file is touched for it.
    const bool plain = plainName.match(document->type()).hasMatch();
    if (plain) {
        QDir().mkpath(QDir::currentPath() + folder);
        ResourceBrowser::requireFile(folder, fileName);
    }
    // The order counts: with a name that did not match, the left side is already true and loading
    // is not tried.
    if (!plain || !report->loadFromFile(QDir::currentPath() + folder + fileName)) {
        qCWarning(lcScreens) << objectName() << "greska ucitavanja definicije izvjestaja" << fileName;
        return;
    }
    // Has to be set before the output starts, since the report is built for this one document.
    report->dataManager()->setReportVariable(QStringLiteral("id"), document->id());
    const bool done = reportOutput ? reportOutput(report.get(), preview)
        : preview                  ? report->previewReport()
                                   : report->printReport();
    if (!done)
        qCWarning(lcScreens) << objectName() << "Dokument nije odstampan" << document->id() << report->lastError();
}

void DocumentSearchForm::on_print_clicked()
{
    if (controlHeld())
        selectPrint();
    else
        print(false);
}

void DocumentSearchForm::on_preview_clicked()
{
    if (controlHeld())
        selectPrint();
    else
        print(true);
}

// Opens the print dialog for the selected rows one after another; each waits until the one before
// is closed. Unlike the plain print, it accepts several rows.
void DocumentSearchForm::selectPrint()
{
    const QAbstractItemModel *model = ui->tableView->model();
    for (const QModelIndex &row : ui->tableView->selectionModel()->selectedRows()) {
        // Read from the view's model with the view's row, so a sorted list gives the id the user
        // sees.
        const int id = model->data(model->index(row.row(), 0)).toInt();
        PosCore *engine = pos();
        if (!engine) {
            qCCritical(lcScreens) << objectName() << noEngine;
            continue;
        }
        DocumentPrintForm dialog;
        dialog.addPrinter(engine->fiscalPrinter());
        dialog.loadDocument(id);
        dialog.exec();
    }
}

// Marks all selected rows as deleted, asking for each one. A refused or declined row is skipped
// and the rest go on.
void DocumentSearchForm::on_remove_clicked()
{
    qCDebug(lcScreens) << "Pokrenuto brisanje dokumenata ";
    const QAbstractItemModel *model = ui->tableView->model();
    // The list is read again only after the loop; a new result in between would make the remaining
    // row indexes invalid.
    for (const QModelIndex &row : ui->tableView->selectionModel()->selectedRows()) {
        const QVariant id = model->data(model->index(row.row(), 0));
        SqlQuery update(Baza::instance()->threadConnection());
        // Never a fiscalised one, also when it was fiscalised after the list was read.
        update.prepare(QStringLiteral("update document set status = 'deleted' where id = :pId "
                                      "and (fiscal_id is null or fiscal_id = 0)"));
        update.bindValue(QStringLiteral(":pId"), id);
        // Rows of this type are refused whatever their fiscal state, here by the type column of
        // the list.
        if (model->data(model->index(row.row(), 1)).toString() == QLatin1String("invoice")) {
            refuse(QStringLiteral("Brisanje nije dozvoljeno za dokument %1").arg(id.toInt()));
            continue;
        }
        // An early answer from the list as it was last read. The condition in the update decides
        // finally, as the row may have changed since then.
        if (model->data(model->index(row.row(), 8)).toInt() != 0) {
            refuse(fiscalisedNotDeleted + QStringLiteral(" (id = %1)").arg(id.toInt()));
            continue;
        }
        Prompt::Question question;
        question.kind = Prompt::Confirm;
        question.title = QStringLiteral("Brisanje dokumenta");
        question.informativeText
            = QStringLiteral("Da li ste sigurni da zelite da obrisete dokument id = %1?").arg(id.toInt());
        question.okText = QStringLiteral("obriši");
        question.cancelText = QStringLiteral("odustani");
        if (!Prompt::ask(question).accepted)
            continue;
        // Suppose the list showed fiscal id 0 and the document got 57 before the user confirmed:
        // the update then changes no row, fiscalisedMeanwhile() reads 57, and the user is told
        // that it stays.
        if (!update.exec())
            refuse(QStringLiteral("Greska brisanja dokumenta id = %1").arg(id.toInt()));
        else if (update.numRowsAffected() == 0 && fiscalisedMeanwhile(id))
            refuse(fiscalisedNotDeleted + QStringLiteral(" (id = %1)").arg(id.toInt()));
        else
            qCDebug(lcScreens) << "Obrisan dokument " << searchModel->record(sortModel->mapToSource(row).row());
    }
    // Repeats the last search, so deleted rows show their new status.
    showResult();
}
