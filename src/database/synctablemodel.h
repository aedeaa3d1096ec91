#pragma once

#include <QAbstractTableModel>
#include <QObject>

// The common base of every record table, with the meta-object that the template cannot have.
class SyncTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit SyncTableModel(QObject *parent = nullptr);

signals:
    // The last slice of rows taken in slices after a reset is in (SyncTableTemplate::takeSlice).
    void slicesTaken();
};
