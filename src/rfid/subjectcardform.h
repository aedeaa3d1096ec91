#pragma once

#include <QWidget>

namespace Ui {
class SubjectCardForm;
}

// An empty shell: it builds its widgets and nothing else.
class SubjectCardForm : public QWidget
{
    Q_OBJECT

public:
    explicit SubjectCardForm(QWidget *parent = nullptr);
    ~SubjectCardForm() override;

private:
    Ui::SubjectCardForm *ui;
};
