#pragma once

#include "fuel/valuelogger.h"

class QTimer;

// A value logger that reports 220 on a timer: its rows show when the application was running.
class PowerLogger : public ValueLogger
{
    Q_OBJECT
    Q_PROPERTY(int interval READ getInterval WRITE setInterval NOTIFY intervalChanged)

public:
    Q_INVOKABLE explicit PowerLogger(QObject *parent = nullptr);

    int getInterval() const;
    bool isRunning() const;

signals:
    void intervalChanged(int interval);

public slots:
    void setInterval(int interval);
    void setValueOn();

private:
    QTimer *m_timer = nullptr;
};
