#pragma once

#include "core/object.h"

// A configurable object with nothing of its own yet.
class Execute : public Object
{
    Q_OBJECT

public:
    explicit Execute(QObject *parent = nullptr);
};
