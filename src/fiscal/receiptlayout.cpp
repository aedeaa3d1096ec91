/*
 * Lays a receipt out as lines of text and, separately, checks sale lines against the limits for
 * printing. lines() builds the text and preview() joins it with line breaks; neither changes the
 * receipt. limitError() returns the message for the first limit broken, or an empty string when
 * there is none.
 */
#include "receiptlayout.h"

#include "core/money.h"
#include "fiscal/fppayment.h"
#include "fiscal/fpreceipt.h"

#include <QtGlobal>

#include <cmath>

namespace {

QString layoutMoney(double value)
{
    return QString::number(value, 'f', 2);
}

} // namespace

QStringList ReceiptLayout::lines(const FPReceipt *receipt, int width)
{
    QStringList lines;
    if (!receipt)
        return lines;
    // A negative width gives an empty rule. rightJustified only pads, so a text longer than the
    // width runs over it and is not cut.
    const QString rule(qMax(width, 0), QLatin1Char('-'));
    lines << QStringLiteral("Dokument: ") + QString::number(receipt->id) << rule;
    for (const FPSale &sale : qAsConst(receipt->sales)) {
        lines << sale.name;
        // The quantity has up to six significant digits without trailing zeros: 1.250 at 2.00
        // reads 1.25 x 2.00 = 2.50. This is the amount before any discount.
        if (sale.item != 0)
            lines << (QString::number(sale.quantity, 'g', 6) + QStringLiteral(" x ") + layoutMoney(sale.price)
                      + QStringLiteral(" = ") + layoutMoney(sale.quantity * sale.price))
                         .rightJustified(width);
        // Stored as a positive amount and printed with a minus on a line of its own.
        const double discount = sale.discount();
        if (discount != 0)
            lines << layoutMoney(-discount).rightJustified(width);
    }
    const double sales = receipt->salesSum();
    // The label takes 8 characters, so at width 40 the sum is padded to 32 and ends at the right
    // edge.
    lines << rule << QStringLiteral("Ukupno: ") + layoutMoney(sales).rightJustified(width - 8) << rule;
    for (const FPPayment &payment : qAsConst(receipt->payments)) {
        const QString prefix = payment.name + QStringLiteral(": ");
        lines << prefix + layoutMoney(payment.received).rightJustified(width - prefix.size());
    }
    // Sales of 12 paid with 20 leave 8. A payment of 0 makes paymentsSum() equal the sales, so no
    // change is printed.
    const double change = receipt->paymentsSum() - sales;
    if (Money::isSurplus(change))
        lines << QStringLiteral("Kusur: ") + layoutMoney(change).rightJustified(width - 7);
    return lines;
}

QString ReceiptLayout::preview(const FPReceipt *receipt, int width)
{
    QString text;
    for (const QString &line : lines(receipt, width))
        text += line + QLatin1Char('\n');
    return text;
}

QString ReceiptLayout::limitError(const QList<FPSale> &sales, bool fiscal)
{
    double sum = 0;
    for (const FPSale &sale : sales) {
        // Text lines carry no amount that counts, as in FPReceipt::salesSum().
        if (sale.item <= 0)
            continue;
        // Written as not within the limit, here and below, because every comparison with NaN is
        // false: a quantity that is no number is refused too, where a plain greater-than would let
        // it pass.
        if (!(std::fabs(sale.quantity) <= maxQuantity))
            return tr("Kolicina %1 artikla %2 je van granica fiskalnog stampaca (najvise %3)")
                .arg(QString::number(sale.quantity, 'f', 3), sale.name, QString::number(maxQuantity, 'f', 3));
        if (!(std::fabs(sale.price) <= maxAmount))
            return tr("Cijena %1 artikla %2 je van granica fiskalnog stampaca (najvise %3)")
                .arg(layoutMoney(sale.price), sale.name, layoutMoney(maxAmount));
        if (!(std::fabs(sale.discountPrice) <= maxAmount) || !(std::fabs(sale.discountPercent) <= 100))
            return tr("Popust artikla %1 je van granica fiskalnog stampaca").arg(sale.name);
        // Checked besides its factors, since quantity and price can each be within bounds while
        // their product is not.
        const double total = sale.total();
        if (!(std::fabs(total) <= maxAmount))
            return tr("Iznos %1 artikla %2 je van granica fiskalnog stampaca (najvise %3)")
                .arg(layoutMoney(total), sale.name, layoutMoney(maxAmount));
        sum += total;
    }
    // Lines that each fit can still add up to more than the limit.
    if (!(std::fabs(sum) <= maxAmount))
        return tr("Iznos racuna %1 je van granica fiskalnog stampaca (najvise %2)")
            .arg(layoutMoney(sum), layoutMoney(maxAmount));
    // Only a fiscal receipt is refused for a negative sum; zero passes.
    if (fiscal && Money::fromFiscalSale(sum * 100) < Money())
        return tr("Fiskalni racun ne moze imati negativan iznos %1").arg(layoutMoney(sum));
    return QString();
}
