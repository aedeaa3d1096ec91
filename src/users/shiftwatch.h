#pragma once

#include <QObject>

// Tells the windows that show the current shift when another row has become it.
class ShiftWatch : public QObject
{
    Q_OBJECT

public:
    static ShiftWatch *instance();

signals:
    void currentChanged();

private:
    ShiftWatch() = default;

    static ShiftWatch *one;
};
