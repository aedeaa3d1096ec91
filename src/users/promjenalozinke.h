#pragma once

#include <QWidget>

class Korisnik;
namespace Ui {
class PromjenaLozinke;
}

// The window in which a user changes the password: the current one once and the new one twice.
class PromjenaLozinke : public QWidget
{
    Q_OBJECT

public:
    explicit PromjenaLozinke(QWidget *parent = nullptr);
    ~PromjenaLozinke() override;

    // The user whose password changes; the caller keeps it alive while the window is open.
    void setKorisnik(Korisnik *korisnik);

protected:
    void changeEvent(QEvent *event) override;

private slots:
    void on_promijeni_clicked();
    void on_odustani_clicked();

private:
    Ui::PromjenaLozinke *ui;
    Korisnik *m_korisnik = nullptr;
};
