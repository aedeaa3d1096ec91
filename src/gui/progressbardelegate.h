#pragma once

#include <QStyledItemDelegate>

// Paints a cell's time as a bar that fills over the hour after it, labelled with the time.
class ProgressBarDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit ProgressBarDelegate(QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};
