/*
 * Checks the texts and settings of the prompts built for printing a receipt and for the Z and X
 * reports. The functions are called directly and hand back a Prompt::Question, so the test
 * compares its fields without showing a form or answering it. That is why a main without a GUI is
 * enough.
 */
#include "fiscal/printerquestions.h"

#include <QTest>

// The questions a fiscal printer asks the cashier.
class TestPrinterQuestions : public QObject
{
    Q_OBJECT

private slots:
    void receipt_data()
    {
        QTest::addColumn<bool>("fiscal");
        QTest::addColumn<double>("amount");
        QTest::addColumn<int>("timeout");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("okText");
        QTest::addColumn<QString>("cancelText");
        // The amount gets two decimals in both the label and the button, so 12.5 becomes 12.50.
        // The timeout is in milliseconds and the label tells it in seconds: 20000 gives 20.
        QTest::newRow("fiscal, 20 s") << true << 12.5 << 20000
                                      << "\r\nDa li želite da odštampate fiskalni račun u iznosu od <b>12.50€</b>? "
                                         "<br></br><br></br>(Forma ce se zatvoriti za 20 sekundi)"
                                      << "Štampaj fiskalni\r\nračun 12.50€"
                                      << "Otkaži stampu\r\nfiskalni računa";
        // 1500 ms is 1.5 s and is shown as 2. With fiscal false the wording changes in the label
        // and on both buttons.
        QTest::newRow("non-fiscal, 1.5 s rounds up")
            << false << 7.0 << 1500
            << "\r\nDa li želite da odštampate nefiskalni račun u iznosu od <b>7.00€</b>? "
               "<br></br><br></br>(Forma ce se zatvoriti za 2 sekundi)"
            << "Štampaj nefiskalni\r\nračun 7.00€"
            << "Otkaži stampu\r\nnefiskalni računa";
        // Together with the row above this pins the rounding to the nearest second: cutting off
        // the fraction would show 1 for both, rounding up would show 2 for both.
        QTest::newRow("1.499 s rounds down")
            << true << 3.0 << 1499
            << "\r\nDa li želite da odštampate fiskalni račun u iznosu od <b>3.00€</b>? "
               "<br></br><br></br>(Forma ce se zatvoriti za 1 sekundi)"
            << "Štampaj fiskalni\r\nračun 3.00€"
            << "Otkaži stampu\r\nfiskalni računa";
    }
    void receipt()
    {
        QFETCH(bool, fiscal);
        QFETCH(double, amount);
        QFETCH(int, timeout);
        QFETCH(QString, label);
        QFETCH(QString, okText);
        QFETCH(QString, cancelText);
        const Prompt::Question question = PrinterQuestions::receipt(fiscal, amount, timeout);
        QCOMPARE(question.kind, Prompt::Confirm);
        QCOMPARE(question.title, QStringLiteral("Potvrda štampe racuna"));
        QCOMPARE(question.label, label);
        QCOMPARE(question.okText, okText);
        QCOMPARE(question.cancelText, cancelText);
        QCOMPARE(question.okIcon, QStringLiteral("://RES/Apply.png"));
        QCOMPARE(question.cancelIcon, QStringLiteral("://RES/Cancel.png"));
        // Only the text is rounded. The question keeps the exact milliseconds, so 1499 stays 1499
        // though the label says 1.
        QCOMPARE(question.timeout, timeout);
    }

    void reports()
    {
        // The caller's title must come back unchanged, here and in the X report below.
        const Prompt::Question z = PrinterQuestions::zReport(QStringLiteral("Fiskalni stampac"));
        QCOMPARE(z.kind, Prompt::Confirm);
        QCOMPARE(z.title, QStringLiteral("Fiskalni stampac"));
        QCOMPARE(z.label, QStringLiteral("Da li zelite da zakljucite fiskalni dan?"));
        QCOMPARE(z.okText, QStringLiteral("Z Izvjestaj"));
        QCOMPARE(z.cancelText, QStringLiteral("Odustani"));
        // No time limit: a day is closed only on an answer.
        QCOMPARE(z.timeout, 0);
        const Prompt::Question x = PrinterQuestions::xReport(QStringLiteral("/fp"));
        QCOMPARE(x.kind, Prompt::Choice);
        QCOMPARE(x.title, QStringLiteral("/fp"));
        QCOMPARE(x.label, QStringLiteral("Da li zelite da štampate fiskalni presjek dana?"));
        // Choices are looked up by the constants that name the answers, so a text under the wrong
        // constant fails here. A missing entry gives an empty string and fails the comparison as
        // well.
        QCOMPARE(x.choices.value(PrinterQuestions::XCancel), QStringLiteral("Odustani"));
        QCOMPARE(x.choices.value(PrinterQuestions::XReadOnly), QStringLiteral("Samo pročitaj"));
        QCOMPARE(x.choices.value(PrinterQuestions::XPrint), QStringLiteral("Štampaj"));
        QCOMPARE(x.choices.size(), 3);
    }
};

QTEST_GUILESS_MAIN(TestPrinterQuestions)
#include "tst_printerquestions.moc"
