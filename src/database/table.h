#pragma once

#include <QObject>

// A table object with nothing of its own yet.
class Table : public QObject
{
    Q_OBJECT

public:
    explicit Table(QObject *parent = nullptr);
};
