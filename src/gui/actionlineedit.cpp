/*
 * Passes the parent to LineEdit and adds no behaviour itself.
 */
#include "actionlineedit.h"

ActionLineEdit::ActionLineEdit(QWidget *parent)
    : LineEdit(parent)
{
}
