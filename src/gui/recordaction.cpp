/*
 * Passes the parent to QAction, which makes it the action's owner.
 */
#include "recordaction.h"

RecordAction::RecordAction(QObject *parent)
    : QAction(parent)
{
}
