/*
 * Turns button clicks into driver commands and shows what comes back. Most click handlers go
 * through queue, which runs an action on the driver and then starts sending; the raw hexadecimal
 * button writes straight to the port instead. Answers arrive in PaketRX and sent packets in
 * PaketTX, and both add a time-stamped line to the log. An info answer is also cut by fixed
 * offsets into fields, and each is written to the line edit of the same name. The flags and ring
 * positions are refreshed only by Prikazi.
 */
#include "camelw.h"

#include "core/clock.h"
#include "legacylog.h"
#include "ui_camelw.h"

#include <QEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolButton>

#include <iterator>

#include <cstdlib>

namespace {

// The text of the bytes up to the first zero byte.
QString upToZero(const QByteArray &bytes)
{
    const int end = bytes.indexOf('\0');
    return QString::fromUtf8(end < 0 ? bytes : bytes.left(end));
}

// Offsets count from the start of the answer, whose first two bytes are the header. The name must
// equal the object name of a line edit in the form, as PaketRX looks the field up by it.
struct Slice
{
    const char *name;
    int offset;
    int length;
};

// One byte is left out between neighbouring fields in all three tables: S10 covers bytes 2 and 3,
// byte 4 is skipped, and S11 runs from 5 to 17.
const Slice info1[] = { { "S10", 2, 2 },  { "S11", 5, 13 },  { "S12", 19, 8 },  { "S13", 28, 4 }, { "S14", 33, 8 },
                        { "S15", 42, 8 }, { "S16", 51, 13 }, { "S17", 65, 13 }, { "S18", 79, 6 }, { "S19", 86, 6 } };
const Slice info2[] = { { "S21", 2, 13 }, { "S22", 16, 13 }, { "S23", 30, 4 }, { "S24", 35, 3 }, { "S25", 39, 1 } };
const Slice info3[] = { { "S30", 2, 4 },  { "S31", 7, 4 },  { "S32", 12, 4 }, { "S33", 17, 4 }, { "S34", 22, 4 },
                        { "S35", 27, 4 }, { "S36", 32, 4 }, { "S37", 37, 4 }, { "S38", 42, 4 }, { "S39", 47, 40 } };

} // namespace

CamelW::CamelW(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::CamelW)
{
    // Also connects the on_..._clicked slots by object name, so a button renamed in the form loses
    // its handler unless the slot is renamed too.
    ui->setupUi(this);
    connect(ui->toolButton, &QToolButton::clicked, ui->Odgovor, &QPlainTextEdit::clear);
    // Enter in either field acts as a click on the send button; the text is selected first, so
    // that typing the next command replaces it.
    for (QLineEdit *field : { ui->komanda, ui->parametri }) {
        connect(field, &QLineEdit::returnPressed, this, [this, field] {
            field->selectAll();
            ui->PosaljiKomandu->click();
        });
    }
}

CamelW::~CamelW()
{
    delete ui;
}

void CamelW::DodijeliCamel(Camel *camel)
{
    m_camel = camel;
    if (!camel)
        return;
    connect(camel, &Camel::StigaoPaket, this, &CamelW::PaketRX);
    connect(camel, &Camel::PoslatPaket, this, &CamelW::PaketTX);
}

void CamelW::Prikazi()
{
    Prikazi(100);
}

