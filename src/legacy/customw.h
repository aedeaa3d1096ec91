#pragma once

#include "legacy/custom.h"

#include <QPointer>
#include <QWidget>

namespace Ui {
class CustomW;
}

// Test window of the thermal ticket printer: a test ticket and, reserved, the logo picture and its banks.
class CustomW : public QWidget
{
    Q_OBJECT

public:
    explicit CustomW(QWidget *parent = nullptr);
    ~CustomW() override;

    void DodijeliCustom(Custom *custom) { m_custom = custom; }
    Custom *custom() const { return m_custom; }

public slots:
    void Prikazi();
    void Prikazi(int ms);

private slots:
    void on_Posalji_clicked();
    void on_Ucitaj_clicked();
    void on_Test_clicked();
    void on_Otvori_clicked();

protected:
    void changeEvent(QEvent *event) override;

private:
    // True when the driver is busy: the log says so.
    bool busy();

    QPointer<Custom> m_custom;
    Ui::CustomW *ui;
};
