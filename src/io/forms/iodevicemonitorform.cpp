/*
 * Shows a device's traffic in a text log and lets typed bytes be injected in either direction. The
 * device's signals arrive at read and write, which both end in showChunk. Typed lines travel the
 * other way: they are turned into bytes and leave through this form's own sent and received
 * signals, which assignIODevice connects to the device's write and read slots. The time of the
 * last chunk is kept per direction and decides where log lines break.
 */
#include "iodevicemonitorform.h"
#include "io/iolog.h"

#include "core/clock.h"
#include "registry/objectmodel.h"
#include "ui_iodevicemonitorform.h"

#include <QDebug>
#include <QIcon>
#include <QScrollBar>
#include <QTextCursor>

namespace {

// Line ends and HEX entry of the mode boxes, in their item order.
enum EntryMode { CrLf, Cr, Lf, Hex };

QByteArray withEntryMode(QByteArray bytes, int mode)
{
    switch (mode) {
    case CrLf:
        return bytes.append("\r\n");
    case Cr:
        return bytes.append('\r');
    case Lf:
        return bytes.append('\n');
    // Spaces are removed before decoding, so "06 07" and "0607" both give the bytes 06 and 07.
    case Hex:
        return QByteArray::fromHex(bytes.replace(' ', QByteArray()));
    // Covers an index outside the enum, such as -1 for a box with no selection: the bytes pass
    // unchanged.
    default:
        return bytes;
    }
}

// \\, \r, \n and \t, then \x followed by up to two hexadecimal digits.
QByteArray unescaped(QByteArray bytes)
{
    bytes.replace("\\\\", "\\");
    bytes.replace("\\r", "\r");
    bytes.replace("\\n", "\n");
    bytes.replace("\\t", "\t");
    // "\x41" becomes the single byte 'A', and a final "\x4" becomes 04. Each pass removes at least
    // the two marker characters and inserts at most one byte, so the loop ends.
    for (int at = bytes.indexOf("\\x"); at >= 0; at = bytes.indexOf("\\x")) {
        const QByteArray value = QByteArray::fromHex(bytes.mid(at + 2, 2));
        bytes.replace(at, 4, value);
    }
    return bytes;
}

// Mode 1 writes byte 10 as " 0A" and mode 2 as "010 "; other modes decode UTF-8. There a sent
// chunk is cut at its first zero byte, while a received one only loses its zeros: 'A', 0, 'B'
// shows as "A" when sent and "AB" when received.
QString formatted(const QByteArray &data, int logMode, bool tx)
{
    QString text;
    switch (logMode) {
    case 1:
        // The cast to uchar keeps bytes from 0x80 up positive where char is signed.
        for (const char byte : data)
            text += QStringLiteral(" %1").arg(uchar(byte), 2, 16, QLatin1Char('0')).toUpper();
        return text;
    case 2:
        for (const char byte : data)
            text += QStringLiteral("%1 ").arg(uchar(byte), 3, 10, QLatin1Char('0'));
        return text;
    default:
        if (tx) {
            const int end = data.indexOf('\0');
            return QString::fromUtf8(end < 0 ? data : data.left(end));
        }
        return QString::fromUtf8(QByteArray(data).replace('\0', QByteArray()));
    }
}

} // namespace

IODeviceMonitorForm::IODeviceMonitorForm(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::IODeviceMonitorForm)
{
    ui->setupUi(this);
    connect(ui->pushButton, &QPushButton::clicked, ui->log, &QTextEdit::clear);
    // Closing the window deletes the form, so it has to be created with new.
    setAttribute(Qt::WA_DeleteOnClose);
}

IODeviceMonitorForm::~IODeviceMonitorForm()
{
    delete ui;
}

