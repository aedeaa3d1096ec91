/*
 * Offers one tool bar action that prints an admission ticket with a barcode made from the item and
 * the current time. The printer is held by name and looked up in ObjectModel both when it is set
 * and when a ticket is printed. printTicket asks for a comment, builds the code and queues the
 * printer's steps, so the work itself runs on the printer's thread.
 */
#include "datetickettoolbar.h"
#include "fiscal/printerlog.h"

#include "core/clock.h"
#include "core/prompt.h"
#include "registry/objectmodel.h"

#include <QAction>
#include <QIcon>
#include <QMetaObject>

namespace {

// The printer's code of the barcode kind of time tickets.
const int barcodeKind = 51;

} // namespace

DateTicketToolBar::DateTicketToolBar(QWidget *parent)
    : QToolBar(parent)
{
    // The title and the tooltip follow the object name, so naming the bar after construction is
    // enough to label it.
    connect(this, &QObject::objectNameChanged, this, &QWidget::setWindowTitle);
    QAction *action = addAction(QIcon(QStringLiteral(":/RES/barcode.png")), tr("Barcode Ulaznica"));
    connect(action, &QAction::triggered, this, &DateTicketToolBar::printTicket);
    connect(this, &QObject::objectNameChanged, action, &QAction::setToolTip);
}

// Four bits give 0 to 15, so the letter lies between A and P. For "12" the low bits are 1 and 2,
// their XOR is 3, and the letter is D.
QChar DateTicketToolBar::checkLetter(const QString &text)
{
    int check = 0;
    for (const QChar c : text) {
        if (c.unicode() <= 0xFF)
            check ^= c.unicode() & 0x0F;
    }
    return QChar('A' + check);
}

// The time takes ten digits in local time with a 24-hour clock, so whatever stands between the T
// and the last eleven characters is the item. The leading T is not part of the check letter.
QString DateTicketToolBar::barcode(const QString &item, const QDateTime &issued)
{
    const QString text = item + issued.toLocalTime().toString(QStringLiteral("yyMMddhhmm"));
    return QLatin1Char('T') + text + checkLetter(text);
}

void DateTicketToolBar::setItem(QString arg)
{
    if (m_item == arg)
        return;
    m_item = arg;
    emit itemChanged(arg);
}

// The printer must be registered before its name is set: an unknown name is logged and the
// previous printer stays.
void DateTicketToolBar::setPrinter(QString arg)
{
    if (m_printer == arg)
        return;
    if (!ObjectModel::instance()->findObject(arg)) {
        qCCritical(lcPrinter) << "nije pronadjen stampac";
        return;
    }
    m_printer = arg;
    emit printerChanged(arg);
}

void DateTicketToolBar::printTicket()
{
    const Prompt::Answer comment = Prompt::text(tr("Barcode ulaznica"), tr("Komentar:"));
    // A cancelled prompt or an unset printer ends here, before anything is queued.
    if (!comment.accepted || m_printer.isEmpty())
        return;
    // Looked up again because the object may have gone since setPrinter accepted its name.
    QObject *printer = ObjectModel::instance()->findObject(m_printer);
    if (!printer)
        return;
    const QString code = barcode(m_item, Clock::now());
    qCDebug(lcPrinter).noquote() << objectName() << "generisana ulaznica " + code;

    // Queued one after the other, so they reach the printer's thread in this order; the comment travels as
    // a bound argument, whatever characters it holds.
    QMetaObject::invokeMethod(printer, "test", Qt::QueuedConnection);
    QMetaObject::invokeMethod(printer, "openTicket", Qt::QueuedConnection);
    QMetaObject::invokeMethod(printer, "printTicketText", Qt::QueuedConnection, Q_ARG(QString, comment.text));
    // Not each printer object has to offer this signature, so it is looked up first. Without it
    // the ticket is still printed and closed, just with no barcode.
    if (printer->metaObject()->indexOfMethod("barCode(QString,int)") < 0)
        qCCritical(lcPrinter).noquote() << printer->objectName() << "method barCode not found";
    else
        QMetaObject::invokeMethod(printer, "barCode", Qt::QueuedConnection, Q_ARG(QString, code),
                                  Q_ARG(int, barcodeKind));
    QMetaObject::invokeMethod(printer, "closeTicket", Qt::QueuedConnection);
}
