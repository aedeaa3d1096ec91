#pragma once

#include <QDialog>
#include <QModelIndex>
#include <QSqlQueryModel>

class QLabel;
class QLineEdit;
class QTableView;
class QToolButton;

// The modal pick of an item's stock row (size and colour), or of a size and colour typed without a row.
class SizeColorForm : public QDialog
{
    Q_OBJECT
    Q_PROPERTY(int itemId READ itemId WRITE setItemId NOTIFY itemIdChanged)
    Q_PROPERTY(QString size READ size WRITE setSize NOTIFY sizeChanged)
    Q_PROPERTY(QString color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(QString itemStockId READ itemStockId WRITE setItemStockId NOTIFY itemStockIdChanged)

public:
    explicit SizeColorForm(QWidget *parent = nullptr);
    ~SizeColorForm() override;

    int itemId() const { return m_itemId; }
    QString size() const { return m_size; }
    QString color() const { return m_color; }
    // Empty when the choice carries no stock row.
    QString itemStockId() const { return m_itemStockId; }

signals:
    void itemIdChanged(int itemId);
    void sizeChanged(QString size);
    void colorChanged(QString color);
    void itemStockIdChanged(QString itemStockId);

public slots:
    // Lists the item's stock rows and takes the first; an item not in the catalogue changes nothing.
    void setItemId(int itemId);
    void setSize(QString size);
    void setColor(QString color);
    void rowChanged(QModelIndex current, QModelIndex previous);
    // Takes the row's id, colour and size; a negative row clears the choice.
    void selectRow(int row);
    void setItemStockId(QString itemStockId);

private slots:
    void on_search_clicked();
    void on_confirm_clicked();
    void on_cancel_clicked();
    void on_tableView_doubleClicked(const QModelIndex &index);
    void on_size_textEdited(const QString &text);
    void on_color_textEdited(const QString &text);
    void on_tableView_clicked(const QModelIndex &index);

private:
    int m_itemId = 0;
    QString m_size;
    QString m_color;
    QString m_itemStockId;
    QSqlQueryModel m_rows;

    QLabel *m_itemName = nullptr;
    QToolButton *m_search = nullptr;
    QTableView *m_table = nullptr;
    QToolButton *m_cancel = nullptr;
    QLabel *m_itemStockIdLabel = nullptr;
    QLineEdit *m_sizeEdit = nullptr;
    QLineEdit *m_colorEdit = nullptr;
    QToolButton *m_confirm = nullptr;
};
