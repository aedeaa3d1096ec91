#include "shiftwatch.h"

ShiftWatch *ShiftWatch::instance()
{
    static ShiftWatch *one = new ShiftWatch();
    return one;
}
