#include "guitypes.h"

#include "core/jobmonitor.h"
#include "core/prompt.h"
#include "gui/progressform.h"
#include "gui/promptdialog.h"

#include <QGuiApplication>
#include <QOpenGLContext>

Gui::RasterStart::RasterStart()
    : m_set(!qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION"))
{
    if (m_set)
        qputenv("QT_XCB_GL_INTEGRATION", "none");
}

Gui::RasterStart::~RasterStart()
{
    if (!m_set)
        return;
    // The display reads the variable when it is first asked about OpenGL: asked here, while it is set.
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        QOpenGLContext::supportsThreadedOpenGL();
    qunsetenv("QT_XCB_GL_INTEGRATION");
}

void Gui::registerTypes()
{
    JobMonitor::setFormFactory([]() -> QObject * { return new ProgressForm(); });
    Prompt::setDialogHandler([](const Prompt::Question &question) {
        PromptDialog dialog;
        return Prompt::answerFromMap(dialog.ask(Prompt::toMap(question)));
    });
}