void CamelW::Prikazi(int ms)
{
    Q_UNUSED(ms)
    if (!m_camel)
        return;
    const Camel &c = *m_camel;
    ui->otvorenFiskalni->setChecked(c.otvorenFiskalni);
    ui->otvorenNefiskalni->setChecked(c.otvorenNefiskalni);
    ui->bufferPun->setChecked(c.bufferPun);
    ui->memorijaPuna->setChecked(c.memorijaPuna);
    ui->memorijaPriKraju->setChecked(c.memorijaPriKraju);
    ui->fiskalniMod->setChecked(c.fiskalniMod);
    ui->errOpstaGreska->setChecked(c.errOpstaGreska);
    ui->errDisplej->setChecked(c.errDisplej);
    ui->errPapir->setChecked(c.errPapir);
    ui->errFiskalnaGreska->setChecked(c.errFiskalnaGreska);
    ui->errGreskaMemorije->setChecked(c.errGreskaMemorije);
    ui->errMemorijaPuna->setChecked(c.errMemorijaPuna);
    ui->errIznos->setChecked(c.errIznos);
    ui->errPorez->setChecked(c.errPorez);
    ui->errKorisnik->setChecked(c.errKorisnik);
    ui->errKomanda->setChecked(c.errKomanda);
    ui->fpOtvoren->setChecked(c.fpOtvoren);
    ui->senzorFioke->setChecked(c.senzorFioke);
    ui->nemaFirme->setChecked(c.nemaFirme);
    // Write position first, then read position; equal numbers mean that no command waits.
    ui->rxtxbr->setText(QStringLiteral("RX-TX %1/%2").arg(c.writeIndex()).arg(c.readIndex()));
}

QByteArray CamelW::hexBytes(const QString &text)
{
    QByteArray bytes(256, '\0');
    // Eight bits wide, so the index cannot leave the 256-byte buffer.
    quint8 count = 0;
    quint32 accumulator = 0;
    bool half = false;
    for (const QChar ch : text) {
        accumulator <<= 4;
        int value = -1;
        const ushort code = ch.unicode();
        if (code >= '0' && code <= '9')
            value = code - '0';
        else if (code >= 'A' && code <= 'F')
            value = code - 'A' + 10;
        else if (code >= 'a' && code <= 'f')
            value = code - 'a' + 10;
        if (value < 0) {
            half = false;
            continue;
        }
        accumulator += quint32(value);
        if (half) {
            // The mask drops what a lone digit left in the accumulator. For "0A1 2F" the first
            // pair gives 0x0A, the 1 is abandoned at the space, and the accumulator then reaches
            // 0x102F, of which 0x2F is stored: the result is 0A 2F.
            bytes[count++] = char(accumulator & 0xFF);
            accumulator = 0;
            half = false;
        } else {
            half = true;
        }
    }
    return bytes.left(count);
}

QList<QPair<QString, QByteArray>> CamelW::infoFields(const QByteArray &answer)
{
    QList<QPair<QString, QByteArray>> fields;
    if (answer.size() < 2 || answer.at(0) != 'S')
        return fields;
    const Slice *slices = nullptr;
    int count = 0;
    switch (answer.at(1)) {
    case '1':
        slices = info1;
        count = int(std::size(info1));
        break;
    case '2':
        slices = info2;
        count = int(std::size(info2));
        break;
    case '3':
        slices = info3;
        count = int(std::size(info3));
        break;
    default:
        return fields;
    }
    // A slice past the end of a short answer comes out shortened or empty, so the list still holds
    // every name of the table.
    for (int i = 0; i < count; ++i)
        fields.append({ QString::fromLatin1(slices[i].name), answer.mid(slices[i].offset, slices[i].length) });
    return fields;
}

void CamelW::appendLine(const QString &html)
{
    // Kept as written, so that the tab after the time stays a tab.
    ui->Odgovor->appendHtml(QStringLiteral("<span style=\"white-space:pre\">")
                            + Clock::now().toString(QStringLiteral("<u>HH:mm:ss.zzz</u>\t")) + html
                            + QStringLiteral("</span>"));
}

void CamelW::PaketRX(QByteArray pkt)
{
    m_lastAnswer = pkt;
    // The printer's text is shown as text: only the time stamp is markup.
    appendLine(upToZero(pkt).toHtmlEscaped());
    const auto fields = infoFields(pkt);
    if (fields.isEmpty())
        return;
    qCCritical(lcLegacy).noquote() << objectName() << pkt.toHex(' ');
    for (const auto &field : fields) {
        // A field with no line edit of its name is passed over.
        if (auto *edit = findChild<QLineEdit *>(field.first))
            edit->setText(QString::fromLatin1(field.second));
    }
}

