#pragma once

#include <QWidget>

namespace Ui {
class DisplayForm;
}

// A light-on-black text field styled like a small customer display, with an edit button beside it.
class DisplayForm : public QWidget
{
    Q_OBJECT

public:
    explicit DisplayForm(QWidget *parent = nullptr);
    ~DisplayForm() override;

private:
    Ui::DisplayForm *ui;
};
