/*
 * Logs the progress of long work and passes each step on as a signal to an optional window. The
 * window comes from a registered factory and is known here only as a QObject, so it is wired by
 * slot names and read through a property. The factory has to be registered before a monitor is
 * made, because the constructor asks for the window once. Without a window the steps are still
 * logged and emitted.
 */
#include "jobmonitor.h"
#include "core/corelog.h"

#include <QCoreApplication>
#include <QDebug>
#include <QMetaObject>
#include <QMutex>
#include <QThread>

namespace {

// Guards s_factory, which may be registered in one thread while another makes a monitor.
QMutex s_factoryMutex;
JobMonitor::FormFactory s_factory;

// The window class lives in the widget library, which registers its factory.
QObject *newForm()
{
    const QCoreApplication *app = QCoreApplication::instance();
    // The application class is tested by name, which needs no link to the widget library. Widgets
    // may only be made in the application's thread, so a monitor made elsewhere gets no window.
    if (!app || !app->inherits("QApplication") || QThread::currentThread() != app->thread())
        return nullptr;
    JobMonitor::FormFactory factory;
    {
        QMutexLocker lock(&s_factoryMutex);
        factory = s_factory;
    }
    // The copy is called after the lock is released, so making a window does not hold up or
    // deadlock a call to setFormFactory().
    return factory ? factory() : nullptr;
}

} // namespace

JobMonitor::JobMonitor(QObject *parent)
    : Object(parent)
    , m_form(newForm())
{
    if (!m_form)
        return;
    is(QStringLiteral("ProgressForm"), m_form);
    // These connections are direct in the window's thread and queued from another one, so the
    // window's slots run in its own thread.
    connect(this, SIGNAL(objectNameChanged(QString)), m_form, SLOT(setWindowTitle(QString)));
    connect(this, SIGNAL(guiStartProgress(QString, int)), m_form, SLOT(startProgress(QString, int)));
    connect(this, SIGNAL(guiStartJob(QString, int)), m_form, SLOT(startJob(QString, int)));
    connect(this, SIGNAL(guiNextTask(QString)), m_form, SLOT(nextTask(QString)));
    connect(this, SIGNAL(guiEndProgress(QString, int)), m_form, SLOT(endProgress(QString, int)));
    connect(this, SIGNAL(taskCountChanged(int)), m_form, SLOT(setTaskCount(int)));
    connect(this, SIGNAL(guiShow()), m_form, SLOT(show()));
    connect(this, SIGNAL(guiHide()), m_form, SLOT(hide()));
}

void JobMonitor::setFormFactory(FormFactory factory)
{
    QMutexLocker lock(&s_factoryMutex);
    s_factory = std::move(factory);
}

JobMonitor::~JobMonitor()
{
    // The window outlives the monitor until it is hidden, so that it can finish its hide after a success.
    if (m_form)
        QMetaObject::invokeMethod(m_form, "release", Qt::AutoConnection);
}

int JobMonitor::taskCount() const
{
    // The monitor keeps no count of its own: the window's property is the only store, and without
    // a window the answer is 0.
    return m_form ? m_form->property("taskCount").toInt() : 0;
}

void JobMonitor::startProgress(QString name, int jobs)
{
    qCDebug(lcCore) << objectName() << "Starting action " << name << jobs << " job(s)";
    emit guiStartProgress(name, jobs);
    // The window is shown after it got the name and the job count, so it does not appear with old
    // values.
    if (showForm())
        emit guiShow();
}

void JobMonitor::startJob(QString name, int tasks)
{
    qCDebug(lcCore) << objectName() << "Starting joob " << name << tasks << " task(s)";
    emit guiStartJob(name, tasks);
}

void JobMonitor::nextTask(QString name)
{
    if (!name.isEmpty())
        qCDebug(lcCore) << objectName() << "Starting task " << name;
    emit guiNextTask(name);
}

void JobMonitor::endProgress(QString message, int error)
{
    if (!message.isEmpty())
        qCWarning(lcCore) << objectName() << "kraj operacije, poruka:" << message;
    else
        qCDebug(lcCore) << objectName() << "kraj operacije.";
    emit guiEndProgress(message, error);
}

void JobMonitor::setShowForm(bool showForm)
{
    if (showForm)
        emit guiShow();
    else
        emit guiHide();
    // The show or hide request above goes out at each call, but the change signal only when the
    // flag flips: setShowForm(true) on a new monitor emits guiShow alone. The atomic exchange lets
    // just one of several threads see the flip.
    if (m_showForm.fetchAndStoreOrdered(showForm ? 1 : 0) != (showForm ? 1 : 0))
        emit showFormChanged(showForm);
}

void JobMonitor::setTaskCount(int taskCount)
{
    emit taskCountChanged(taskCount);
}
