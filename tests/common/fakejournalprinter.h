#pragma once

#include "catalogue/taxmodel.h"
#include "fakefiscalprinter.h"

#include <QDateTime>
#include <QMap>
#include <QString>

// A fake printer model that has an electronic journal and takes tax rates: it records the journal requests and
// setTaxRates, answers a journal read with its text and keeps the fiscal map it was programmed with.
class FakeJournalPrinter : public FakeFiscalPrinter
{
    Q_OBJECT

public:
    using FakeFiscalPrinter::FakeFiscalPrinter;

    // What readKlen sends back through receivedKlen.
    QString klenText;
    // The fiscal map of the process-wide tax model when setTaxRates came, as a driver reads it.
    QMap<int, double> programmedRates;

protected:
    void doSetTaxRates() override
    {
        calls.append(QStringLiteral("setTaxRates()"));
        programmedRates = TaxModel::one ? TaxModel::one->fiscalMap : QMap<int, double>();
    }
    void doWriteKlenCommand(QString command) override
    {
        calls.append(QStringLiteral("writeKlenCommand(\"%1\")").arg(command));
    }
    void doPrintKlen(QDateTime from, QDateTime to) override
    {
        calls.append(QStringLiteral("printKlen(%1,%2)").arg(from.toString(Qt::ISODate), to.toString(Qt::ISODate)));
    }
    void doReadKlen(QDateTime from, QDateTime to) override
    {
        calls.append(QStringLiteral("readKlen(%1,%2)").arg(from.toString(Qt::ISODate), to.toString(Qt::ISODate)));
        emit receivedKlen(klenText);
    }
};
