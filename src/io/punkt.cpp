/*
 * Builds the point with no QObject parent, so no parent deletes it.
 */
#include "punkt.h"

Punkt::Punkt()
    : QObject(nullptr)
{
}
