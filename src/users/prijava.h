#pragma once

#include "users/korisnik.h"

#include <QDialog>
#include <QModelIndex>

class QSqlQueryModel;
namespace Ui {
class Prijava;
}

// The login dialog: checks a user name and password against table user and, when asked, a right.
class Prijava : public QDialog
{
    Q_OBJECT

public:
    Prijava();
    ~Prijava() override;

    unsigned long long potrebnoPravo = 0;
    bool prijavljen = false;
    Korisnik korisnik;

protected:
    void changeEvent(QEvent *event) override;

private slots:
    void on_Prijavi_clicked();
    void on_Odustani_clicked();
    void on_TVidljivi_clicked(QModelIndex index);
    void on_TVidljivi_doubleClicked(QModelIndex index);

private:
    Ui::Prijava *ui;
    QSqlQueryModel *m_users;
};
