/*
 * Converts typed text to bytes and fills one label per checksum from them. Each text change runs
 * the whole path again: parsedBytes collects the bytes, CRCCalc computes over them and hex formats
 * the results. Nothing is kept between runs but the text in the line edit itself.
 */
#include "crckalkulator.h"

#include "io/crccalc.h"
#include "ui_crckalkulator.h"

#include <QByteArray>
#include <QEvent>

namespace {

int hexDigit(QChar c)
{
    const ushort code = c.unicode();
    if (code >= '0' && code <= '9')
        return code - '0';
    if (code >= 'A' && code <= 'F')
        return code - 'A' + 10;
    if (code >= 'a' && code <= 'f')
        return code - 'a' + 10;
    return -1;
}

// Pairs of adjacent hexadecimal digits are bytes; anything else separates them and drops a lone digit.
QByteArray parsedBytes(const QString &text)
{
    QByteArray bytes;
    // Holds the first digit of an unfinished pair, or -1 when none waits. "12 3 4F" gives the
    // bytes 12 and 4F: the space after 3 resets it.
    int pending = -1;
    for (const QChar c : text) {
        const int digit = hexDigit(c);
        if (digit < 0)
            pending = -1;
        else if (pending < 0)
            pending = digit;
        else {
            // For "4F" this is 4 * 16 + 15 = 79.
            bytes.append(char(pending * 16 + digit));
            pending = -1;
        }
    }
    return bytes;
}

// No leading zeros are added: 10 is shown as "A", even for a 16-bit or 32-bit sum.
QString hex(quint64 value)
{
    return QString::number(value, 16).toUpper();
}

} // namespace

CrcKalkulator::CrcKalkulator(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::CrcKalkulator)
{
    ui->setupUi(this);
}

CrcKalkulator::~CrcKalkulator()
{
    delete ui;
}

void CrcKalkulator::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        ui->retranslateUi(this);
        // Retranslating resets the value labels; the line still holds the bytes.
        on_lineEdit_textChanged(ui->lineEdit->text());
    }
}

void CrcKalkulator::on_lineEdit_textChanged(QString text)
{
    const QByteArray bytes = parsedBytes(text);
    // Points into the buffer of bytes, which must stay alive and unchanged until the last label is
    // set.
    const auto *data = reinterpret_cast<const unsigned char *>(bytes.constData());
    const int count = bytes.size();
    ui->CRC8->setText(hex(CRCCalc::CRC8(data, count)));
    ui->CRC16->setText(hex(CRCCalc::CRC16(data, count)));
    ui->CRC32->setText(hex(CRCCalc::CRC32(data, count)));
    ui->MODBus16->setText(hex(CRCCalc::CRC16ModBus(data, count)));
    ui->XModem16->setText(hex(CRCCalc::CRC16XModem(data, count)));
    ui->DNP16->setText(hex(CRCCalc::CRC16DNP(data, count)));
    ui->MCU16->setText(hex(CRCCalc::CRC16MCURampa(data, count)));
    ui->CXOR->setText(hex(CRCCalc::CXOR32(data, count)));
    ui->CSUM32->setText(hex(CRCCalc::CSUM32(data, count)));
}
