/*
 * Keeps one user in memory, carries that user to and from table user, and opens and closes work
 * shifts in table shift. The methods that run statements return nothing: the outcome shows in the
 * log and in the changed fields. Equal lozinka and hashLozinke mean an unchanged password; a
 * difference marks a newly typed one. Rights are 64 bits wide here but 32 in the column, and two
 * conversion helpers bridge that. Starting a shift first closes the open ones, then has Shift load
 * the new row as the current shift.
 */
#include "korisnik.h"

#include "core/clock.h"
#include "core/prompt.h"
#include "database/baza.h"
#include "database/sqlquery.h"
#include "database/sqlscript.h"
#include "users/shift.h"
#include "users/user.h"
#include "users/userslog.h"

#include <QSqlError>
#include <QSqlRecord>
#include <QVariant>

namespace {

QSqlDatabase defaultConnection()
{
    return QSqlDatabase::database();
}

// The column holds the mask's low 32 bits as a signed number, so every mask the column can hold round-trips.
QVariant rightsForColumn(unsigned long long rights)
{
    // A mask of 0x80000001, 2147483649 unsigned, is stored as -2147483647.
    return QVariant(qint32(quint32(rights & 0xffffffffULL)));
}

// The server's text with the statement's digests masked; the statement itself is logged with its markers only.
void logFailure(const SqlQuery &query, const QStringList &digests = QStringList())
{
    qCCritical(lcUsers).noquote() << SqlScript::masked(query.lastError().text(), digests);
    qCWarning(lcUsers).noquote() << query.lastQuery();
}

} // namespace

unsigned long long Korisnik::rightsFromColumn(const QVariant &value)
{
    // The cut to 32 bits comes first, so 4294967295 and -1 in the column both give a mask with all
    // 64 bits set. A null column gives 0.
    return static_cast<unsigned long long>(static_cast<long long>(static_cast<qint32>(value.toLongLong())));
}

// The object takes the digest and the new row's id only after the statement has succeeded; on
// failure its fields stay as they were.
void Korisnik::insert()
{
    const QString digest = User::passwordDigest(lozinka);
    SqlQuery query(defaultConnection());
    query.prepare(QStringLiteral("INSERT INTO user (username, password_hash, visible, active, flags) "
                                 "VALUES (:pUser, :pPass, :pVis, :pAct, :pFlag)"));
    query.bindValue(QStringLiteral(":pUser"), korisnickoIme);
    query.bindValue(QStringLiteral(":pPass"), digest);
    query.bindValue(QStringLiteral(":pVis"), vidljiv ? 1 : 0);
    query.bindValue(QStringLiteral(":pAct"), aktivan ? 1 : 0);
    query.bindValue(QStringLiteral(":pFlag"), rightsForColumn(prava));
    if (!query.exec()) {
        logFailure(query, { digest });
        return;
    }
    qCCritical(lcUsers).noquote() << "Novi korisnik: " + korisnickoIme;
    id = query.lastInsertId().toInt();
    lozinka = digest;
    hashLozinke = digest;
}

void Korisnik::save()
{
    // Hashing a digest again would lock the user out, so this happens only when lozinka was
    // changed. Afterwards both members hold the digest that the statement binds.
    if (lozinka != hashLozinke) {
        hashLozinke = User::passwordDigest(lozinka);
        lozinka = hashLozinke;
    }
    SqlQuery query(defaultConnection());
    query.prepare(QStringLiteral("UPDATE user SET username = :pKor, active = :pAct, visible = :pVid, "
                                 "password_hash = :pLoz, flags = :pPra WHERE id = :pIDK"));
    query.bindValue(QStringLiteral(":pKor"), korisnickoIme);
    query.bindValue(QStringLiteral(":pAct"), aktivan ? 1 : 0);
    query.bindValue(QStringLiteral(":pVid"), vidljiv ? 1 : 0);
    query.bindValue(QStringLiteral(":pLoz"), lozinka);
    query.bindValue(QStringLiteral(":pPra"), rightsForColumn(prava));
    query.bindValue(QStringLiteral(":pIDK"), id);
    if (!query.exec()) {
        logFailure(query, { lozinka });
        return;
    }
    qCCritical(lcUsers).noquote() << "Promijenjeni podaci za korisnika: " + korisnickoIme;
}

