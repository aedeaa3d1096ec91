/*
 * Fills in question records for the cashier; it shows nothing itself and keeps no state. Yes-or-no
 * questions are of kind Confirm with two button texts, those with three answers are of kind Choice
 * with a list. The position in that list is the answer's number in the class's enums, so lists and
 * enums must change together.
 */
#include "printerquestions.h"

#include <QStringList>
#include <QtGlobal>

Prompt::Question PrinterQuestions::receipt(bool fiscal, double amount, int timeoutMs)
{
    const QString kind = fiscal ? QStringLiteral("fiskalni") : QStringLiteral("nefiskalni");
    const QString total = QString::number(amount, 'f', 2) + QStringLiteral("€");
    Prompt::Question question;
    question.kind = Prompt::Confirm;
    question.title = QStringLiteral("Potvrda štampe racuna");
    // arg() applies to the last literal alone, before the parts are joined. The seconds are
    // rounded: 15000 ms shows 15, and 2500 ms shows 3.
    question.label = QStringLiteral("\r\nDa li želite da odštampate ") + kind + QStringLiteral(" račun u iznosu od <b>")
        + total + QStringLiteral("</b>? <br></br><br></br>")
        + QStringLiteral("(Forma ce se zatvoriti za %1 sekundi)").arg(qRound(timeoutMs / 1000.0));
    question.okText = QStringLiteral("Štampaj ") + kind + QStringLiteral("\r\nračun ") + total;
    question.cancelText = QStringLiteral("Otkaži stampu\r\n") + kind + QStringLiteral(" računa");
    question.okIcon = QStringLiteral("://RES/Apply.png");
    question.cancelIcon = QStringLiteral("://RES/Cancel.png");
    // The prompt gets the exact milliseconds, not the rounded seconds of the label.
    question.timeout = timeoutMs;
    return question;
}

Prompt::Question PrinterQuestions::zReport(const QString &printer)
{
    Prompt::Question question;
    question.kind = Prompt::Confirm;
    // The title carries the printer text passed in, which tells the cashier which printer is
    // asking.
    question.title = printer;
    question.label = QStringLiteral("Da li zelite da zakljucite fiskalni dan?");
    question.okText = QStringLiteral("Z Izvjestaj");
    question.cancelText = QStringLiteral("Odustani");
    return question;
}

Prompt::Question PrinterQuestions::xReport(const QString &printer)
{
    Prompt::Question question;
    question.kind = Prompt::Choice;
    question.title = printer;
    question.label = QStringLiteral("Da li zelite da štampate fiskalni presjek dana?");
    // In the order of XReportChoice: 0 gives up, 1 only reads, 2 prints.
    question.choices
        = QStringList { QStringLiteral("Odustani"), QStringLiteral("Samo pročitaj"), QStringLiteral("Štampaj") };
    return question;
}

Prompt::Question PrinterQuestions::printed(const QString &printer, uint id)
{
    Prompt::Question question;
    // Three answers, since the cashier may not know yet: 0 asks again later, 1 says not printed, 2
    // says printed, as in PrintedChoice.
    question.kind = Prompt::Choice;
    question.title = printer;
    // The document number lets the cashier find the receipt in the printer's journal.
    question.label = QStringLiteral("Fiskalni štampač nije potvrdio račun dokumenta %1 i ne može reći da li ga je "
                                    "odštampao.\nPogledajte žurnal štampača: da li je račun odštampan?")
                         .arg(id);
    // Closing the box answers nothing: the question comes again, and nothing prints meanwhile.
    question.choices
        = QStringList { QStringLiteral("Kasnije"), QStringLiteral("Nije odštampan"), QStringLiteral("Odštampan") };
    return question;
}
