/*
 * Runs the list of open documents next to a current document and a stack of kept ones. Loading,
 * creating and stepping to the next document all end in setCurrent, which swaps the current
 * document, moves the old one to the stack if needed and announces the change. Holds follow one
 * pattern: take held() before the change, make the change, then give the earlier list to holdOnly.
 * The list has a hold of its own, so a document taken off the list can still be the current one.
 */
#include "opendocumentmodel.h"

#include "core/clock.h"
#include "database/baza.h"
#include "database/sqlquery.h"
#include "documents/documentslog.h"
#include "documents/documenttypemodel.h"

#include <QSqlRecord>

OpenDocumentModel::OpenDocumentModel(QObject *parent)
    : DocumentModel(parent)
{
}

OpenDocumentModel::~OpenDocumentModel()
{
    // Copied before the members are emptied; holdOnly then finds nothing held now and lets go of
    // everything in the copy.
    const QList<Document *> previous = held();
    m_current = nullptr;
    keptDocuments.clear();
    holdOnly(previous);
}

QList<Document *> OpenDocumentModel::held() const
{
    QList<Document *> documents = keptDocuments;
    if (m_current)
        documents.append(m_current);
    return documents;
}

void OpenDocumentModel::holdOnly(const QList<Document *> &previous)
{
    const QList<Document *> now = held();
    for (Document *document : now)
        document->registerObserver(holdKey());
    // A document can be in the earlier list twice, as current and as kept. This list sees to it
    // that its hold is given up once.
    QList<Document *> released;
    for (Document *document : previous) {
        if (!now.contains(document) && !released.contains(document)) {
            released.append(document);
            releaseShared(document, holdKey());
        }
    }
}

void OpenDocumentModel::setCurrent(Document *document)
{
    // Must be taken before the stack and m_current change, or the outgoing document would be
    // missing from it and keep its hold.
    const QList<Document *> previous = held();
    // An unsaved document is not in the id map either, so starting a new one also puts an
    // unfinished current document on the stack. A null document only drops the current one.
    if (document && !idMap.contains(document->id())) {
        qCDebug(lcDocuments) << objectName() << "Novi dokument je iz druge forme, cuvam tekuci";
        // A closed sale is not kept for later editing.
        if (m_current && m_current != document && m_current->status() != QLatin1String("ok"))
            keptDocuments.append(m_current);
    }
    if (document)
        qCDebug(lcDocuments) << objectName() << "postavljen tekuci dokument" << document->id()
                             << document->description();
    m_current = document;
    holdOnly(previous);
    // Sent last, so that receivers find m_current and the holds already in agreement. It is sent
    // even when the same document is set again.
    emit currentChanged(document);
}

void OpenDocumentModel::setCurrentRow(int row)
{
    // A row without a document leaves the current one in place.
    if (Document *document = at(row))
        setCurrent(document);
}

void OpenDocumentModel::load()
{
    qCDebug(lcDocuments) << objectName() << "Učitavanje nezavrsenih dokumenata";
    SqlQuery query(Baza::instance()->threadConnection());
    if (!query.exec(QStringLiteral("SELECT * FROM document where status = 'open' ORDER BY id ASC"))) {
        qCCritical(lcDocuments) << objectName() << "Greska ucitavanja nezavrsenih dokumenata";
        return;
    }
    // The children are read after the result, so that no two result sets are open at once.
    QList<QSqlRecord> found;
    while (query.next())
        found.append(query.record());
    QMap<int, Record *> map;
    Document *candidate = nullptr;
    for (const QSqlRecord &record : qAsConst(found)) {
        Document *document = createDocument();
        document->loadRecord(record);
        delete map.value(document->id());
        map.insert(document->id(), document);
        // The rows come in ascending id, so after the loop this is the open document with the
        // highest id.
        candidate = document;
    }
    setMap(map);
    if (!candidate) {
        qCInfo(lcDocuments) << objectName()
                            << "Nije pronadjen nijedan otvoreni dokument, kreiram novi 'tekući' dokument";
        nextDocument();
        return;
    }
    {
        Document last;
        last.dbSelectLast();
        maxId = last.id();
    }
    // The newest open document is resumed only if it is also the last document stored. With open
    // documents 5 and 8, a last id of 8 resumes 8, while a last id of 9 leads to nextDocument.
    if (maxId == candidate->id()) {
        qCInfo(lcDocuments) << objectName() << "Postavljam poslednji (otvoreni) dokument za tekuci " << candidate->id();
        setCurrent(candidate);
    } else {
        qCInfo(lcDocuments) << objectName() << "Poslednji dokument nije otvoren, kreiram novi 'tekući' dokument";
        nextDocument();
    }
}

