#pragma once

#include <QStyledItemDelegate>

// Paints a value as a bar against its row's maximum and edits it in a spin box.
class ProgressSpinBoxDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit ProgressSpinBoxDelegate(QObject *parent = nullptr);

    // The model column holding each row's maximum; -1 for a fixed maximum of 100.
    int maxColumn = -1;

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    double maximum(const QModelIndex &index) const;
};
