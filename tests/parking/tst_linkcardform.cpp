/*
 * Builds the card form and checks its fixed texts, its size and which line edits are read-only.
 * Widgets are looked up by object name, so the names in the rows have to match those in the form
 * exactly.
 */
#include "parking/linkcardform.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

// The card-to-ticket form: its captions, which fields may be edited, and its two buttons.
class TestLinkCardForm : public QObject
{
    Q_OBJECT

private slots:
    // One row ties a caption to the line edit that belongs to it. Two fields can be edited, the
    // card code and the status; the other six are for display.
    void fields_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("field");
        QTest::addColumn<bool>("editable");
        QTest::newRow("card code") << "label_2"
                                   << "RFID"
                                   << "lineEdit_2" << true;
        QTest::newRow("subject") << "label"
                                 << "Subjekat"
                                 << "lineEdit" << false;
        // Qt reads these narrow literals as UTF-8 when it fills a string column, so this source
        // has to stay in that encoding for the accented captions to match.
        QTest::newRow("valid to") << "label_4"
                                  << "Važi do"
                                  << "lineEdit_3" << false;
        QTest::newRow("ticket") << "label_6"
                                << "ID"
                                << "lineEdit_4" << false;
        QTest::newRow("entry") << "label_7"
                               << "Vrijeme ulaza"
                               << "lineEdit_5" << false;
        QTest::newRow("payment") << "label_8"
                                 << "Vrijeme plaćanja"
                                 << "lineEdit_6" << false;
        QTest::newRow("expiry") << "label_9"
                                << "Vrijeme isteka"
                                << "lineEdit_7" << false;
        QTest::newRow("status") << "label_10"
                                << "Status"
                                << "lineEdit_8" << true;
    }
    void fields()
    {
        QFETCH(QString, label);
        QFETCH(QString, caption);
        QFETCH(QString, field);
        QFETCH(bool, editable);
        // A new form for each row, so no row sees a widget touched by another. Title and size are
        // the same for all rows and are simply checked again.
        LinkCardForm form;
        QCOMPARE(form.windowTitle(), QStringLiteral("Form"));
        QCOMPARE(form.size(), QSize(366, 408));
        QCOMPARE(form.findChild<QLabel *>(label)->text(), caption);
        // The column says editable while the widget property says read-only, hence the negation.
        QCOMPARE(form.findChild<QLineEdit *>(field)->isReadOnly(), !editable);
    }

    void headingsAndButtons()
    {
        LinkCardForm form;
        QCOMPARE(form.findChild<QLabel *>(QStringLiteral("label_3"))->text(), QStringLiteral("Kartica"));
        QCOMPARE(form.findChild<QLabel *>(QStringLiteral("label_5"))->text(), QStringLiteral("Ulaznica"));
        QCOMPARE(form.findChild<QPushButton *>(QStringLiteral("pushButton_2"))->text(), QStringLiteral("Odustani"));
        QCOMPARE(form.findChild<QPushButton *>(QStringLiteral("pushButton"))->text(), QStringLiteral("Dodijeli"));
    }
};

// The form is a widget and needs a full application object, so the main without a GUI would not do
// here.
QTEST_MAIN(TestLinkCardForm)
#include "tst_linkcardform.moc"
