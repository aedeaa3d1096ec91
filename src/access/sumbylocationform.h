#pragma once

#include <QString>
#include <QWidget>

#include <memory>

class ExportTableView;
class QComboBox;
class QDateTimeEdit;
class QSortFilterProxyModel;
class QSqlQuery;
class QSqlQueryModel;
class QToolButton;

// The access reports for a period: every event, one line per presence, or statistics per location; the shown
// table can be saved as a spreadsheet.
class SumByLocationForm : public QWidget
{
    Q_OBJECT

public:
    explicit SumByLocationForm(QWidget *parent = nullptr);
    ~SumByLocationForm() override;

    QDateTimeEdit *from() const { return m_from; }
    QDateTimeEdit *until() const { return m_until; }
    QComboBox *reports() const { return m_reports; }
    ExportTableView *table() const { return m_table; }
    QSqlQueryModel *result() const { return m_result; }
    QSortFilterProxyModel *proxy() const { return m_proxy; }

public slots:
    QString reportSql(int index);

private slots:
    void on_applyFilter_clicked();
    void on_exportExcel_clicked();

private:
    QDateTimeEdit *m_from = nullptr;
    QDateTimeEdit *m_until = nullptr;
    QComboBox *m_reports = nullptr;
    QToolButton *m_apply = nullptr;
    QToolButton *m_export = nullptr;
    ExportTableView *m_table = nullptr;
    QSqlQueryModel *m_result = nullptr;
    QSortFilterProxyModel *m_proxy = nullptr;
    std::unique_ptr<QSqlQuery> m_query;
};
