#pragma once
#include <QDialog>
#include <functional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QToolButton;
class Subject;

// The dialog in which a partner's data are typed; accepting writes them into the bound record as pending
// changes, storing is left to the caller.
class SubjectEditForm : public QDialog
{
    Q_OBJECT
public:
    explicit SubjectEditForm(QWidget *parent = nullptr);
    ~SubjectEditForm() override;

    int exec() override;
    // Replaces the modal run (for tests); an empty handler restores it.
    using ExecHandler = std::function<int(SubjectEditForm *)>;
    static void setExecHandler(ExecHandler handler);

    QLineEdit *id;
    QLineEdit *name;
    QLineEdit *type;
    QLineEdit *code;
    QLineEdit *vat;
    QLineEdit *status;
    QPlainTextEdit *address;
    QLineEdit *phone;
    QLineEdit *email;
    QLineEdit *contact;
    QPlainTextEdit *note;
    QToolButton *cancel;
    QToolButton *accept;

public slots:
    void setSubject(Subject *s);
    void displaySubject();
    void showSyncFields();

private slots:
    void on_accept_clicked();

private:
    void setRowVisible(QWidget *field, bool visible);
    Subject *m_subject = nullptr;
    static ExecHandler s_execHandler;
};
