#include "guitypes.h"

#include "core/jobmonitor.h"
#include "core/prompt.h"
#include "gui/progressform.h"
#include "gui/promptdialog.h"

void Gui::registerTypes()
{
    JobMonitor::setFormFactory([]() -> QObject * { return new ProgressForm(); });
    Prompt::setDialogHandler([](const Prompt::Question &question) {
        PromptDialog dialog;
        return Prompt::answerFromMap(dialog.ask(Prompt::toMap(question)));
    });
}
