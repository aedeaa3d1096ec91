#pragma once

#include <QString>

// The operator of a fiscal receipt; drivers map the id to a printer operator number.
class FPUser
{
public:
    int id = 0;
    QString username;
    // Never logged.
    QString password;
    QString name;
};
