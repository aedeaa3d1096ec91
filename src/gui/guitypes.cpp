#include "guitypes.h"

#include "gui/progressform.h"
#include "gui/promptdialog.h"

#include <QMetaType>

void Gui::registerTypes()
{
    qRegisterMetaType<ProgressForm *>();
    qRegisterMetaType<PromptDialog *>();
}
