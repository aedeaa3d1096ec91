#pragma once

#include "database/record.h"

#include <QDebug>
#include <QMutex>
#include <QString>

class ShiftUserModel;
class User;

// A work shift, a row of table shift, with the users working in it. The newest row is the process's current
// shift: a pointer from instance() is valid only until the next updateInstance(); code that keeps shift data
// across that, or hands it to another thread, takes currentId() and currentUserName() instead.
class Shift : public Record
{
public:
    Shift();
    ~Shift() override;

    void loadRecord(const QSqlRecord &record) override;
    QJsonObject toJsonObject() const override;

    // The user who took the shift, from the user model; null when the model has none.
    User *user();
    // Marks the shift to be sent to the server again.
    void markForSync();
    void userJoin(int userId);
    void userLeave(int userId);
    void removeShiftUser(int id);

    ShiftUserModel *staff() const { return m_staff; }

    static Shift *instance();
    static void updateInstance();
    // The current shift's id and user name as they were when it was last loaded; safe from any thread.
    static int currentId();
    static QString currentUserName();

    static Shift *one;

private:
    // Loads the newest row into a new current shift; an empty table gets a first shift. The first load of
    // the process logs what it found, a replacement only what it had to create.
    static void loadCurrent(bool first);
    static void remember(Shift *shift);

    ShiftUserModel *m_staff = nullptr;

    static QMutex s_currentLock;
    static int s_currentId;
    static QString s_currentUserName;
};

QDebug operator<<(QDebug debug, const Shift &shift);
