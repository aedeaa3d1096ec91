#pragma once

#include <QWidget>

class QLabel;
class QPlainTextEdit;

// Runs one SQL statement typed by the operator on the application's database and shows how many rows it touched,
// or the database's error.
class SQLForm : public QWidget
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit SQLForm(QWidget *parent = nullptr);

private slots:
    void on_pushButton_clicked();

private:
    QPlainTextEdit *m_sql;
    QLabel *m_response;
};
