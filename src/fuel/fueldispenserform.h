#pragma once

#include <QWidget>

namespace Ui {
class FuelDispenserForm;
}

// The window of a fuel dispenser; it holds no controls yet.
class FuelDispenserForm : public QWidget
{
    Q_OBJECT

public:
    explicit FuelDispenserForm(QWidget *parent = nullptr);
    ~FuelDispenserForm() override;

private:
    Ui::FuelDispenserForm *ui;
};
