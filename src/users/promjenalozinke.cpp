/*
 * Takes the old and the new password from the form and hands them to a Korisnik, which does the
 * check and the update. Differing new entries or a missing user are only logged and keep the
 * window open; otherwise it closes whatever the outcome, as promjenaLozinke returns none.
 */
#include "promjenalozinke.h"
#include "ui_promjenalozinke.h"

#include "users/korisnik.h"
#include "users/userslog.h"

PromjenaLozinke::PromjenaLozinke(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::PromjenaLozinke)
{
    ui->setupUi(this);
    // close() also deletes the window, so it has to be created with new.
    setAttribute(Qt::WA_DeleteOnClose);
}

PromjenaLozinke::~PromjenaLozinke()
{
    delete ui;
}

void PromjenaLozinke::setKorisnik(Korisnik *korisnik)
{
    m_korisnik = korisnik;
    ui->korisnik->setText(korisnik ? korisnik->korisnickoIme : QStringLiteral("-"));
}

void PromjenaLozinke::on_promijeni_clicked()
{
    if (ui->nova->text() != ui->ponova->text()) {
        qCCritical(lcUsers) << "Razlicita ponovljena lozinka";
        return;
    }
    if (!m_korisnik) {
        qCCritical(lcUsers) << objectName() << "Korisnik nije postavljen";
        return;
    }
    m_korisnik->staraLozinka = ui->stara->text();
    m_korisnik->lozinka = ui->nova->text();
    m_korisnik->promjenaLozinke();
    close();
}

void PromjenaLozinke::on_odustani_clicked()
{
    close();
}

void PromjenaLozinke::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        ui->retranslateUi(this);
        ui->korisnik->setText(QStringLiteral("-"));
    }
}
