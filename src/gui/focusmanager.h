#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>

// Remembers which widget should have the keyboard focus and gives it back on request.
class FocusManager : public QObject
{
    Q_OBJECT

public:
    static FocusManager *instance();

    void addFocusWidget(QWidget *widget);
    void setCurrentFocus(QWidget *widget);
    void returnFocus();

private:
    explicit FocusManager(QObject *parent = nullptr);

    static FocusManager *one;

    QList<QPointer<QWidget>> m_widgets;
    QPointer<QWidget> m_current;
};
