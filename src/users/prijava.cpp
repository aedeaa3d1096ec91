#include "prijava.h"
#include "ui_prijava.h"

#include "database/sqlquery.h"
#include "database/sqlscript.h"
#include "users/user.h"
#include "users/userslog.h"

#include <QSqlError>
#include <QSqlQueryModel>

Prijava::Prijava()
    : ui(new Ui::Prijava)
    , m_users(new QSqlQueryModel())
{
    ui->setupUi(this);
    m_users->setQuery(QStringLiteral(
        "SELECT `username` FROM user  LEFT JOIN (SELECT user_id, max(id) as shift_id from shift group by user_id) "
        "as last_shift ON last_shift.user_id = user.id where `visible` != 0 and `active` != 0 order by shift_id "
        "DESC, username ASC"));
    ui->TVidljivi->setModel(m_users);
    // Room for a message is kept from the start, so that the fields and keys stay where they are when one shows.
    ui->error->setFixedHeight(3 * ui->error->fontMetrics().lineSpacing() + 2 * ui->error->margin());
    ui->error->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setWindowFlags(Qt::WindowStaysOnTopHint);
}

Prijava::~Prijava()
{
    delete ui;
    delete m_users;
}

void Prijava::on_Prijavi_clicked()
{
    const QString username = ui->Korisnik->text();
    const QString digest = User::passwordDigest(ui->Lozinka->text());
    QString message;
    SqlQuery query(QSqlDatabase::database());
    query.prepare(QStringLiteral("SELECT id, `username`, `flags`, `password_hash` FROM user  where `username` = ? "
                                 "AND `password_hash` = ? AND active != 0"));
    query.addBindValue(username);
    query.addBindValue(digest);
    if (!query.exec()) {
        message
            = QStringLiteral("Greska pretrage korisnika ") + SqlScript::masked(query.lastError().text(), { digest });
    } else if (!query.next()) {
        // What was typed stays out of the message and the log: a password typed into the user field by mistake
        // would be shown in the clear.
        message = QStringLiteral("Pogresno korisnicko ime/lozinka");
        qCCritical(lcUsers).noquote() << objectName() << message;
    } else {
        prijavljen = true;
        korisnik.id = query.value(0).toInt();
        korisnik.korisnickoIme = query.value(1).toString();
        korisnik.setPrava(Korisnik::rightsFromColumn(query.value(2)));
        korisnik.hashLozinke = query.value(3).toString();
        // The clear password is not kept: the digest stands for it, so a later save leaves it unchanged.
        korisnik.lozinka = korisnik.hashLozinke;
        if (potrebnoPravo == 0 || (potrebnoPravo & korisnik.getPrava()) != 0) {
            ui->Lozinka->clear();
            qCInfo(lcUsers).noquote() << "Prijavljen korisnik: " + korisnik.korisnickoIme;
            ui->error->setText(QString());
            close();
            return;
        }
        message = QStringLiteral("Korisnik: ") + korisnik.korisnickoIme + QStringLiteral(" nema potrebno pravo");
        qCCritical(lcUsers).noquote() << objectName() << message;
        korisnik.id = 0;
    }
    ui->error->setText(message);
    ui->error->setToolTip(message);
}

void Prijava::on_Odustani_clicked()
{
    close();
}

void Prijava::on_TVidljivi_clicked(QModelIndex index)
{
    ui->Korisnik->setText(index.sibling(index.row(), 0).data().toString());
}

void Prijava::on_TVidljivi_doubleClicked(QModelIndex index)
{
    on_TVidljivi_clicked(index);
    ui->Prijavi->click();
}

void Prijava::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        ui->retranslateUi(this);
        ui->error->clear();
    }
}
