#pragma once

#include <QString>

// A container into which a configured object (path or id) is placed at a location of its own meaning.
class Layout
{
public:
    virtual void add(QString object, int location = 0) = 0;
};
