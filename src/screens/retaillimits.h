#pragma once

#include <QObject>
#include <QString>

class Retail;
class RetailMessages;

// Checks a line against what the fiscal printer can take before it reaches the sale: a refusal where the line is
// typed, instead of the printer refusing the whole sale at its close, after the payment.
class RetailLimits : public QObject
{
    Q_OBJECT

public:
    RetailLimits(Retail *screen, RetailMessages *messages);

    // Why the printer could not take the sale with the line at that quantity and price (a new line when row is
    // -1); empty when it could, or when the document is not fiscal.
    QString text(int row, int itemId, double quantity, double price) const;
    // Refuses a line the printer could not take: the reason in the message line and the log.
    bool refuse(int row, int itemId, double quantity, double price);

private:
    Retail *m_screen;
    RetailMessages *m_messages;
};
