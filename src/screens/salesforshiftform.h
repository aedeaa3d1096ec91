#pragma once

#include "database/sqlquery.h"
#include "fiscal/fiscalprinter.h"
#include "gui/activeicon.h"

#include <QDate>
#include <QPointer>
#include <QVariant>
#include <QWidget>

class DocumentSearchForm;
class QComboBox;
class QDateTimeEdit;
class QLabel;
class QSqlQueryModel;
class QSqlRelationalTableModel;
class QTabWidget;
class QTableView;
class QToolButton;

// The sales of one store over a fiscal day, a shift or a period, by item, by payment and by document, with the
// totals checked against each other and against the fiscal printer's X and Z reports. Deleted when closed.
class SalesForShiftForm : public QWidget
{
    Q_OBJECT

public:
    explicit SalesForShiftForm(int homeId, QWidget *parent = nullptr);
    ~SalesForShiftForm() override;

    int homeId() const { return m_homeId; }
    FiscalPrinter *printer() const { return fiscalPrinter; }

    // The statements as the default connection's driver reads them.
    static QString itemsStatement();
    static QString paymentsStatement();
    static QString totalsStatement();

    SqlQuery itemsQuery;
    SqlQuery paymentsQuery;
    SqlQuery totalsQuery;
    QSqlQueryModel *itemsModel = nullptr;
    QSqlQueryModel *paymentsModel = nullptr;
    QSqlRelationalTableModel *shiftModel = nullptr;
    double paymentTotal = 0;
    double itemTotal = 0;
    int receiptCount = 0;
    ActiveIcon xReportIcon;

public slots:
    void xReportCompleted(double sum);
    void zReportCompleted(double sum, int id);

private slots:
    void on_filter_clicked();
    void on_fReport_clicked();
    void on_xReport_clicked();
    void on_zReport_clicked();
    void on_endShift_clicked();
    void on_tabWidget_currentChanged(int index);
    void on_dtStart_dateChanged(QDate date);
    void on_dtEnd_dateChanged(QDate date);
    void on_selectFiscal_currentIndexChanged(int index);
    void on_selectShift_currentIndexChanged(int index);

private:
    void buildWidgets();
    // Switches to the current fiscal day and refreshes, so that the report is compared with that day.
    void selectCurrentDay();
    QString mismatchText(double sum) const;
    // Queued, so that the calls reach the printer in the order made, in whatever thread it works.
    void callPrinter(const char *method);
    void printLine(const QString &line);

    int m_homeId = 0;
    QPointer<FiscalPrinter> fiscalPrinter;

    QTabWidget *m_tabWidget = nullptr;
    QComboBox *m_selectFiscal = nullptr;
    QComboBox *m_selectShift = nullptr;
    QDateTimeEdit *m_dtStart = nullptr;
    QDateTimeEdit *m_dtEnd = nullptr;
    QToolButton *m_fReport = nullptr;
    QToolButton *m_xReport = nullptr;
    QToolButton *m_zReport = nullptr;
    QToolButton *m_shift = nullptr;
    QTableView *m_payments = nullptr;
    QTableView *m_items = nullptr;
    DocumentSearchForm *m_documentSearchForm = nullptr;
    QLabel *m_nFiscalCount = nullptr;
    QLabel *m_nSyncCount = nullptr;
    QLabel *m_paymentSum = nullptr;
};