// Deletes only after the question is accepted. The object keeps its id and fields even when the
// row is gone.
void Korisnik::remove()
{
    Prompt::Question question;
    question.kind = Prompt::Confirm;
    question.title = QStringLiteral("Brisanje zapisa");
    question.label
        = QStringLiteral("Da li ste sigurni da zelite da obrisete korisnika ") + korisnickoIme + QStringLiteral("?");
    question.okText = QStringLiteral("obriši");
    question.cancelText = QStringLiteral("odustani");
    if (!Prompt::ask(question).accepted)
        return;
    SqlQuery query(defaultConnection());
    query.prepare(QStringLiteral("DELETE from user where id = :pIDK"));
    query.bindValue(QStringLiteral(":pIDK"), id);
    if (!query.exec()) {
        logFailure(query);
        return;
    }
    qCCritical(lcUsers).noquote() << "Obrisan korisnik: " + korisnickoIme;
}

// Both digests are taken before the typed texts are dropped. The old password is checked by the
// statement itself, whose WHERE matches only while the stored digest is the old one, so no
// separate read is needed.
void Korisnik::promjenaLozinke()
{
    const QString newDigest = User::passwordDigest(lozinka);
    const QString oldDigest = User::passwordDigest(staraLozinka);
    // The typed passwords are not kept past this call.
    staraLozinka.clear();
    // Back to the known digest, so that a failed change leaves lozinka equal to hashLozinke and a
    // later save does not hash it.
    lozinka = hashLozinke;
    SqlQuery query(defaultConnection());
    query.prepare(QStringLiteral("UPDATE user SET password_hash = :pNew WHERE id = :pId AND password_hash = :pOld"));
    query.bindValue(QStringLiteral(":pNew"), newDigest);
    query.bindValue(QStringLiteral(":pId"), id);
    query.bindValue(QStringLiteral(":pOld"), oldDigest);
    if (!query.exec()) {
        logFailure(query, { newDigest, oldDigest });
        return;
    }
    // No row was changed, which is taken to mean that the old password did not match.
    if (query.numRowsAffected() < 1) {
        qCCritical(lcUsers).noquote() << "Pogrešna stara lozinka " + korisnickoIme;
        return;
    }
    // The stored digest is the new one now, so a later save writes it unchanged.
    hashLozinke = newDigest;
    lozinka = newDigest;
    qCCritical(lcUsers).noquote() << "Promijenjena lozinka za korisnika: " + korisnickoIme;
}

void Korisnik::Odjavi()
{
    // Logged before the id and name are cleared; a second call finds id 0 and logs nothing.
    if (id != 0)
        qCCritical(lcUsers).noquote() << "Odjavljen korisnik: " + korisnickoIme;
    id = 0;
    korisnickoIme.clear();
    naslov.clear();
    lozinka.clear();
    aktivan = true;
    vidljiv = false;
    prava = 0;
}

// Fills the fields only when exactly one row matches; a failed query counts as none, and the
// object then keeps what it held.
void Korisnik::load(int userId)
{
    SqlQuery query(defaultConnection());
    query.prepare(QStringLiteral("SELECT * FROM user WHERE id = ?"));
    query.addBindValue(userId);
    int found = 0;
    QSqlRecord row;
    if (query.exec()) {
        while (query.next()) {
            // The record is copied while the query stands on it, since after the loop the query is
            // past the last row.
            if (++found == 1)
                row = query.record();
        }
    }
    if (found != 1) {
        qCWarning(lcUsers).noquote() << "Nije pronadjen korisnik id = " + QString::number(userId);
        return;
    }
    id = row.value(QStringLiteral("id")).toInt();
    prava = rightsFromColumn(row.value(QStringLiteral("flags")));
    aktivan = row.value(QStringLiteral("active")).toInt() != 0;
    vidljiv = row.value(QStringLiteral("visible")).toInt() != 0;
    korisnickoIme = row.value(QStringLiteral("username")).toString();
    hashLozinke = row.value(QStringLiteral("password_hash")).toString();
    lozinka = hashLozinke;
}

