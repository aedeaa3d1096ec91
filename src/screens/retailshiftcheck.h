#pragma once

#include <QString>

// The sales screen's shift check: makes sure the newest shift is open, asks for a login when none is, and ends
// the program when the login is refused.
class RetailShiftCheck
{
public:
    // Log lines start with the screen's name.
    static void ensureOpen(const QString &screenName);
};
