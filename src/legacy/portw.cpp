/*
 * Ties a form to one port in both directions. The port's signals feed the log and the modem line
 * boxes, Prikazi polls the state, and the slots named after widgets write edits and commands back.
 * setPort moves the connections from one port to another. Sent bytes appear in the log when the
 * port reports them through PoslatPaket, not when the line is entered. m_port turns null when the
 * port is deleted, so the slots that use it check it first.
 */
#include "portw.h"

#include "core/clock.h"
#include "legacy/cport.h"
#include "ui_portw.h"

#include <QEvent>
#include <QTextCursor>

PortW::PortW(QWidget *parent)
    : QFrame(parent)
    , ui(new Ui::PortW)
{
    ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
}

PortW::~PortW()
{
    delete ui;
}

void PortW::setPort(CPort *port)
{
    // A rebound window hears its new port only.
    for (const QMetaObject::Connection &connection : qAsConst(m_connections))
        disconnect(connection);
    m_connections.clear();
    // Set before the fields are filled: filling them fires the edit slots, which then write the
    // new port's own values back to it and not to the former port.
    m_port = port;
    if (!port)
        return;
    ui->logRX->setChecked(port->logRX);
    ui->logTX->setChecked(port->logTX);
    // simPaket is linked to the port's own StigaoPaket signal, so an injected line reaches the
    // port's other listeners as well as this window's log.
    m_connections << connect(port, &CPort::StigaoPaket, this, &PortW::StigaoPaket)
                  << connect(port, &CPort::PoslatPaket, this, &PortW::PoslatPaket)
                  << connect(port, &CPort::OnDTR, ui->dtr, &QCheckBox::setChecked)
                  << connect(port, &CPort::OnDSR, ui->dsr, &QCheckBox::setChecked)
                  << connect(port, &CPort::OnRTS, ui->rts, &QCheckBox::setChecked)
                  << connect(port, &CPort::OnCTS, ui->cts, &QCheckBox::setChecked)
                  << connect(port, &CPort::OnDCD, ui->dcd, &QCheckBox::setChecked)
                  << connect(port, &CPort::OnRNG, ui->rng, &QCheckBox::setChecked)
                  << connect(this, &PortW::simPaket, port, &CPort::StigaoPaket);
    setWindowTitle(port->Opis);
    ui->opis->setText(port->Opis);
    ui->adresa->setText(port->Adresa);
    ui->port->setText(QString::number(port->Port));
    ui->baud->setText(QString::number(port->Baud));
    ui->vrsta->setText(QString::number(port->VrstaID));
}

void PortW::Prikazi()
{
    if (!m_port) {
        // m_port is null here, so the edit slot this triggers stores the mark nowhere.
        ui->adresa->setText(QStringLiteral("?"));
        return;
    }
    const QString format = QStringLiteral("HH:mm:ss.zzz");
    const QDateTime tx = m_port->lastTX();
    const QDateTime rx = m_port->lastRX();
    ui->dtPredaja->setText(tx.isNull() ? QString() : tx.toString(format));
    ui->dtPrijem->setText(rx.isNull() ? QString() : rx.toString(format));
    ui->otvoren->setText(m_port->otvoren ? QStringLiteral("1") : QStringLiteral("0"));
    ui->aktivan->setText(m_port->isFinished() ? QStringLiteral("0") : QStringLiteral("1"));
    ui->logRX->setChecked(m_port->logRX);
    ui->logTX->setChecked(m_port->logTX);
    ui->cts->setChecked(m_port->CTS);
    ui->rts->setChecked(m_port->RTS);
    ui->dsr->setChecked(m_port->DSR);
    ui->dtr->setChecked(m_port->DTR);
    ui->rng->setChecked(m_port->RNG);
    ui->dcd->setChecked(m_port->DCD);
}

QByteArray PortW::format(const QByteArray &bytes, int logMode)
{
    if (logMode == 0)
        return bytes;
    if (logMode != 1)
        return QByteArray();
    QByteArray text;
    // Bytes 0D 0A come out as " 0D 0A"; the leading space keeps chunks apart when they are joined
    // on one line.
    for (const char byte : bytes)
        text += ' ' + QByteArray(1, byte).toHex().toUpper();
    return text;
}

void PortW::appendText(const QString &text)
{
    QTextCursor cursor = ui->log->textCursor();
    // Moving to the end first keeps chunks in order even after the user has clicked elsewhere in
    // the log.
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(text);
    ui->log->setTextCursor(cursor);
}

