/*
 * Ties the record to table shift_user and prints it to a debug stream by its id.
 */
#include "shiftuser.h"

ShiftUser::ShiftUser()
    : Record(QStringLiteral("shift_user"))
{
}

ShiftUser::~ShiftUser() = default;

QDebug operator<<(QDebug debug, const ShiftUser &user)
{
    QDebugStateSaver saver(debug);
    debug.nospace().noquote() << "Zaposleni u smjeni: " << user.id() << " - TODO";
    return debug;
}
