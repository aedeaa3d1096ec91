/*
 * Decides whether a subject may pass a gate and books the pass. accessRequest drops requests
 * repeated within the retention time and hands the rest to grant, which finds the subject's
 * presence document, applies the repeat rule, moves one place in each stock that is set and saves.
 * accessGranted is emitted only after that save succeeds; refusals by rule emit accessDenied,
 * whereas a missing model or a failed save is only logged. Calling grant directly skips the
 * retention check.
 */
#include "accesspoint.h"

#include "access/accesslog.h"
#include "access/presence.h"
#include "access/presencecolumns.h"
#include "catalogue/subjectmodel.h"
#include "core/clock.h"
#include "database/baza.h"
#include "database/subject.h"
#include "documents/access.h"
#include "documents/accessmodel.h"
#include "documents/documentmodel.h"
#include "io/stock.h"
#include "registry/objectmodel.h"

namespace {

Stock *findStock(const QString &path)
{
    return ObjectModel::instance()->findAs<Stock>(path, nullptr, QStringLiteral("Stock"));
}

} // namespace

AccessPoint::AccessPoint(QObject *parent)
    : QObject(parent)
{
}

AccessPoint::~AccessPoint() = default;

// Like the other plain setters, returns early on an equal value, so the signal marks a real
// change.
void AccessPoint::setEnterAreaId(int enterAreaId)
{
    if (m_enterAreaId == enterAreaId)
        return;
    m_enterAreaId = enterAreaId;
    emit enterAreaIdChanged(enterAreaId);
}

void AccessPoint::setLeaveAreaId(int leaveAreaId)
{
    if (m_leaveAreaId == leaveAreaId)
        return;
    m_leaveAreaId = leaveAreaId;
    emit leaveAreaIdChanged(leaveAreaId);
}

void AccessPoint::setRepeatUsage(bool repeatUsage)
{
    if (m_repeatUsage == repeatUsage)
        return;
    m_repeatUsage = repeatUsage;
    emit repeatUsageChanged(repeatUsage);
}

void AccessPoint::setMaxDuration(int maxDuration)
{
    if (m_maxDuration == maxDuration)
        return;
    m_maxDuration = maxDuration;
    emit maxDurationChanged(maxDuration);
}

void AccessPoint::setRetention(int retention)
{
    if (m_retention == retention)
        return;
    m_retention = retention;
    emit retentionChanged(retention);
}

// The stock is looked up before anything is stored, so an unknown path leaves the previous stock
// and id in force. There is no test for an equal value: setting the same path again repeats the
// lookup and emits the signal.
void AccessPoint::setEnterLotId(QString enterLotId)
{
    Stock *stock = findStock(enterLotId);
    if (!stock) {
        qCCritical(lcAccess) << objectName() << enterLotId;
        return;
    }
    m_enterStock = stock;
    m_enterLotId = enterLotId;
    emit enterLotIdChanged(enterLotId);
}

void AccessPoint::setLeaveLotId(QString leaveLotId)
{
    Stock *stock = findStock(leaveLotId);
    if (!stock) {
        qCCritical(lcAccess) << objectName() << "Nije pronadjen objekat (leaveLotId) " << leaveLotId;
        return;
    }
    m_leaveStock = stock;
    m_leaveLotId = leaveLotId;
    emit leaveLotIdChanged(leaveLotId);
}

// An id missing from the map gives a null subject, which the other overload answers with
// accessDenied(nullptr).
void AccessPoint::accessRequest(int subjectId)
{
    accessRequest(static_cast<Subject *>(SubjectModel::instance()->idMap.value(subjectId)));
}

