#pragma once

#include <QWidget>

namespace Ui {
class DigitalOutputForm;
}

// A round lamp of one digital output with a label beside it.
class DigitalOutputForm : public QWidget
{
    Q_OBJECT

public:
    explicit DigitalOutputForm(QWidget *parent = nullptr);
    ~DigitalOutputForm() override;

private:
    Ui::DigitalOutputForm *ui;
};