void PortW::StigaoPaket(QByteArray pkt)
{
    const QDateTime now = Clock::now();
    // A new stamped line starts after a gap of over 100 ms or after a sent packet. Chunks at 0, 80
    // and 160 ms share one line, because each moves m_lastReception on.
    if (m_lastReception.isNull() || m_lastReception.addMSecs(100) < now || m_lastWasSending)
        ui->log->appendPlainText(now.toString(QStringLiteral("HH:mm:ss.zzz <- ")));
    m_lastReception = now;
    const QByteArray shown = format(pkt, ui->logMode->currentIndex());
    // qstrnlen ends the text at the first zero byte; hex text holds none, so that mode shows the
    // whole chunk.
    appendText(QString::fromLatin1(shown.constData(), int(qstrnlen(shown.constData(), uint(shown.size())))));
    m_lastWasSending = false;
}

void PortW::PoslatPaket(QByteArray pkt)
{
    const QByteArray shown = format(pkt, ui->logMode->currentIndex());
    ui->log->appendPlainText(
        Clock::now().toString(QStringLiteral("HH:mm:ss.zzz -> "))
        + QString::fromUtf8(shown.constData(), int(qstrnlen(shown.constData(), uint(shown.size())))));
    m_lastWasSending = true;
}

QByteArray PortW::unescape(QByteArray bytes)
{
    bytes.replace("\\\\", "\\");
    bytes.replace("\\r", "\r");
    bytes.replace("\\n", "\n");
    bytes.replace("\\t", "\t");
    // \x41 becomes A; two characters that aren't hex digits yield nothing and the escape vanishes.
    // A pass puts at most one byte in place of two or more, so the text shrinks and the loop ends.
    for (int at = bytes.indexOf("\\x"); at >= 0; at = bytes.indexOf("\\x"))
        bytes.replace(at, 4, QByteArray::fromHex(bytes.mid(at + 2, 2)).left(1));
    return bytes;
}

QByteArray PortW::complete(QByteArray bytes, int mode)
{
    switch (mode) {
    case ModeCRLF:
        return bytes + "\r\n";
    case ModeCR:
        return bytes + '\r';
    case ModeLF:
        return bytes + '\n';
    case ModeHEX:
        return QByteArray::fromHex(bytes.replace(' ', QByteArray()));
    default:
        return bytes;
    }
}

void PortW::on_Predaja_returnPressed()
{
    // The combo index is used directly as a Mode, so the items must stand in the order of that
    // enum.
    const QByteArray bytes = complete(unescape(ui->Predaja->text().toUtf8()), ui->txMode->currentIndex());
    ui->Predaja->clear();
    if (m_port)
        m_port->PosaljiPaket(bytes);
}

void PortW::on_Prijem_returnPressed()
{
    // Backslash escapes stay literal here, so arbitrary bytes need hex mode.
    const QByteArray bytes = complete(ui->Prijem->text().toUtf8(), ui->rxMode->currentIndex());
    ui->Prijem->clear();
    emit simPaket(bytes);
}

void PortW::on_Otvori_clicked()
{
    if (m_port && !m_port->otvoren)
        m_port->Otvori();
}

void PortW::on_Zatvori_clicked()
{
    if (m_port && m_port->otvoren)
        m_port->Zatvori();
}

void PortW::on_toolButton_clicked()
{
    if (m_port)
        m_port->GetStatus();
}

void PortW::on_rts_clicked(bool checked)
{
    // clicked fires on user action only, so the setChecked calls of Prikazi and of the port's
    // signals don't command the line again.
    if (m_port)
        m_port->SetRTS(checked);
}

void PortW::on_dtr_clicked(bool checked)
{
    if (m_port)
        m_port->SetDTR(checked);
}

void PortW::on_ehoTX_clicked(bool checked)
{
    if (m_port)
        m_port->SetEhoTX(checked);
}

void PortW::on_ehoRX_clicked(bool checked)
{
    if (m_port)
        m_port->SetEhoRX(checked);
}

void PortW::on_logTX_toggled(bool checked)
{
    // toggled also fires on setChecked, which then only writes back the value just read from the
    // port.
    if (m_port)
        m_port->logTX = checked;
}

void PortW::on_logRX_toggled(bool checked)
{
    if (m_port)
        m_port->logRX = checked;
}

void PortW::on_vrsta_textChanged(const QString &text)
{
    if (m_port)
        m_port->VrstaID = text.toInt();
}

void PortW::on_port_textChanged(const QString &text)
{
    if (m_port)
        m_port->Port = quint32(text.toInt());
}

void PortW::on_baud_textChanged(const QString &text)
{
    if (m_port)
        m_port->Baud = text.toInt();
}

void PortW::on_adresa_textChanged(const QString &text)
{
    if (m_port)
        m_port->Adresa = text;
}

void PortW::on_opis_textChanged(const QString &text)
{
    if (m_port)
        m_port->Opis = text;
}

void PortW::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        ui->retranslateUi(this);
    QFrame::changeEvent(event);
}
