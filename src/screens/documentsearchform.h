#pragma once

#include "database/sqlquery.h"

#include <QDateTime>
#include <QModelIndex>
#include <QSqlRecord>
#include <QWidget>

#include <functional>

namespace LimeReport {
class ReportEngine;
}

class Document;
class PosCore;
class QSortFilterProxyModel;
class QSqlQueryModel;
class Subject;

namespace Ui {
class DocumentSearchForm;
}

// The back-office document list: filtered by type, customer, issue date and total, with the actions that correct
// a stored document's state by hand, number, duplicate and print it. Top-level it deletes itself when closed;
// embedded, its owner drives it through filterDate.
class DocumentSearchForm : public QWidget
{
    Q_OBJECT

public:
    explicit DocumentSearchForm(QWidget *parent = nullptr);
    ~DocumentSearchForm() override;

    // The engine, null when the program runs without point of sale.
    PosCore *pos() const;

    // How a loaded report reaches the screen or paper; the default previews it or prints it on the default
    // printer. Tests put a recorder in its place.
    static std::function<bool(LimeReport::ReportEngine *, bool preview)> reportOutput;

    // The row kept by on_confirm_clicked.
    QSqlRecord selectedRecord;
    SqlQuery searchQuery;
    QSqlQueryModel *searchModel;
    QSortFilterProxyModel *sortModel;
    // Owned by the process-wide partner list; null means any customer.
    Subject *customerFilter = nullptr;

public slots:
    void filterDate(QDateTime dtStart, QDateTime dtEnd);
    void hideFilter();
    // The one selected document, loaded anew; the caller owns it. Null when none or several rows are selected.
    Document *currentDocument();
    void print(bool preview);
    void print();
    void selectPrint();

private slots:
    void on_filter_clicked();
    void on_dtStart_dateTimeChanged(const QDateTime &dateTime);
    void on_dtEnd_dateChanged(const QDate &date);
    void on_findCustomer_clicked();
    void on_tableView_activated(const QModelIndex &index);
    void on_confirm_clicked();
    void on_cancel_clicked();

    void on_markOK_clicked();
    void on_markDeleted_clicked();
    void on_markFiscal_clicked();
    void on_markRemoteId_clicked();
    void on_generateCode_clicked();
    void on_duplicate_clicked();
    void on_printReceipt_clicked();
    void on_printTicket_clicked();
    void on_print_clicked();
    void on_preview_clicked();
    void on_remove_clicked();

private:
    struct Mark;
    Ui::DocumentSearchForm *ui;
    void search(const QDateTime &start, const QDateTime &end);
    void showResult();
    // Loads the current document, checks the mark's precondition, asks and applies it.
    void applyMark(const Mark &mark);
    // The current document for an action that hands it on; says so when there is none.
    Document *documentForAction();
    // Lets go of a document handed to the engine when the engine did not keep it.
    static void releaseUnheld(Document *document);
};