// The device must not be null, as its name and class are read at once.
void IODeviceMonitorForm::assignIODevice(QObject *device)
{
    QObject *previous = m_device;
    m_device = device;
    setWindowTitle(device->objectName());
    const bool tcp = QString::fromLatin1(device->metaObject()->className()).toLower().contains(QLatin1String("tcp"));
    setWindowIcon(QIcon(tcp ? QStringLiteral(":/RES/rj45.png") : QStringLiteral(":/RES/rs232.png")));

    // The old wiring goes first: otherwise injected bytes would still reach the previous device,
    // and assigning the same device twice would log each chunk twice. This drops all receivers of
    // the two signals, not just the device.
    disconnect(this, SIGNAL(received(QByteArray)), nullptr, nullptr);
    disconnect(this, SIGNAL(sent(QByteArray)), nullptr, nullptr);
    if (previous) {
        disconnect(previous, nullptr, this, SLOT(read(QByteArray)));
        disconnect(previous, nullptr, this, SLOT(write(QByteArray)));
    }
    connect(device, SIGNAL(received(QByteArray)), this, SLOT(read(QByteArray)));
    connect(device, SIGNAL(sent(QByteArray)), this, SLOT(write(QByteArray)));
    connect(this, SIGNAL(received(QByteArray)), device, SLOT(read(QByteArray)));
    connect(this, SIGNAL(sent(QByteArray)), device, SLOT(write(QByteArray)));
}

void IODeviceMonitorForm::setIODevice(QString path)
{
    QObject *device = ObjectModel::instance()->findObject(path);
    if (!device) {
        qCCritical(lcIo) << objectName() << " Ne mogu da pronadjem uredjaj " << path;
        return;
    }
    assignIODevice(device);
}

void IODeviceMonitorForm::read(QByteArray data)
{
    showChunk(data, false);
}

void IODeviceMonitorForm::write(QByteArray data)
{
    showChunk(data, true);
}

void IODeviceMonitorForm::showChunk(const QByteArray &data, bool tx)
{
    const QDateTime now = Clock::now();
    QString text = formatted(data, ui->logMode->currentIndex(), tx);

    // A reference, so the assignment below updates the time of this direction only.
    QDateTime &stamp = tx ? txTime : m_rxTime;
    // Chunks received at 0, 60 and 120 ms share a line, since each one moves the stamp; the next
    // starts a new line if it comes after 220 ms or if a sent chunk came between.
    const bool newLine = stamp.isNull() || stamp.addMSecs(100) < now || m_lastTx != tx;
    if (newLine)
        text.prepend(QStringLiteral("\r\n") + now.toString(QStringLiteral("HH:mm:ss.zzz"))
                     + (tx ? QStringLiteral(" -> ") : QStringLiteral(" <- ")));
    stamp = now;

    if ((tx ? ui->writeLog : ui->readLog)->isChecked())
        emit logData(text);

    if (!newLine || !text.isEmpty()) {
        // Inserted as plain text: bytes that look like markup are shown as they are.
        QScrollBar *bar = ui->log->verticalScrollBar();
        // Read before the insertion, which can raise the maximum. A reader who has scrolled up is
        // not pulled back down.
        const bool atBottom = bar->value() >= bar->maximum();
        // A separate cursor on the document leaves the user's own cursor position in the view
        // alone.
        QTextCursor cursor(ui->log->document());
        cursor.movePosition(QTextCursor::End);
        if (newLine && !ui->log->document()->isEmpty())
            cursor.insertBlock();
        cursor.insertText(text);
        if (atBottom)
            bar->setValue(bar->maximum());
    }
    m_lastTx = tx;
}

void IODeviceMonitorForm::on_write_returnPressed()
{
    // Escapes are resolved before the line end is added or the hexadecimal text decoded. Nothing
    // is logged here; the line appears once the device reports it through its own sent signal.
    const QByteArray bytes = withEntryMode(unescaped(ui->write->text().toUtf8()), ui->writeMode->currentIndex());
    ui->write->clear();
    emit sent(bytes);
}

void IODeviceMonitorForm::on_read_returnPressed()
{
    // Unlike the send field, this one takes backslashes literally.
    const QByteArray bytes = withEntryMode(ui->read->text().toUtf8(), ui->readMode->currentIndex());
    ui->read->clear();
    emit received(bytes);
}
