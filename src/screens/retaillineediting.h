#pragma once

#include <QList>
#include <QObject>
#include <QString>

class QModelIndex;
class Retail;
class RetailLimits;
class RetailMessages;

namespace Ui {
class Retail;
}

// The sales screen's line editing: quantity, price and total on the keypad, discounts, deleting lines, size and
// colour, a line's barcode, and the stock of the selected item in all stores; works on the rows selected in the
// item list.
class RetailLineEditing : public QObject
{
    Q_OBJECT

public:
    RetailLineEditing(Retail *screen, Ui::Retail *ui, RetailMessages *messages, RetailLimits *limits);

    // A click on a cell of the item list: the editor of that column.
    void cellClicked(const QModelIndex &index);
    void editItemQuantity(int row);
    void editItemPrice(int row);
    void editItemTotal(int row);
    void editItemDiscountPercent(int row);
    void editQuantity();
    void selectDiscount();
    void deleteItem();
    void selectSizeColorStock();
    void editBarcode();
    void selectAllItems();
    void showRemoteStock();

private:
    // The rows with a selected cell, each once, in the order of the selection.
    QList<int> selectedRows() const;
    // The keypad, titled and preset; the typed text when the cashier confirmed a number, else empty.
    static QString askNumber(const QString &title, const QString &preset, double *value);

    Retail *m_screen;
    Ui::Retail *m_ui;
    RetailMessages *m_messages;
    RetailLimits *m_limits;
};
