#pragma once

#include "gui/activeicon.h"

#include <QSqlQueryModel>
#include <QWidget>

#include <functional>

class NumpadLineEdit;
class QLabel;
class QLineEdit;
class QTableView;
class QToolButton;

// The small window that attaches a barcode with its conversion factor to a catalogue item and saves it
// through the point-of-sale engine. Deleted when it closes.
class ItemBarcodeForm : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString barcode READ barcode WRITE setBarcode NOTIFY barcodeChanged)
    Q_PROPERTY(int itemId READ itemId WRITE setItemId NOTIFY itemIdChanged)

public:
    explicit ItemBarcodeForm(QWidget *parent = nullptr);

    QString barcode() const { return m_barcode; }
    int itemId() const { return m_itemId; }

    // What the item search answered: rejected, accepted without an item (id 0), or the chosen item.
    struct SearchResult
    {
        bool accepted = false;
        int itemId = 0;
    };
    // The item search dialog, run modal for the window given (its style sheet, no price editing). The sales
    // screens install it; with none the search changes nothing.
    static std::function<SearchResult(QWidget *window)> itemSearch;

public slots:
    void setBarcode(QString barcode);
    void setItemId(int itemId);

signals:
    void barcodeChanged(QString barcode);
    void itemIdChanged(int itemId);

private slots:
    void on_search_clicked();
    void on_insert_clicked();
    void on_cancel_clicked();

private:
    int m_itemId = 0;
    QString m_barcode;
    QSqlQueryModel m_barcodes;
    ActiveIcon m_state;

    QLabel *m_itemName = nullptr;
    QToolButton *m_search = nullptr;
    QTableView *m_table = nullptr;
    QToolButton *m_cancel = nullptr;
    QLineEdit *m_barcodeEdit = nullptr;
    NumpadLineEdit *m_quantity = nullptr;
    QToolButton *m_insert = nullptr;
};
