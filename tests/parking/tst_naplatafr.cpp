/*
 * Checks the payment panel without a database or a printer: the text of each named widget, the
 * reaction to the return key in one line edit, and the reset of texts when the language changes.
 * Each test builds its own panel, and widgets are found by object name.
 */
#include "parking/naplatafr.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

// The older payment panel: its captions by widget, the one connection, and the texts again on a language change.
class TestNaplataFr : public QObject
{
    Q_OBJECT

private slots:
    void captions_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::newRow("heading") << "label"
                                 << "TextLabel";
        QTest::newRow("ticket") << "toolButton"
                                << "Ulaznica (F5)";
        QTest::newRow("entry") << "checkBox_2"
                               << "Ulaz";
        QTest::newRow("exit") << "checkBox_3"
                              << "Izlaz";
        QTest::newRow("receipt box") << "checkBox_6"
                                     << "Racun";
        QTest::newRow("valid to") << "label_6"
                                  << "Vazi do";
        QTest::newRow("now") << "label_7"
                             << "Sada je";
        QTest::newRow("duration") << "label_8"
                                  << "Trajanje parkinga";
        QTest::newRow("tariff") << "label_9"
                                << "Tarifa";
        QTest::newRow("amount") << "label_10"
                                << "Iznos";
        QTest::newRow("penalty") << "checkBox"
                                 << "Kazna";
        QTest::newRow("receipt") << "BRacun"
                                 << "Racun (F3)";
        QTest::newRow("barrier") << "toolButton_2"
                                 << "Rampa (F4)";
        QTest::newRow("card") << "toolButton_3"
                              << "Kartica (F6)";
    }
    void captions()
    {
        QFETCH(QString, name);
        QFETCH(QString, text);
        NaplataFr form;
        QCOMPARE(form.windowTitle(), QStringLiteral("Form"));
        QCOMPARE(form.size(), QSize(285, 914));
        // The rows name labels, check boxes and buttons alike, so the widget is fetched as a plain
        // object and its text read through the property system, which works for all of them.
        QObject *widget = form.findChild<QObject *>(name);
        QVERIFY(widget);
        QCOMPARE(widget->property("text").toString(), text);
        // Check boxes are abstract buttons too, so the name decides as well. The size is checked
        // for the three toolButton names; BRacun does not contain the word Button and is left out.
        if (auto *button = qobject_cast<QAbstractButton *>(widget); button && name.contains(QLatin1String("Button")))
            QVERIFY(button->minimumSize() == QSize(120, 40));
    }

    void returnSelectsTheEntryTime()
    {
        NaplataFr form;
        auto *entry = form.findChild<QLineEdit *>(QStringLiteral("lineEdit_2"));
        auto *other = form.findChild<QLineEdit *>(QStringLiteral("lineEdit_3"));
        entry->setText(QStringLiteral("2026-12-17 10:00"));
        other->setText(QStringLiteral("x"));
        // Clears any selection first, so that the one found below can come from the signal alone.
        entry->deselect();
        // The signal is emitted directly, so the test needs neither a shown window nor keyboard
        // focus.
        emit entry->returnPressed();
        QCOMPARE(entry->selectedText(), QStringLiteral("2026-12-17 10:00"));
        // The second line edit shows that the selection is tied to one field and not to return in
        // general.
        emit other->returnPressed();
        QVERIFY(other->selectedText().isEmpty());
    }

    void languageChangeSetsTheTexts()
    {
        NaplataFr form;
        auto *label = form.findChild<QLabel *>(QStringLiteral("label_9"));
        // A foreign text is put in first; without it the check would pass even if the event did
        // nothing.
        label->setText(QStringLiteral("Tariff"));
        QEvent change(QEvent::LanguageChange);
        // The event is handled before this call returns and stays owned by the caller, so it can
        // live on the stack and the text can be compared at once.
        QCoreApplication::sendEvent(&form, &change);
        QCOMPARE(label->text(), QStringLiteral("Tarifa"));
    }
};

QTEST_MAIN(TestNaplataFr)
#include "tst_naplatafr.moc"
