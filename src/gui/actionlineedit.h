#pragma once

#include "lineedit.h"

// A line edit that forms give actions; its class name selects its look in the style sheets.
class ActionLineEdit : public LineEdit
{
    Q_OBJECT

public:
    explicit ActionLineEdit(QWidget *parent = nullptr);
};