void AccessPoint::accessRequest(Subject *subject)
{
    if (!subject) {
        emit accessDenied(nullptr);
        return;
    }
    const QDateTime now = Clock::now();
    const auto blocked = m_blockedUntil.constFind(subject->id());
    // The end of the block is exclusive: with a retention of 10000 ms, a request at 12:00:00
    // blocks the subject until 12:00:10, and one at exactly 12:00:10 goes through. A blocked
    // request emits no signal and does not prolong the block.
    if (blocked != m_blockedUntil.constEnd() && now < blocked.value()) {
        qCDebug(lcAccess) << objectName() << "Nije dozvoljeno ponavljanje " << subject->name() << " do "
                          << blocked.value();
        return;
    }
    // Set before grant decides, so a refused subject also has to wait before the next attempt
    // counts.
    m_blockedUntil.insert(subject->id(), now.addMSecs(m_retention));
    grant(subject);
}

// Only announces the refusal; no record is written and no retention block is set.
void AccessPoint::deny(Subject *subject)
{
    emit accessDenied(subject);
}

// Only the first row that belongs to the subject is considered: if its status is "ok" the search
// stops and a new document is made. made turns true only once the new document is saved; on
// failure the document is already deleted, so the caller has nothing to release.
Document *AccessPoint::findOrOpen(DocumentModel *model, Subject *subject, bool *made)
{
    *made = false;
    bool found = false;
    for (Record *row : qAsConst(model->rows)) {
        auto *document = static_cast<Document *>(row);
        if (document->customerId() != subject->id())
            continue;
        if (document->status() != QLatin1String("ok")) {
            qCDebug(lcAccess) << objectName() << "Pronadjen dokument prisustva " << document->id();
            return document;
        }
        qCDebug(lcAccess) << objectName() << "Postoji dokument prisustva ali je zavrsen, pravim novi umjesto "
                          << document->id();
        found = true;
        break;
    }
    if (!found)
        qCDebug(lcAccess) << objectName() << "Ne postoji dokument  prisustva za " << subject->name()
                          << ", kreiram novi";
    auto *document = new Presence(model);
    document->setType(QStringLiteral("presence"));
    document->setCustomerId(subject->id());
    document->setName(subject->name());
    if (!document->dbSave()) {
        qCCritical(lcAccess) << objectName() << "Dokument pristupa NIJE uspjesno sacuvan" << document->id();
        delete document;
        return nullptr;
    }
    document->setStatus(QStringLiteral("open"));
    *made = true;
    return document;
}

// Each flag tells whether this pass really changed that stock. A stock destroyed in the meantime
// reads as null through its QPointer and is skipped.
void AccessPoint::giveBack(bool occupied, bool vacated)
{
    if (occupied && m_enterStock)
        m_enterStock->vacate(1);
    if (vacated && m_leaveStock)
        m_leaveStock->occupy(1);
}

