#pragma once

#include <QSqlRelationalDelegate>

// A relational delegate that stores NULL for an emptied editor and shows NULL as nothing chosen.
class NullSqlRelationalDelegate : public QSqlRelationalDelegate
{
    Q_OBJECT

public:
    explicit NullSqlRelationalDelegate(QObject *parent = nullptr);

    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
};
