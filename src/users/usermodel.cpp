/*
 * Keeps the users of table user in memory, loaded at the first call of instance(). That call
 * creates the model on the GUI thread; load() writes two default users when the table is empty,
 * and find() reads the table again when it does not know an id. The rows and idMap of the base
 * class are the shared state: a synchronisation snapshot goes through update() into updateMap(),
 * while the default users are written to the table alone and enter the model with a later reload.
 */
#include "usermodel.h"

#include "core/serviceowner.h"
#include "database/baza.h"
#include "database/sqlquery.h"
#include "database/sqlscript.h"
#include "users/guithread.h"
#include "users/userslog.h"

#include <QFile>
#include <QSettings>
#include <QSqlError>
#include <QSqlRecord>
#include <QThread>

UserModel *UserModel::one = nullptr;

namespace {

QString userSetting(const QString &key, const QString &fallback)
{
    const QString path = qEnvironmentVariable("KASA_CONFIG", QStringLiteral("kasa.conf"));
    if (!QFile::exists(path))
        return fallback;
    return QSettings(path, QSettings::IniFormat).value(QStringLiteral("UserModel/") + key, fallback).toString();
}

} // namespace

QString UserModel::rootPassword()
{
    return userSetting(QStringLiteral("rootPassword"), QStringLiteral("vellido"));
}

QString UserModel::secondUserName()
{
    return userSetting(QStringLiteral("secondUserName"), QStringLiteral("kasa"));
}

QString UserModel::secondUserPassword()
{
    return userSetting(QStringLiteral("secondUserPassword"), secondUserName());
}

UserModel::UserModel(QObject *parent)
    : SyncTableTemplate<User>(parent)
{
    setObjectName(QStringLiteral("UserModel"));
}

UserModel::~UserModel()
{
    // Only the model that instance() hands out clears the pointer; destroying another UserModel,
    // which the public constructor permits, leaves it in place.
    if (one == this)
        one = nullptr;
}

UserModel *UserModel::instance()
{
    if (!one) {
        runOnGuiThread([] {
            // Another thread may have had the model created while this one waited for the GUI
            // thread, so the test is repeated here.
            if (one)
                return;
            // Stored before the load, so code run during the load reaches the same model.
            one = new UserModel();
            ServiceOwner::add(one, ServiceOwner::Table);
            one->load();
        });
    }
    return one;
}

void UserModel::load()
{
    qCDebug(lcUsers) << objectName() << "Učitavanje korisnika...";
    if (!loadRows(QStringLiteral("SELECT * FROM user"))) {
        qCCritical(lcUsers) << objectName() << "Greska ucitavanja korisnika iz baze";
        return;
    }
    // Reached only after a successful read: a failed query has returned above, so it is not
    // mistaken for an empty table and writes no default users.
    if (!rows.isEmpty())
        return;
    qCDebug(lcUsers) << objectName() << "Kreiranje root korisnika";
    insertDefaultUser(QStringLiteral("morvant"), rootPassword());
    insertDefaultUser(secondUserName(), secondUserPassword());
}

User *UserModel::find(int id)
{
    // Zero or a negative id, such as a missing field read as 0, gets null without a query.
    if (id <= 0)
        return nullptr;
    if (Record *found = idMap.value(id))
        return static_cast<User *>(found);
    // Only the model's own thread reloads it: a worker waiting here for the GUI thread could wait for ever.
    if (QThread::currentThread() != thread())
        return nullptr;
    qCDebug(lcUsers) << objectName() << "Korisnik" << id << "nije u modelu, ponovno ucitavanje";
    if (!loadRows(QStringLiteral("SELECT * FROM user"))) {
        qCCritical(lcUsers) << objectName() << "Greska ucitavanja korisnika iz baze";
        return nullptr;
    }
    return static_cast<User *>(idMap.value(id));
}

bool UserModel::insertDefaultUser(const QString &username, const QString &password)
{
    SqlQuery query(Baza::instance()->threadConnection());
    query.prepare(QStringLiteral("INSERT INTO user (username, password_hash) VALUES (?, ?)"));
    // Name and digest are bound, so a quote in a configured name stays part of the value.
    query.addBindValue(username);
    query.addBindValue(User::passwordDigest(password));
    if (!query.exec()) {
        // The error text may quote the statement's values: the digest is masked.
        const QString digest = User::passwordDigest(password);
        qCCritical(lcUsers) << objectName() << "Greska kreiranja korisnika" << username
                            << SqlScript::masked(query.lastError().text(), { digest });
        return false;
    }
    qCDebug(lcUsers) << objectName() << "Kreiran korisnik " << username;
    return true;
}

int UserModel::columnCount(const QModelIndex &) const
{
    return 5;
}

QVariant UserModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || role != Qt::DisplayRole)
        return QVariant();
    const User *user = at(index.row());
    if (!user)
        return QVariant();
    switch (index.column()) {
    case 0:
        return user->id();
    case 1:
        return user->value(QStringLiteral("username"));
    case 4:
        return user->value(QStringLiteral("version")).toInt();
    default:
        return QVariant();
    }
}

void UserModel::update(QJsonArray array)
{
    qCDebug(lcUsers) << objectName() << "json update" << array.size();
    QMap<int, Record *> map;
    for (const QJsonValue &element : qAsConst(array)) {
        auto *user = new User();
        user->loadJsonObject(element.toObject());
        // No empty address is ever written: several users without one hold null.
        if (user->value(QStringLiteral("email")).toString().isEmpty())
            user->remove(QStringLiteral("email"));
        // A snapshot may name an id twice: the later element wins, and the earlier record is
        // deleted before its map entry is overwritten, or it would leak. At the first occurrence
        // the lookup gives null and delete does nothing.
        delete map.value(user->id());
        map.insert(user->id(), user);
    }
    updateMap(map);
}
