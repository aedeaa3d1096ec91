#pragma once
#include "gui/responsivewidget.h"

#include <QDialog>
#include <functional>

class ActiveIcon;
class QLabel;
class QLineEdit;
class QSqlQueryModel;
class QTableView;
class QToolButton;
class Subject;

// The modal partner search: the typed text is matched against id, name and code; a hit is confirmed, the
// choice cleared, or a new partner added through the point-of-sale engine.
class SubjectSearchForm : public QDialog, public ResponsiveWidget
{
    Q_OBJECT
public:
    explicit SubjectSearchForm(QDialog *parent = nullptr);
    ~SubjectSearchForm() override;

    bool eventFilter(QObject *watched, QEvent *event) override;
    void responsive() override;
    int exec() override;
    // Replaces the modal run (for tests); an empty handler restores it.
    using ExecHandler = std::function<int(SubjectSearchForm *)>;
    static void setExecHandler(ExecHandler handler);

    // The chosen partner, owned by the process-wide partner list; none when the choice was cleared.
    Subject *selectedSubject = nullptr;

    QLabel *label_6;
    QLineEdit *input;
    QToolButton *filterButton;
    QToolButton *insert;
    QTableView *tableView;
    QToolButton *cancel;
    QToolButton *remove;
    QLabel *code;
    QLabel *name;
    QLabel *address;
    QToolButton *confirm;

public slots:
    void prev();
    void next();
    void filter();
    void clear();
    void displayCurrentSubject();

private slots:
    void on_cancel_clicked();
    void on_confirm_clicked();
    void on_tableView_doubleClicked(const QModelIndex &index);
    void on_remove_clicked();
    void on_insert_clicked();

private:
    void hideTechnicalColumns();
    ActiveIcon *m_icon;
    QSqlQueryModel *m_model;
    static ExecHandler s_execHandler;
};