void Korisnik::endShift()
{
    QSqlDatabase db = defaultConnection();
    SqlQuery open(db);
    // The left join keeps a shift whose user row is missing; its name is then empty in the log.
    if (!open.exec(QStringLiteral("SELECT shift.id, shift.user_id, shift.`start`, user.username FROM shift "
                                  "LEFT JOIN user ON user.id = shift.user_id WHERE shift.`end` IS NULL"))) {
        qCCritical(lcUsers).noquote() << "Greška završavanja smjene: " + open.lastError().text();
        return;
    }
    QList<QPair<qlonglong, QString>> shifts;
    while (open.next()) {
        qCDebug(lcUsers) << "Smjena" << open.value(0) << "korisnik" << open.value(1) << "pocetak" << open.value(2);
        shifts.append({ open.value(0).toLongLong(), open.value(3).toString() });
    }
    if (shifts.isEmpty())
        return;
    // Every open shift ends, or none does.
    Baza *baza = Baza::instance();
    const bool begun = baza->beginTransaction(db);
    SqlQuery end(db);
    end.prepare(QStringLiteral("UPDATE shift SET `end` = ?, remote_version = NULL WHERE id = ?"));
    QString error;
    // One time is taken for the whole run, so shifts closed together get the same end.
    const QDateTime now = Clock::now();
    for (const auto &shift : qAsConst(shifts)) {
        end.addBindValue(now);
        end.addBindValue(shift.first);
        if (!end.exec()) {
            error = end.lastError().text();
            break;
        }
    }
    if (begun) {
        if (!error.isEmpty())
            baza->rollbackTransaction(db);
        // The commit is tried only when no update failed. A failed commit leaves error empty, so
        // its text comes from the connection.
        if (!error.isEmpty() || !baza->commitTransaction(db)) {
            qCCritical(lcUsers).noquote()
                << "Greška završavanja smjene: " + (error.isEmpty() ? db.lastError().text() : error);
            return;
        }
    } else if (!error.isEmpty()) {
        qCCritical(lcUsers).noquote() << "Greška završavanja smjene: " + error;
        return;
    }
    for (const auto &shift : qAsConst(shifts))
        qCInfo(lcUsers).noquote() << "Korisnik: " + shift.second + " završio smjenu";
}

void Korisnik::startShift()
{
    endShift();
    QSqlDatabase db = defaultConnection();
    // Shifts are numbered on from the last one; a table that never had a number starts at 1.
    SqlQuery last(db);
    if (!last.exec(QStringLiteral("SELECT MAX(`number`) FROM shift")) || !last.next()) {
        qCCritical(lcUsers).noquote() << last.lastError().text();
        return;
    }
    SqlQuery query(db);
    query.prepare(QStringLiteral("INSERT INTO shift( `number`, user_id, `start`) VALUES (:pNumber, :pID, :pNow)"));
    // MAX over a table without numbers still returns one row holding null, which toInt reads as 0,
    // so the first number is 1; after 41 comes 42.
    query.bindValue(QStringLiteral(":pNumber"), last.value(0).toInt() + 1);
    query.bindValue(QStringLiteral(":pID"), id);
    query.bindValue(QStringLiteral(":pNow"), Clock::now());
    if (!query.exec()) {
        qCCritical(lcUsers).noquote() << query.lastError().text();
        return;
    }
    // Has to come before instance() below, which could otherwise still return the previous shift.
    // Pointers to that one are invalid from here on.
    Shift::updateInstance();
    // The user who takes the shift works in it.
    Shift *shift = Shift::instance();
    if (shift->id() != 0 && shift->value(QStringLiteral("user_id")).toInt() == id)
        shift->userJoin(id);
    qCInfo(lcUsers).noquote() << "Korisnik: " + korisnickoIme + " preuzeo smjenu";
}

void Korisnik::Smjena()
{
    startShift();
}

void Korisnik::loadFromShift()
{
    SqlQuery query(defaultConnection());
    // Of several open shifts the one with the highest id counts. With none open, the object stays
    // as it is.
    if (!query.exec(QStringLiteral("SELECT user_id FROM shift WHERE `end` IS NULL ORDER BY id DESC")) || !query.next())
        return;
    load(query.value(0).toInt());
    qCWarning(lcUsers).noquote() << "Korisnik: " + korisnickoIme + " nastavio smjenu";
}
