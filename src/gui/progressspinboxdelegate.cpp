/*
 * Draws a numeric cell as a percentage bar and edits it in a QDoubleSpinBox. Both painting and
 * editing take their upper limit from maximum(), which reads the row's cell in maxColumn or falls
 * back to 100. The view creates the editor, fills it, and hands its value back through
 * setModelData.
 */
#include "progressspinboxdelegate.h"

#include <QDoubleSpinBox>
#include <QPainter>
#include <QProgressBar>

#include <cmath>

ProgressSpinBoxDelegate::ProgressSpinBoxDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

double ProgressSpinBoxDelegate::maximum(const QModelIndex &index) const
{
    if (maxColumn == -1)
        return 100;
    // An empty or non-numeric cell reads as 0, which leaves the editor no room above 0 and the
    // painted bar empty.
    return index.sibling(index.row(), maxColumn).data(Qt::EditRole).toDouble();
}

QWidget *ProgressSpinBoxDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &,
                                               const QModelIndex &index) const
{
    auto *editor = new QDoubleSpinBox(parent);
    editor->setFrame(false);
    editor->setMinimum(0);
    editor->setMaximum(maximum(index));
    editor->setValue(index.data(Qt::DisplayRole).toDouble());
    return editor;
}

void ProgressSpinBoxDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    // Drops the fraction towards zero: 7.9 opens as 7.
    if (auto *spin = qobject_cast<QDoubleSpinBox *>(editor))
        spin->setValue(std::trunc(index.data(Qt::EditRole).toDouble()));
}

void ProgressSpinBoxDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    auto *spin = qobject_cast<QDoubleSpinBox *>(editor);
    if (!spin)
        return;
    // Takes in text that is still being typed, so that value() is up to date.
    spin->interpretText();
    model->setData(index, spin->value(), Qt::EditRole);
}

void ProgressSpinBoxDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                                   const QModelIndex &) const
{
    editor->setGeometry(option.rect);
}

void ProgressSpinBoxDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                    const QModelIndex &index) const
{
    // An index without a model paints as 0.
    const double value = index.model() ? index.data(Qt::EditRole).toDouble() : 0;
    const double most = maximum(index);

    QProgressBar bar;
    bar.resize(option.rect.size());
    // A value of 45 with a maximum of 60 gives 75.
    bar.setRange(0, 100);
    // A zero maximum, a negative share or a share that is no number leaves the bar empty and without text.
    const double share = most != 0 ? std::trunc(100 * value / most) : -1;
    // Comparing with NaN is false, so such a share sets no value. The cap comes before the cast,
    // since a huge share would not fit an int.
    if (share >= 0)
        bar.setValue(share >= 100 ? 100 : int(share));
    bar.setFormat(QString::number(value, 'g', 6));
    painter->save();
    // The bar renders from its own origin, so the painter is moved to the cell and restored
    // afterwards.
    painter->translate(option.rect.topLeft());
    bar.render(painter, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    painter->restore();
}
