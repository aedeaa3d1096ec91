#pragma once

#include "users/korisnik.h"

#include <QDialog>
#include <QItemSelection>

class QSqlTableModel;
namespace Ui {
class Korisnici;
}

// User administration over table user: list, add, change and delete users.
class Korisnici : public QDialog
{
    Q_OBJECT

public:
    Korisnici();
    ~Korisnici() override;

    Korisnik korisnik;

protected:
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    void on_Osvjezi_clicked();
    void on_Dodaj_clicked();
    void on_Obrisi_clicked();
    void on_Sacuvaj_clicked();
    void onSelekcija(QItemSelection sel, QItemSelection des);

private:
    void prikazi();
    void ucitaj();

    Ui::Korisnici *ui;
    QSqlTableModel *m_table;
    // The click that gave the password field the focus selects its text instead of placing the cursor.
    bool m_selectOnClick = false;
};
