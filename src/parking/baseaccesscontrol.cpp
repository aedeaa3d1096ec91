/*
 * Passes the parent to QObject; the checking itself belongs to subclasses.
 */
#include "baseaccesscontrol.h"

BaseAccessControl::BaseAccessControl(QObject *parent)
    : QObject(parent)
{
}
