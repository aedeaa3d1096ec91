/*
 * Walks a receipt's payments in order against a running remainder of the sum due, gathers the
 * accepted amounts per type, and leaves the form of the result to FPReceipt::paymentsByType.
 */
#include "epsontmt81fpayments.h"

#include "core/money.h"
#include "fiscal/fpreceipt.h"
#include "fiscal/printerlog.h"

#include <QMap>

QList<QPair<int, double>> EpsonTMT81FPayments::registered(const FPReceipt &receipt, const QString &name)
{
    Money remainder = Money::fromPrinterPayment(receipt.salesSum());
    Money change;
    QMap<int, double> byType;
    for (const FPPayment &payment : receipt.payments) {
        const Money r = Money::fromPrinterPayment(payment.received);
        // Added before the checks below, so even a refused payment's change counts towards the
        // flag passed at the end.
        change += Money::fromPrinterAmount(payment.change);
        if (remainder.isZero()) {
            qCWarning(lcPrinter).noquote()
                << name << QStringLiteral("Racun je vec placen, odbijeno placanje %1").arg(payment.received);
        } else if (r.isZero()) {
            // Assigned, not added: a zero payment replaces what the type had gathered and settles
            // the whole rest.
            byType[payment.type] = 0;
            remainder = Money();
        } else if (r > remainder) {
            // With 10.00 left, 15.00 of type 1 is registered as 10.00, while 15.00 of type 0 stays
            // 15.00.
            if (payment.type != 0) {
                qCWarning(lcPrinter).noquote() << name
                                               << QStringLiteral("Placanje %1 prihvaceno u iznosu od %2")
                                                      .arg(payment.received)
                                                      .arg(remainder.toDouble());
                byType[payment.type] += remainder.toDouble();
            } else {
                byType[payment.type] += payment.received;
            }
            remainder = Money();
        } else {
            byType[payment.type] += payment.received;
            remainder -= r;
        }
    }
    return FPReceipt::paymentsByType(byType, !change.isZero());
}
