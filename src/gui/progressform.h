#pragma once

#include <QAtomicInteger>
#include <QString>
#include <QWidget>

class QTimer;

namespace Ui {
class ProgressForm;
}

// The window of a progress monitor: progress name, job and task bars, and the message of a failed end.
class ProgressForm : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(int taskCount READ taskCount WRITE setTaskCount NOTIFY taskCountChanged)

public:
    Q_INVOKABLE explicit ProgressForm(QWidget *parent = nullptr);
    ~ProgressForm() override;

    int taskCount() const { return m_taskCount.loadAcquire(); }

signals:
    void taskCountChanged(int taskCount);

public slots:
    void startProgress(QString name = QStringLiteral("Progress"), int jobs = 1);
    void startJob(QString name = QStringLiteral("Job"), int tasks = 1);
    void nextTask(QString name = QString());
    void endProgress(QString message = QString(), int error = 0);
    void setTaskCount(int taskCount);
    // Called when the monitor goes: the window deletes itself once it is hidden.
    void release();

protected:
    void hideEvent(QHideEvent *event) override;

private slots:
    void on_close_clicked();

private:
    Ui::ProgressForm *ui;
    QTimer *m_hideTimer;
    QAtomicInteger<int> m_taskCount { 0 };
    bool m_released = false;
};
