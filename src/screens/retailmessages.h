#pragma once

#include <QObject>
#include <QString>

class Retail;

namespace Ui {
class Retail;
}

// What the sales screen tells the cashier: the message line under the search field (refusals, failed entries,
// refused closes, unfiscalised sales), the error sound and the confirmation questions.
class RetailMessages : public QObject
{
    Q_OBJECT

public:
    RetailMessages(Retail *screen, Ui::Retail *ui);

    // An amount as the screen writes it: two decimals.
    static QString amount(double value);

    // The refusal of a change to a closed document: logged with its id, shown and sounded. False (and nothing
    // shown) while the screen is not read-only.
    bool refuseClosed();
    // The refusal of a closed document as the message line shows it.
    QString closedText() const;
    // Shows a refusal in the message line and sounds the error.
    void showRefusal(const QString &text);
    // A failed entry: shown, logged, the search field emptied and the error sounded.
    void fail(const QString &text);
    // A refused close; it goes once the document is ready to close.
    void showClosingRefusal(const QString &text);
    // Empties the message line, or shows the unfiscalised sales while there are any.
    void clear();
    // A question with "Odustani" first and the confirming button; true only for the confirming button.
    bool confirm(const QString &question, const QString &button) const;

public slots:
    // Closed fiscal sales that have no fiscal number yet.
    void showUnfiscalised(int count);
    void documentReadyChanged(bool ready);

private:
    Retail *m_screen;
    Ui::Retail *m_ui;
    // The line holds a refused close.
    bool m_closingRefusal = false;
};
