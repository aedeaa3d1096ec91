#pragma once

#include <QAbstractItemModel>
#include <QString>
#include <QStringList>
#include <QVariant>

// The texts a model shows, read cell by cell as a view would. A column past the model's last reads as an
// empty text (an invalid index has no data), so a test can show that a column is not there.

// One column's texts, top to bottom, in the given role.
inline QStringList columnCells(const QAbstractItemModel *model, int column, int role = Qt::DisplayRole)
{
    QStringList cells;
    for (int row = 0; row < model->rowCount(); ++row)
        cells.append(model->data(model->index(row, column), role).toString());
    return cells;
}

// The texts of the first `columns` columns of one row, left to right.
inline QStringList rowCells(const QAbstractItemModel *model, int row, int columns)
{
    QStringList cells;
    for (int column = 0; column < columns; ++column)
        cells.append(model->data(model->index(row, column)).toString());
    return cells;
}

// The texts of the first `columns` columns of every row, row after row, in one list.
inline QStringList tableCells(const QAbstractItemModel *model, int columns)
{
    QStringList cells;
    for (int row = 0; row < model->rowCount(); ++row)
        cells.append(rowCells(model, row, columns));
    return cells;
}

// Every column of one row, a NULL value as an empty text: a null number would otherwise read "0".
inline QStringList shownCells(const QAbstractItemModel *model, int row)
{
    QStringList cells;
    for (int column = 0; column < model->columnCount(); ++column) {
        const QVariant value = model->data(model->index(row, column));
        cells.append(value.isNull() ? QString() : value.toString());
    }
    return cells;
}