// The checks run before the record is attached, and every exit after a change has to undo what was
// done so far: places taken, the record, the status and a document made for this pass.
void AccessPoint::grant(Subject *subject)
{
    if (!subject) {
        emit accessDenied(nullptr);
        return;
    }
    auto *model = DocumentModel::registeredModel(QStringLiteral("presence"));
    if (!model) {
        qCCritical(lcAccess) << objectName() << "Nije pronadjen presence model 'presence'";
        return;
    }
    // The result is stored, so a failed check is tried again on the next pass while a successful
    // one is not repeated.
    if (!m_columnsChecked)
        m_columnsChecked = PresenceColumns::ensure(Baza::instance()->threadConnection());

    bool made = false;
    Document *document = findOrOpen(model, subject, &made);
    if (!document)
        return;
    // A document made for a pass that is then refused, or closed at once, is not kept in memory.
    const auto dropMade = [&] {
        // A document listed in the model belongs to the model and must not be deleted here.
        if (made && !model->rows.contains(document))
            delete document;
    };
    const QDateTime now = Clock::now();
    // The record has no owner until rows->add below, so the refusals before that point delete it
    // themselves.
    auto *row = new Access();
    row->insert(QStringLiteral("access_time"), now);

    AccessModel *rows = document->accessRows;
    if (!rows->rows.isEmpty()) {
        auto *previous = static_cast<Access *>(rows->rows.last());
        const qint64 stay = previous->accessTime().msecsTo(now);
        // Both values are in milliseconds and a limit of 0 or less means no limit. With a limit of
        // 60000, a stay of 60000 is still paired and 60001 is not.
        if (m_maxDuration <= 0 || stay <= m_maxDuration) {
            // Whole seconds, rounded down: 90500 ms is stored as 90. A clock that went backwards
            // gives 0 instead of a negative duration.
            previous->setDuration(int(qMax<qint64>(0, stay / 1000)));
            previous->dbSave();
        } else {
            qCWarning(lcAccess) << objectName() << "Prisustvo ograniceno, zapis nije uparen";
        }
        // A repeat means the last record entered the same area as this gate: if both are 3, the
        // pass is refused unless repeatUsage is set.
        if (previous->enterAreaId() == m_enterAreaId) {
            if (!m_repeatUsage) {
                emit accessDenied(subject);
                qCWarning(lcAccess) << objectName() << "Korisnik: " << subject->id() << subject->name()
                                    << " nije dozvoljeno ponavljanje ulaza/izlaza  ";
                delete row;
                dropMade();
                return;
            }
            qCWarning(lcAccess) << objectName() << "Korisnik: " << subject->id() << subject->name()
                                << " ponovljen ulaz/izlaz";
        }
    }

    bool occupied = false;
    if (m_enterStock) {
        if (!m_enterStock->canOccupy(1)) {
            qCWarning(lcAccess) << objectName() << " zauzet, nema slobodnih mjesta";
            emit accessDenied(subject);
            delete row;
            dropMade();
            return;
        }
        m_enterStock->occupy(1);
        occupied = true;
    }
    bool vacated = false;
    if (m_leaveStock) {
        if (!m_leaveStock->canVacate(1)) {
            qCWarning(lcAccess) << objectName() << " prazan, ne moze se osloboditi mjesto";
            // The place in the entered stock was taken just above and has to be returned, or it
            // would stay occupied without a pass.
            giveBack(occupied, false);
            emit accessDenied(subject);
            delete row;
            dropMade();
            return;
        }
        m_leaveStock->vacate(1);
        vacated = true;
    }
    qCWarning(lcAccess) << objectName() << "Korisnik: " << subject->id() << subject->name() << " dozvoljen prolaz";

    // Kept for the rollback, because an exit changes the status before the save has succeeded.
    const QString statusBefore = document->status();
    // An enter area of 0 makes this gate an exit, which closes the document. Any other area keeps
    // the document in the model, where findOrOpen meets it on the next pass.
    if (m_enterAreaId == 0) {
        document->setStatus(QStringLiteral("ok"));
    } else {
        row->insert(QStringLiteral("enter_area_id"), m_enterAreaId);
        if (!model->rows.contains(document))
            model->add(document);
    }
    if (m_leaveAreaId != 0)
        row->insert(QStringLiteral("leave_area_id"), m_leaveAreaId);
    row->insert(QStringLiteral("subject_id"), subject->id());
    rows->add(row);

    if (!document->dbSave()) {
        qCCritical(lcAccess) << objectName() << "Dokument pristupa NIJE uspjesno sacuvan" << document->id();
        // A refused pass leaves the places and the document as they were.
        giveBack(occupied, vacated);
        rows->removeRecord(row);
        // Only the exit branch changed the status, so only there is it put back.
        if (m_enterAreaId == 0)
            document->setStatus(statusBefore);
        if (made && model->rows.contains(document))
            model->removeRecord(document);
        else
            dropMade();
        return;
    }
    qCDebug(lcAccess) << objectName() << "Dokument pristupa uspjesno sacuvan" << document->id();
    emit accessGranted(subject);
    if (document->status() == QLatin1String("ok")) {
        // The model deletes what it held; a document it never held is deleted here.
        const bool held = model->rows.contains(document);
        // held has to be read before this call, since afterwards the model no longer lists the
        // document and may have deleted it.
        model->removeId(document->id());
        if (!held)
            delete document;
    }
}