void CamelW::PaketTX(QByteArray pkt)
{
    // Masking comes before the conversion to text, so the password digits it hides do not reach
    // the log window.
    appendLine(QStringLiteral(" >> ") + upToZero(Camel::masked(pkt)).toHtmlEscaped());
}

// Without a driver the action does not run, so the handlers need no check of their own. The action
// is finished before this returns, which lets a handler capture the window and read its fields.
// Sending is started once, after all commands of the action.
template<typename F> void CamelW::queue(F action)
{
    if (!m_camel)
        return;
    action(*m_camel);
    m_camel->PotvrdiRacun();
}

void CamelW::on_toolButton_3_clicked()
{
    queue([](Camel &c) {
        c.askStatus2();
        c.askStatus1();
        c.brojRacuna = ulong(std::rand());
        c.PonistiGreske();
        c.DodajArtikal(1, 1.0f);
        c.PotvrdiPlacanje('8');
    });
}

void CamelW::on_Artikli_clicked()
{
    queue([](Camel &c) { c.askArtikli(); });
}

void CamelW::on_ZIzvjestaj_clicked()
{
    queue([](Camel &c) { c.askZ(); });
}

void CamelW::on_XIzvjestaj_clicked()
{
    queue([](Camel &c) { c.askX(); });
}

void CamelW::on_DefinisiKasira_clicked()
{
    queue([this](Camel &c) {
        // The parts follow each other with no separator, so the width of the id decides where the
        // password begins: with the id "1" it starts at byte 3.
        QByteArray command
            = "PC" + ui->idKasira->text().toUtf8() + ui->lozinka->text().toUtf8() + ui->imeKasira->text().toUtf8();
        c.DodajKomandu(&command);
    });
}

void CamelW::on_OdjaviKasira_clicked()
{
    queue([](Camel &c) { c.OdjaviKasira(); });
}

void CamelW::on_PrijaviKasira_clicked()
{
    queue([this](Camel &c) { c.PrijaviKasira(ui->lozinka->text()); });
}

void CamelW::on_ZatvoriStampac_clicked()
{
    queue([](Camel &c) { c.ZatvoriStampac(); });
}

void CamelW::on_OtvoriStampac_clicked()
{
    queue([this](Camel &c) { c.OtvoriStampac(ui->idStampaca->text().toInt(), ui->lozinka->text()); });
}

void CamelW::on_PosaljiHEX_clicked()
{
    // Goes past the ring and the framing: the bytes leave exactly as typed, so STX, ETX and LRC
    // have to be part of the text when they are wanted.
    if (m_camel && m_camel->port())
        m_camel->port()->PosaljiPaket(hexBytes(ui->komanda->text()));
}

void CamelW::on_info1_clicked()
{
    queue([](Camel &c) { c.askInfo1(); });
}

void CamelW::on_info2_clicked()
{
    queue([](Camel &c) { c.askInfo2(); });
}

void CamelW::on_ENQ2_clicked()
{
    queue([](Camel &c) { c.askStatus2(); });
}

void CamelW::on_info3_clicked()
{
    queue([](Camel &c) { c.askInfo3(); });
}

void CamelW::on_ENQ_clicked()
{
    queue([](Camel &c) { c.askStatus1(); });
}

void CamelW::on_PosaljiKomandu_clicked()
{
    queue([this](Camel &c) {
        // Command bytes in hexadecimal, then the parameters as plain UTF-8: "41" and "B1" together
        // give the bytes of "AB1".
        QByteArray command = hexBytes(ui->komanda->text()) + ui->parametri->text().toUtf8();
        c.DodajKomandu(&command);
    });
}

void CamelW::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        ui->retranslateUi(this);
    QWidget::changeEvent(event);
}
