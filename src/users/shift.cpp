/*
 * Holds the process's one current shift and the staff rows that belong to it. Loading, on first
 * use or through updateInstance, takes the newest row of table shift or creates one, then copies
 * its id and user name into two values behind a mutex. The current shift is created and replaced
 * on the GUI thread, while other threads can read the copies. Staff changes go to the database as
 * well as to the model in memory.
 */
#include "shift.h"

#include "core/clock.h"
#include "core/serviceowner.h"
#include "database/baza.h"
#include "database/sqlquery.h"
#include "users/guithread.h"
#include "users/shiftusermodel.h"
#include "users/shiftwatch.h"
#include "users/user.h"
#include "users/usermodel.h"
#include "users/userslog.h"

#include <QJsonArray>
#include <QMutexLocker>

Shift *Shift::one = nullptr;
QMutex Shift::s_currentLock;
int Shift::s_currentId = 0;
QString Shift::s_currentUserName;

Shift::Shift()
    : Record(QStringLiteral("shift"))
{
}

Shift::~Shift()
{
    if (one == this)
        one = nullptr;
    delete m_staff;
}

void Shift::loadRecord(const QSqlRecord &record)
{
    Record::loadRecord(record);
    if (!m_staff)
        m_staff = new ShiftUserModel();
    // Staff rows are loaded by shift id, so the base class has to fill the record first.
    m_staff->load(id());
}

QJsonObject Shift::toJsonObject() const
{
    QJsonObject object = Record::toJsonObject();
    if (m_staff)
        object.insert(QStringLiteral("shiftUser"), m_staff->toJsonArray());
    return object;
}

User *Shift::user()
{
    const int userId = value(QStringLiteral("user_id")).toInt();
    qCDebug(lcUsers) << "Ucitavanje korisnika " << userId << "iz smjene" << id();
    User *found = UserModel::instance()->find(userId);
    if (!found)
        qCWarning(lcUsers) << "Nije pronadjen korisnik koji je napravio smjenu";
    return found;
}

void Shift::markForSync()
{
    // A null remote_version is the mark; Korisnik::endShift sets the same when it closes a shift.
    insert(QStringLiteral("remote_version"), QVariant());
    dbSave();
}

void Shift::userJoin(int userId)
{
    qCDebug(lcUsers) << tableName() << "Dodavanje korisnika " << userId << "u smjene " << id();
    auto *row = new ShiftUser();
    row->insert(QStringLiteral("shift_id"), id());
    row->insert(QStringLiteral("user_id"), userId);
    row->dbInsert();
    if (!m_staff)
        m_staff = new ShiftUserModel();
    m_staff->add(row);
}

void Shift::userLeave(int userId)
{
    if (!m_staff)
        return;
    // Runs backwards so that removing a row does not move those still to be visited. The size is
    // checked again on each turn, in case the list has become shorter than the index.
    for (int row = m_staff->rows.size() - 1; row >= 0; --row) {
        if (row >= m_staff->rows.size())
            continue;
        Record *staffRow = m_staff->rows.at(row);
        if (staffRow->value(QStringLiteral("user_id")).toInt() != userId)
            continue;
        qCDebug(lcUsers) << tableName() << "Brisanje korisnika " << userId << "iz smjene " << id();
        qCDebug(lcUsers) << m_staff->objectName() << "Delete row from model";
        const int rowId = staffRow->id();
        // The map must lead back to this very record, since removeId below is given nothing but
        // the id.
        if (m_staff->idMap.value(rowId) != staffRow) {
            qCCritical(lcUsers) << "ID nije pronadjen za brisanje " << rowId;
            continue;
        }
        // Only a row gone from the database leaves the model.
        if (staffRow->dbDelete())
            m_staff->removeId(rowId);
    }
}

// The id is that of a staff row, not of a user; userLeave then goes through all staff rows of the
// same user.
void Shift::removeShiftUser(int id)
{
    Record *row = m_staff ? m_staff->idMap.value(id) : nullptr;
    if (!row) {
        qCWarning(lcUsers) << tableName() << id << "zapis nije pronadjen ";
        return;
    }
    userLeave(row->value(QStringLiteral("user_id")).toInt());
}

Shift *Shift::instance()
{
    if (!one)
        runOnGuiThread([] {
            // Asked again on the GUI thread, as another call may have loaded the shift in the
            // meantime.
            if (!one)
                loadCurrent(true);
        });
    return one;
}

void Shift::updateInstance()
{
    runOnGuiThread([] {
        delete one;
        one = nullptr;
        loadCurrent(false);
        // Emitted last, so that receivers already find the new shift in instance().
        emit ShiftWatch::instance()->currentChanged();
    });
}

void Shift::loadCurrent(bool first)
{
    one = new Shift();
    ServiceOwner::add(one, ServiceOwner::Table);
    one->dbSelectLast();
    if (one->id() != 0) {
        if (first)
            qCDebug(lcUsers) << "Ucitana poslednja smjena" << one->id();
        remember(one);
        return;
    }
    qCCritical(lcUsers) << (first ? "Smjena automatski napravljena" : "Smjena automatski azurirana");
    // The schema requires a user and a start time: the first shift is the first user's, starting now.
    auto firstUser = [] {
        SqlQuery query(Baza::instance()->threadConnection());
        return query.exec(QStringLiteral("SELECT MIN(id) FROM user")) && query.next() ? query.value(0).toInt() : 0;
    };
    int userId = firstUser();
    // No user found: bringing up the user model may add one, so the table is asked a second time.
    // If there is still none, user_id stays unset.
    if (userId == 0) {
        UserModel::instance();
        userId = firstUser();
    }
    if (userId != 0)
        one->insert(QStringLiteral("user_id"), userId);
    one->insert(QStringLiteral("start"), Clock::now());
    one->dbInsert();
    remember(one);
}

void Shift::remember(Shift *shift)
{
    // Read from the table: a user made at this start is in the user model only from the next start.
    SqlQuery query(Baza::instance()->threadConnection());
    query.prepare(QStringLiteral("SELECT username FROM user WHERE id = ?"));
    query.addBindValue(shift->value(QStringLiteral("user_id")).toInt());
    const QString username = query.exec() && query.next() ? query.value(0).toString() : QString();
    // The lock is taken after the query, so readers wait only for two assignments, and id and name
    // change together.
    QMutexLocker lock(&s_currentLock);
    s_currentId = shift->id();
    s_currentUserName = username;
}

int Shift::currentId()
{
    QMutexLocker lock(&s_currentLock);
    return s_currentId;
}

QString Shift::currentUserName()
{
    QMutexLocker lock(&s_currentLock);
    return s_currentUserName;
}

QDebug operator<<(QDebug debug, const Shift &shift)
{
    QDebugStateSaver saver(debug);
    debug.nospace().noquote() << "Shift: " << shift.id();
    return debug;
}