void OpenDocumentModel::nextDocument()
{
    if (keptDocuments.isEmpty()) {
        newDocument();
        return;
    }
    // Still held by the model until setCurrent has made it current.
    setCurrent(keptDocuments.takeLast());
}

void OpenDocumentModel::newDocument()
{
    Document *document = createDocument();
    document->clear();
    document->setIssueDate(Clock::now());
    document->setDescription(QString());
    document->setStatus(QStringLiteral("open"));
    DocumentTypeModel *types = DocumentTypeModel::instance();
    // The first type in the list supplies the default type and note; with no types loaded both
    // stay as clear left them. Nothing is stored until saveCurrent.
    if (!types->rows.isEmpty()) {
        const Record *type = types->rows.first();
        document->setType(type->value(QStringLiteral("type")).toString());
        document->setNote(type->value(QStringLiteral("note")).toString());
    }
    setCurrent(document);
}

bool OpenDocumentModel::saveCurrent()
{
    if (!m_current)
        return false;
    // Read before the save, because a stored document has an id and the test would then fail to
    // recognise it as new. A failed save adds nothing to the list.
    const bool isNew = m_current->id() == 0;
    if (!m_current->dbSave())
        return false;
    if (isNew)
        add(m_current);
    return true;
}

bool OpenDocumentModel::findCurrent(int *row)
{
    // Needs a current document; both callers check for one first.
    const int id = m_current->id();
    const auto found = idMap.constFind(id);
    if (found == idMap.constEnd()) {
        qCCritical(lcDocuments) << "ID nije pronadjen za brisanje " << id;
        return false;
    }
    *row = rows.indexOf(found.value());
    return *row >= 0;
}

void OpenDocumentModel::deleteCurrent()
{
    if (!m_current)
        return;
    qCDebug(lcDocuments) << objectName() << "Delete row from model";
    int row = -1;
    if (!findCurrent(&row))
        return;
    // Kept from before dbDelete, so that the map entry is found whatever the delete does to the
    // record.
    const int id = m_current->id();
    Record *document = rows.at(row);
    // The database goes first: if the delete fails, the list still shows the document.
    if (!document->dbDelete())
        return;
    beginRemoveRows(QModelIndex(), row, row);
    rows.removeAt(row);
    idMap.remove(id);
    endRemoveRows();
    // Gives up only the list's hold, which goes by this base class pointer. The hold under holdKey
    // remains, so m_current stays usable until another document is set.
    releaseShared(document, static_cast<SyncTableTemplate<Document> *>(this));
}

void OpenDocumentModel::removeCurrent()
{
    if (!m_current)
        return;
    qCDebug(lcDocuments) << objectName() << "Remove row from model";
    int row = -1;
    if (!findCurrent(&row))
        return;
    // Takes the document off the list without touching its database row. The reset makes attached
    // views drop their selection and read the model afresh.
    beginResetModel();
    Record *document = rows.takeAt(row);
    idMap.remove(m_current->id());
    endResetModel();
    releaseShared(document, static_cast<SyncTableTemplate<Document> *>(this));
}
