/*
 * Shows the progress of a run in two bars, one for jobs and one for the tasks of the current job.
 * A run goes startProgress, then startJob and nextTask as work advances, then endProgress, which
 * hides the window after a second on success or keeps it open with the close button enabled on an
 * error. After release, the next hide also deletes the window.
 */
#include "progressform.h"
#include "ui_progressform.h"

#include <QMetaType>
#include <QTimer>

ProgressForm::ProgressForm(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::ProgressForm)
    , m_hideTimer(new QTimer(this))
{
    ui->setupUi(this);
    setWindowFlags(Qt::WindowStaysOnTopHint);
    m_hideTimer->setObjectName(QStringLiteral("hideTimer"));
    m_hideTimer->setSingleShot(true);
    m_hideTimer->setInterval(1000);
    connect(m_hideTimer, &QTimer::timeout, this, &QWidget::hide);
}

ProgressForm::~ProgressForm()
{
    delete ui;
}

void ProgressForm::startProgress(QString name, int jobs)
{
    ui->total->setVisible(true);
    ui->current->setVisible(true);
    ui->summary->setVisible(false);
    ui->name->setText(name);
    ui->total->setValue(0);
    // A range of 0 to 0 makes a busy bar, used for a single job; with 3 jobs the bar runs from 0
    // to 3.
    ui->total->setMaximum(jobs == 1 ? 0 : jobs);
    ui->current->setValue(0);
    ui->current->setMaximum(0);
    ui->close->setEnabled(false);
    ui->message->clear();
}

void ProgressForm::startJob(QString name, int tasks)
{
    ui->totalLabel->setText(name);
    // Counts the job as it starts: the first of 3 jobs already shows 1.
    ui->total->setValue(ui->total->value() + 1);
    ui->currentLabel->clear();
    setTaskCount(tasks);
}

void ProgressForm::nextTask(QString name)
{
    ui->currentLabel->setText(name);
    ui->current->setValue(ui->current->value() + 1);
}

void ProgressForm::setTaskCount(int taskCount)
{
    if (taskCount == 1) {
        // One task: a busy indicator in its reset state.
        ui->current->setMaximum(0);
        ui->current->setValue(-1);
    } else {
        ui->current->setMaximum(taskCount);
        ui->current->setValue(0);
    }
    // Swaps in the new count and compares the old one in one atomic step, so a repeated count
    // emits nothing.
    if (m_taskCount.fetchAndStoreOrdered(taskCount) != taskCount)
        emit taskCountChanged(taskCount);
}

void ProgressForm::endProgress(QString message, int error)
{
    ui->total->setVisible(false);
    ui->current->setVisible(false);
    ui->message->setText(message);
    if (error == 0) {
        m_hideTimer->start();
        return;
    }
    ui->summary->setVisible(true);
    ui->close->setEnabled(true);
}

void ProgressForm::release()
{
    m_released = true;
    // A window already hidden gets no further hide event, so its deletion is queued here.
    if (isHidden())
        deleteLater();
}

void ProgressForm::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Deferred, because the window is still inside its own event handler.
    if (m_released)
        deleteLater();
}

void ProgressForm::on_close_clicked()
{
    close();
}

static void registerProgressForm()
{
    qRegisterMetaType<ProgressForm *>();
}
Q_CONSTRUCTOR_FUNCTION(registerProgressForm)
