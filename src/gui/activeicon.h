#pragma once

#include "core/object.h"

#include <QIcon>

class QTimer;

// A base icon with a state symbol in a top corner: steady for success, hopping between the corners on a
// beat shared by all instances for the other states. Its slots run in the owning thread only; a worker
// thread invokes them as queued calls.
class ActiveIcon : public Object
{
    Q_OBJECT
    Q_PROPERTY(QIcon icon READ icon WRITE setIcon NOTIFY iconChanged)

public:
    explicit ActiveIcon(QObject *parent = nullptr);

    QIcon icon() const { return m_icon; }
    // The base icon in its disabled look; emits nothing.
    void gray();

    // The beat of every instance: made by the first one, 300 ms, never stopped.
    static QTimer *timer;

signals:
    void iconChanged(QIcon icon);

public slots:
    void setIcon(QIcon icon);
    void clear();
    void clock();
    void busy();
    void success();
    void warning();
    void error();
    void onTimer();
    void setOverIcon(QIcon aIcon);
    void db();
    void alarm();

private:
    bool hasBase() const;
    void moving(const QString &symbol);

    QIcon m_icon;
    QIcon m_alternate;
    QIcon m_base;
    bool m_phase = true;
    bool m_blinking = false;
};
