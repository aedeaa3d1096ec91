#pragma once

#include <QAction>

class Record;

// An action on a record; nothing implements it yet.
class RecordAction : public QAction
{
    Q_OBJECT

public:
    explicit RecordAction(QObject *parent = nullptr);

    virtual bool run(Record *record) = 0;
};
