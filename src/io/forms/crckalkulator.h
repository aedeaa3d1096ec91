#pragma once

#include <QString>
#include <QWidget>

class QEvent;

namespace Ui {
class CrcKalkulator;
}

// Tool window that shows the CRCs and checksums of the bytes typed as hexadecimal text, at every keystroke.
class CrcKalkulator : public QWidget
{
    Q_OBJECT

public:
    explicit CrcKalkulator(QWidget *parent = nullptr);
    ~CrcKalkulator() override;

protected:
    void changeEvent(QEvent *event) override;

private slots:
    void on_lineEdit_textChanged(QString text);

private:
    Ui::CrcKalkulator *ui;
};
