#pragma once

#include "database/synctabletemplate.h"
#include "users/user.h"

#include <QJsonArray>

// The users of table user as a table model for the whole process; creates the two default users when the table
// is empty and takes the synchronisation server's snapshot of users.
class UserModel : public SyncTableTemplate<User>
{
    Q_OBJECT

public:
    static UserModel *instance();
    static UserModel *one;

    // The default users written to an empty table: the root user "morvant" and a second one. Read from the
    // group "UserModel" of the settings file (KASA_CONFIG, default "kasa.conf"); the defaults below otherwise.
    static QString rootPassword();
    static QString secondUserName();
    static QString secondUserPassword();

    explicit UserModel(QObject *parent = nullptr);
    ~UserModel() override;

    void load();
    // The user with that id; a user made after the load (the default users of a first start, one added in the
    // user management) is read from the table first. Null when the table has no such user.
    User *find(int id);

    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

public slots:
    void update(QJsonArray array);

private:
    bool insertDefaultUser(const QString &username, const QString &password);
};
