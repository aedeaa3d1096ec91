#pragma once

#include "core/object.h"

#include <QAtomicInteger>
#include <QString>

#include <functional>

// Progress of long work in progress, jobs and tasks: logged, and shown in its window when the program has one.
// Every step may be reported from any thread; the window only runs in the thread that made the monitor.
class JobMonitor : public Object
{
    Q_OBJECT
    Q_PROPERTY(bool showForm READ showForm WRITE setShowForm NOTIFY showFormChanged)
    Q_PROPERTY(int taskCount READ taskCount WRITE setTaskCount NOTIFY taskCountChanged)

public:
    Q_INVOKABLE explicit JobMonitor(QObject *parent = nullptr);
    ~JobMonitor() override;

    using FormFactory = std::function<QObject *()>;
    // How the widget library makes the window; it registers this at start. An empty factory: no window.
    static void setFormFactory(FormFactory factory);

    bool showForm() const { return m_showForm.loadAcquire() != 0; }
    int taskCount() const;
    // The window, or null without one (no widget library, no QApplication, or made off its thread).
    QObject *form() const { return m_form; }

signals:
    void guiStartProgress(QString name = QStringLiteral("Progress"), int jobs = 1);
    void guiStartJob(QString name = QStringLiteral("Job"), int tasks = 1);
    void guiNextTask(QString name = QString());
    void guiEndProgress(QString message = QString(), int error = 0);
    void guiShow();
    void guiHide();
    void showFormChanged(bool showForm);
    void taskCountChanged(int taskCount);

public slots:
    void startProgress(QString name = QStringLiteral("Progress"), int jobs = 1);
    void startJob(QString name = QStringLiteral("Job"), int tasks = 1);
    void nextTask(QString name = QString());
    void endProgress(QString message = QString(), int error = 0);
    void setShowForm(bool showForm);
    void setTaskCount(int taskCount);

private:
    QObject *m_form = nullptr;
    QAtomicInteger<int> m_showForm { 1 };
};
