#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QPushButton;
class QSortFilterProxyModel;
class QSqlQueryModel;
class QTableView;

// The stock of one store per item, worked out once from the store's finished documents, with the value of
// every item and the total.
class StoreStockForm : public QWidget
{
    Q_OBJECT

public:
    explicit StoreStockForm(int storeId, QWidget *parent = nullptr);

    // The statements as the default connection's driver reads them: MySQL's if(), elsewhere CASE.
    static QString stockStatement(const QString &driver);
    static QString totalStatement(const QString &driver);

    QSqlQueryModel *model() const { return m_model; }

public slots:
    // The figures are worked out when the view is built; nothing to do.
    void reload();

private slots:
    // The view prints nothing.
    void on_pushButton_clicked();

private:
    QSqlQueryModel *m_model = nullptr;
    QSortFilterProxyModel *m_proxy = nullptr;
    QTableView *m_table = nullptr;
    QPushButton *m_reload = nullptr;
    QPushButton *m_print = nullptr;
    QLabel *m_total = nullptr;
};
