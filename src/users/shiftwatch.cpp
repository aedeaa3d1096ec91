/*
 * Hands out the process's one ShiftWatch, which ownedSingleton makes through the lambda.
 */
#include "shiftwatch.h"

#include "core/singleton.h"

ShiftWatch *ShiftWatch::one = nullptr;

ShiftWatch *ShiftWatch::instance()
{
    return ownedSingleton(one, ServiceOwner::Lasting, [] { return new ShiftWatch(); });
}
