#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>

class QWidget;

// Windows opened over another window (the forms and dialogs of the menus) on a till that may run without a
// window manager: each opens centred over the window that opened it, closes with Esc, and hands the keyboard
// back to that window when it goes. The program's first windows, opened over none, are left as they are.
class OpenedWindows : public QObject
{
    Q_OBJECT

public:
    // Watches every window of the application from now on; once per process, later calls do nothing.
    static void install();

    // The window that was active when this one first showed; null for a window opened over none.
    static QWidget *opener(const QWidget *window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit OpenedWindows(QObject *parent);

    void firstShow(QWidget *window);
    void hidden(QWidget *window);

    QHash<const QWidget *, QPointer<QWidget>> m_openers;
};
