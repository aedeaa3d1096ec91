#pragma once

#include <QItemDelegate>

// Marks cells as read-only: no editor is ever opened for them.
class NoEditDelegate : public QItemDelegate
{
    Q_OBJECT

public:
    explicit NoEditDelegate(QObject *parent = nullptr);

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};
