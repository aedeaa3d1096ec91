#pragma once

#include <QByteArray>
#include <QString>
#include <QWidget>

namespace Ui {
class KeyPadForm;
}

// Panel showing the last line of a keypad or scanner, with a test input that feeds the keypad.
class KeyPadForm : public QWidget
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit KeyPadForm(QWidget *parent = nullptr);
    ~KeyPadForm() override;

signals:
    void testData(QByteArray data);

public slots:
    void setViewee(QString viewee);

private slots:
    void on_test_clicked();

private:
    Ui::KeyPadForm *ui;
};
