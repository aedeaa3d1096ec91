/*
 * Runs a dialog that edits one user at a time beside a table of the rows in table user. Selecting
 * a row copies it into the shared korisnik object and from there into the fields; adding and
 * saving go the other way, from the fields into korisnik, whose own statements write the database.
 * Refreshing, adding, saving and deleting all end by re-reading the table and emptying the form.
 * An id of 0 in korisnik means that no user is chosen.
 */
#include "korisnici.h"
#include "gui/keyfit.h"
#include "ui_korisnici.h"

#include <QFocusEvent>
#include <QHeaderView>
#include <QSqlRecord>
#include <QSqlTableModel>

Korisnici::Korisnici()
    : ui(new Ui::Korisnici)
    , m_table(new QSqlTableModel(nullptr, QSqlDatabase::database()))
{
    KeyFit::keepWhole(this);
    ui->setupUi(this);
    m_table->setTable(QStringLiteral("user"));
    m_table->select();
    ui->TabelaKorisnici->setModel(m_table);
    for (int column = 2; column <= 9; ++column)
        ui->TabelaKorisnici->hideColumn(column);
    ui->TabelaKorisnici->resizeColumnsToContents();
    ui->TabelaKorisnici->horizontalHeader()->setStretchLastSection(true);
    // setModel gives the view a new selection model, so this connection has to come after it.
    connect(ui->TabelaKorisnici->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &Korisnici::onSelekcija);
    // The field shows the stored digest: what is typed into it must replace the digest, not go into it.
    ui->password->installEventFilter(this);
}

Korisnici::~Korisnici()
{
    delete ui;
    // The model was made without a parent, so it has to be deleted by hand.
    delete m_table;
}

void Korisnici::onSelekcija(QItemSelection, QItemSelection)
{
    const QModelIndex current = ui->TabelaKorisnici->currentIndex();
    if (!current.isValid())
        return;
    const QSqlRecord row = m_table->record(current.row());
    korisnik.korisnickoIme = row.value(QStringLiteral("username")).toString();
    // Both password members get the stored digest; save hashes lozinka only when it differs from
    // hashLozinke, so an untouched field is written back as it is.
    korisnik.lozinka = row.value(QStringLiteral("password_hash")).toString();
    korisnik.hashLozinke = korisnik.lozinka;
    korisnik.vidljiv = row.value(QStringLiteral("visible")).toInt() != 0;
    korisnik.aktivan = row.value(QStringLiteral("active")).toInt() != 0;
    korisnik.id = row.value(QStringLiteral("id")).toInt();
    korisnik.setPrava(Korisnik::rightsFromColumn(row.value(QStringLiteral("flags"))));
    prikazi();
}

void Korisnici::prikazi()
{
    if (korisnik.id == 0) {
        ui->username->clear();
        ui->password->clear();
        ui->flags->clear();
        ui->visible->setChecked(false);
        ui->active->setChecked(false);
        return;
    }
    ui->username->setText(korisnik.korisnickoIme);
    ui->password->setText(korisnik.lozinka);
    // The column's 32 bits, shown unsigned: a mask with bit 31 reads back the same.
    ui->flags->setText(QString::number(korisnik.getPrava() & 0xffffffffULL));
    ui->visible->setChecked(korisnik.vidljiv);
    ui->active->setChecked(korisnik.aktivan);
}

// Leaves id and hashLozinke alone: the id still names the selected row, and the old digest is what
// save compares the field with.
void Korisnici::ucitaj()
{
    korisnik.korisnickoIme = ui->username->text();
    korisnik.lozinka = ui->password->text();
    // Any 32-bit mask, written unsigned or as the column's signed number; anything else is 0.
    bool ok = false;
    const QString text = ui->flags->text().trimmed();
    qint64 rights = text.toLongLong(&ok);
    if (!ok || rights < -2147483648LL || rights > 4294967295LL)
        rights = 0;
    // "4294967295" and "-1" both become the signed value -1 here, and so the same mask with every
    // bit set; "4294967296" is out of range and gives 0.
    korisnik.setPrava(Korisnik::rightsFromColumn(QVariant(qint32(quint32(rights)))));
    korisnik.aktivan = ui->active->checkState() != Qt::Unchecked;
    korisnik.vidljiv = ui->visible->checkState() != Qt::Unchecked;
}

void Korisnici::on_Osvjezi_clicked()
{
    m_table->select();
    korisnik.id = 0;
    prikazi();
}

void Korisnici::on_Dodaj_clicked()
{
    ucitaj();
    korisnik.id = 0;
    korisnik.insert();
    on_Osvjezi_clicked();
}

void Korisnici::on_Sacuvaj_clicked()
{
    ucitaj();
    korisnik.save();
    on_Osvjezi_clicked();
}

void Korisnici::on_Obrisi_clicked()
{
    // Works on the user taken over at the last selection; edits in the fields are not read.
    korisnik.remove();
    on_Osvjezi_clicked();
}

// A click delivers the focus first and the press second, so the choice made at FocusIn is kept in
// m_selectOnClick until the press arrives. Focus that comes by keyboard has no press to wait for
// and selects at once.
bool Korisnici::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != ui->password)
        return QDialog::eventFilter(watched, event);
    if (event->type() == QEvent::FocusIn) {
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        // A window coming back keeps what was being typed.
        if (reason == Qt::MouseFocusReason)
            m_selectOnClick = true;
        else if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            ui->password->selectAll();
    } else if (event->type() == QEvent::FocusOut) {
        m_selectOnClick = false;
    } else if (event->type() == QEvent::MouseButtonPress && m_selectOnClick) {
        // The field's own press would place the cursor and drop the selection.
        m_selectOnClick = false;
        ui->password->selectAll();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void Korisnici::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        ui->retranslateUi(this);
}
