/*
 * Tests the CamelW service window together with a real driver on a placeholder port. Button clicks
 * turn into commands in the driver's ring, except for the raw hex button, which writes to the port
 * directly. In the other direction, the driver's packets appear as lines in the log, and S1, S2
 * and S3 answers are split into the edit fields. Prikazi copies the driver's flags and ring
 * positions into the window. Widgets are found by object name, so renaming one in the form breaks
 * these tests.
 */
#include "core/clock.h"
#include "legacy/camel.h"
#include "legacy/camelw.h"
#include "legacy/cport.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

namespace {

// Searches the whole widget tree. The result is null when no widget has both this name and this
// type, and most callers use it without a check.
template<class T> T *child(QWidget *window, const char *name)
{
    return window->findChild<T *>(QString::fromLatin1(name));
}

// A driver with an empty ring on an open placeholder port, and its window.
struct Bench
{
    Bench()
    {
        // A fixed time with milliseconds, so that the stamps in the log can be compared as text.
        Clock::setNow(QDateTime(QDate(2026, 6, 1), QTime(11, 12, 13, 140)));
        port.Otvori();
        camel.setPort(&port);
        // Removes the status request a new driver starts with; otherwise it would come ahead of
        // the commands the buttons queue. Done before the window gets the driver.
        camel.PonistiRacun();
        window.DodijeliCamel(&camel);
    }
    // The cast is needed because child() takes a non-const window; the text is only read.
    QString log() const { return child<QPlainTextEdit>(const_cast<CamelW *>(&window), "Odgovor")->toPlainText(); }
    // Looked up as QAbstractButton so that it finds push buttons and tool buttons alike.
    void click(const char *name) { window.findChild<QAbstractButton *>(QString::fromLatin1(name))->click(); }

    // The window is declared last and so destroyed first, while the driver and port it was given
    // still exist.
    CPort port;
    Camel camel;
    CamelW window;
};

} // namespace

class tst_camelw : public QObject
{
    Q_OBJECT

private slots:
    // Gives the real time back after each test, including those that end early on a failed check.
    void cleanup() { Clock::reset(); }
    void form();
    void hexEntry_data();
    void hexEntry();
    void buttonsQueueCommands_data();
    void buttonsQueueCommands();
    void hexGoesStraightToThePort();
    void logShowsTextAndMasksPasswords();
    void infoAnswers_data();
    void infoAnswers();
    void refreshShowsTheFlags();
    void withoutDriver();
    void languageChangeResetsTheTexts();
};

void tst_camelw::form()
{
    CamelW window;
    QCOMPARE(window.size(), QSize(894, 714));
    QCOMPARE(window.windowTitle(), QStringLiteral("Form"));
    QCOMPARE(child<QLabel>(&window, "rxtxbr")->text(), QStringLiteral("RX/TX 000/000"));
    QCOMPARE(child<QTabWidget>(&window, "tabWidget")->currentIndex(), 0);
    QCOMPARE(child<QTabWidget>(&window, "tabWidget")->tabText(2), QStringLiteral("Info (Porezi i fiskalni racuni)"));
    // The name is padded with blanks, which go into the cashier command unchanged, as the buttons
    // test shows.
    QCOMPARE(child<QLineEdit>(&window, "imeKasira")->text(), QStringLiteral("Kasir           "));
    QCOMPARE(child<QLineEdit>(&window, "lozinka")->echoMode(), QLineEdit::Password);
    QCOMPARE(child<QLineEdit>(&window, "lozinka")->maxLength(), 5);
    QCOMPARE(child<QCheckBox>(&window, "errIznos")->text(), QStringLiteral("Pogresan parametar "));
    QCOMPARE(child<QToolButton>(&window, "ENQ")->text(), QStringLiteral("STATUS1  (ENQ)"));
    // The field names are the request followed by the position in its answer: S25 is the sixth
    // value of S2, counted from 0. The name is the failure message, so a missing field can be told
    // apart.
    for (const char *name : { "S10", "S19", "S21", "S25", "S30", "S39" })
        QVERIFY2(child<QLineEdit>(&window, name), name);
}

void tst_camelw::hexEntry_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("one byte") << QStringLiteral("05") << QByteArray::fromHex("05");
    // A byte needs two digits next to each other: 02 and 41 are taken, and the 3 has no partner.
    // In the next row the blank separates 1 from 2, so only 23 remains.
    QTest::newRow("lone digit at the end dropped") << QStringLiteral("02 41 3") << QByteArray::fromHex("0241");
    QTest::newRow("lone digit before a blank dropped") << QStringLiteral("1 23") << QByteArray::fromHex("23");
    QTest::newRow("lower case, no blanks") << QStringLiteral("7e2") << QByteArray::fromHex("7E");
    QTest::newRow("not hex") << QStringLiteral("zz") << QByteArray();
    // 257 pairs leave a single byte, 257 - 256 = 1.
    QTest::newRow("count wraps at 256") << QString(257 * 2, QLatin1Char('a')) << QByteArray::fromHex("AA");
}

void tst_camelw::hexEntry()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QCOMPARE(CamelW::hexBytes(text).toHex(' '), bytes.toHex(' '));
}

void tst_camelw::buttonsQueueCommands_data()
{
    QTest::addColumn<QByteArray>("button");
    QTest::addColumn<QList<QByteArray>>("commands");
    QTest::newRow("ENQ") << QByteArray("ENQ") << QList<QByteArray>({ "\x05" });
    QTest::newRow("ENQ2") << QByteArray("ENQ2") << QList<QByteArray>({ "\x11" });
    QTest::newRow("info2") << QByteArray("info2") << QList<QByteArray>({ "S2" });
    QTest::newRow("Z") << QByteArray("ZIzvjestaj") << QList<QByteArray>({ "I\xE0Z" });
    QTest::newRow("items") << QByteArray("Artikli") << QList<QByteArray>({ "I\xE0P" });
    QTest::newRow("close") << QByteArray("ZatvoriStampac") << QList<QByteArray>({ "zz" });
    QTest::newRow("logout") << QByteArray("OdjaviKasira") << QList<QByteArray>({ "6" });
    // This row takes its password from the driver (24680), the next one from the lozinka field
    // (13579), so mixing up the two sources would show.
    QTest::newRow("open") << QByteArray("OtvoriStampac") << QList<QByteArray>({ "o0124680" });
    QTest::newRow("cashier") << QByteArray("DefinisiKasira") << QList<QByteArray>({ "PC0113579Kasir           " });
    // The hex field gives the byte 05 and the text field AB is appended. The literal is split
    // because "\x05AB" would be read as one long hex escape.
    QTest::newRow("hex and text") << QByteArray("PosaljiKomandu")
                                  << QList<QByteArray>({ "\x05"
                                                         "AB" });
    // One click queues a whole receipt: both status requests, then e, an item and the payment.
    QTest::newRow("test receipt") << QByteArray("toolButton_3")
                                  << QList<QByteArray>({ "\x11", "\x05", "e", "*0000100000001", "18" });
}

void tst_camelw::buttonsQueueCommands()
{
    QFETCH(QByteArray, button);
    QFETCH(QList<QByteArray>, commands);
    Bench bench;
    // The password and fields are filled in the same way for each row, although a single button
    // uses just some of them.
    bench.camel.setOperatorPassword(QStringLiteral("24680"));
    child<QLineEdit>(&bench.window, "lozinka")->setText(QStringLiteral("13579"));
    child<QLineEdit>(&bench.window, "komanda")->setText(QStringLiteral("05"));
    child<QLineEdit>(&bench.window, "parametri")->setText(QStringLiteral("AB"));
    // One signal is expected even for the button that queues five commands, so the receipt is
    // confirmed once and not for each command.
    QSignalSpy busy(&bench.camel, &Camel::StampacZauzet);
    bench.click(button.constData());
    QList<QByteArray> queued;
    // Reads the waiting commands in sending order, from the read index on, without taking them
    // out.
    for (int i = 0; i < bench.camel.pending(); ++i)
        queued.append(bench.camel.command(bench.camel.readIndex() + i));
    QCOMPARE(queued, commands);
    QVERIFY(bench.camel.active());
    QCOMPARE(busy.count(), 1);
}

void tst_camelw::hexGoesStraightToThePort()
{
    Bench bench;
    QSignalSpy sent(&bench.port, &CPort::PoslatPaket);
    QLineEdit *komanda = child<QLineEdit>(&bench.window, "komanda");
    // 7E is the character ~ and the lone 2 is dropped. The byte bypasses the ring: nothing is
    // pending, lastFrame stays empty and the driver does not become active.
    komanda->setText(QStringLiteral("7E 2"));
    bench.click("PosaljiHEX");
    QCOMPARE(sent.count(), 1);
    QCOMPARE(sent.at(0).at(0).toByteArray(), QByteArray("~"));
    QCOMPARE(bench.camel.pending(), 0);
    QVERIFY(bench.camel.lastFrame().isEmpty());
    QVERIFY(!bench.camel.active());

    // Return in the field queues the command.
    komanda->setText(QStringLiteral("7E 2"));
    QTest::keyClick(komanda, Qt::Key_Return);
    QCOMPARE(bench.camel.pending(), 1);
    QCOMPARE(bench.camel.command(bench.camel.readIndex()), QByteArray("~"));
}

void tst_camelw::logShowsTextAndMasksPasswords()
{
    Bench bench;
    // The length 13 covers the NUL and the tail after it, yet the log line ends at the NUL. The
    // tags must show as plain characters, which the escaped form in the document's HTML confirms.
    bench.window.PaketRX(QByteArray("<b>x</b>\0tail", 13));
    QCOMPARE(bench.log(), QStringLiteral("11:12:13.140\t<b>x</b>"));
    QVERIFY(
        child<QPlainTextEdit>(&bench.window, "Odgovor")->document()->toHtml().contains(QStringLiteral("&lt;b&gt;")));
    bench.camel.setOperatorPassword(QStringLiteral("55555"));
    bench.camel.OtvoriStampac(1, QString());
    bench.camel.PotvrdiRacun();
    bench.camel.Prozivka();
    // A sent frame is marked with >> and shown with its 02 and 03 bytes, while the password in it
    // is replaced by stars.
    QVERIFY2(bench.log().contains(QStringLiteral("11:12:13.140\t >> \x02o01*****\x03")), qPrintable(bench.log()));
    QVERIFY(!bench.log().contains(QStringLiteral("55555")));

    // Given the same driver again, every line comes twice.
    bench.window.DodijeliCamel(&bench.camel);
    QPlainTextEdit *log = child<QPlainTextEdit>(&bench.window, "Odgovor");
    // This button empties the log, so the count below sees new lines only.
    child<QToolButton>(&bench.window, "toolButton")->click();
    QVERIFY(log->toPlainText().isEmpty());
    emit bench.camel.StigaoPaket("ACK");
    QCOMPARE(log->toPlainText().count(QStringLiteral("ACK")), 2);
}

void tst_camelw::infoAnswers_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("values");
    QByteArray s3 = "S3";
    // Builds 1000 to 1008, each followed by a comma. The first value stands directly after S3, so
    // S30 receives 1000, S38 receives 1008 and S39 the 40 characters.
    for (int i = 0; i < 9; ++i)
        s3 += QByteArray::number(1000 + i) + ',';
    s3 += QByteArray(40, 'F') + '\x03';
    QTest::newRow("S3 fills every tax") << s3 << QStringList({ "S30", "S38", "S39" })
                                        << QStringList({ "1000", "1008", QString(40, QLatin1Char('F')) });
    QByteArray s2 = "S2" + QByteArray("0000000012345") + ',' + QByteArray("0000000000042") + ",0007,003,1";
    QTest::newRow("S2") << s2 << QStringList({ "S21", "S22", "S23", "S24", "S25" })
                        << QStringList({ "0000000012345", "0000000000042", "0007", "003", "1" });
    // Six values follow S1, 01 up to the eight fives, filling S10 to S15; nothing is left for S16
    // to S19.
    QByteArray s1 = "S101," + QByteArray(13, '1') + ',' + QByteArray(8, '2') + ",0003," + QByteArray(8, '4') + ','
        + QByteArray(8, '5');
    QTest::newRow("short S1 leaves the rest empty")
        << s1 << QStringList({ "S10", "S11", "S15", "S16", "S19" })
        << QStringList({ "01", QString(13, QLatin1Char('1')), "55555555", "", "" });
}

void tst_camelw::infoAnswers()
{
    QFETCH(QByteArray, answer);
    QFETCH(QStringList, names);
    QFETCH(QStringList, values);
    Bench bench;
    // With a known old text in place, a field that was emptied can be told from one that was not
    // touched.
    for (QLineEdit *edit : bench.window.findChildren<QLineEdit *>())
        if (edit->objectName().startsWith(QLatin1Char('S')))
            edit->setText(QStringLiteral("old"));
    bench.window.PaketRX(answer);
    for (int i = 0; i < names.size(); ++i)
        QCOMPARE(child<QLineEdit>(&bench.window, names.at(i).toLatin1().constData())->text(), values.at(i));
    // The other requests' fields stay.
    QCOMPARE(child<QLineEdit>(&bench.window, answer.at(1) == '1' ? "S21" : "S10")->text(), QStringLiteral("old"));
    // A status answer changes no field.
    bench.window.PaketRX("SS\x21\x40");
    QCOMPARE(child<QLineEdit>(&bench.window, names.first().toLatin1().constData())->text(), values.first());
}

void tst_camelw::refreshShowsTheFlags()
{
    Bench bench;
    bench.camel.fiskalniMod = true;
    bench.camel.errKorisnik = true;
    bench.camel.nemaFirme = true;
    // Two commands in and one taken out make the two indexes differ (write 2, read 1), so a label
    // with the numbers swapped would fail.
    bench.camel.askInfo1();
    bench.camel.askInfo2();
    bench.camel.IdiNaSledecuKomandu();
    bench.window.Prikazi();
    QVERIFY(child<QCheckBox>(&bench.window, "fiskalniMod")->isChecked());
    QVERIFY(child<QCheckBox>(&bench.window, "errKorisnik")->isChecked());
    QVERIFY(child<QCheckBox>(&bench.window, "nemaFirme")->isChecked());
    QVERIFY(!child<QCheckBox>(&bench.window, "errPorez")->isChecked());
    const int write = bench.camel.writeIndex();
    QCOMPARE(child<QLabel>(&bench.window, "rxtxbr")->text(),
             QStringLiteral("RX-TX %1/%2").arg(write).arg(bench.camel.readIndex()));
}

void tst_camelw::withoutDriver()
{
    CamelW window;
    // A tick set by hand shows that a refresh without a driver changes nothing. The clicks at the
    // end have nothing to check: they must just not crash.
    child<QCheckBox>(&window, "errPapir")->setChecked(true);
    window.Prikazi();
    QVERIFY(child<QCheckBox>(&window, "errPapir")->isChecked());
    QCOMPARE(child<QLabel>(&window, "rxtxbr")->text(), QStringLiteral("RX/TX 000/000"));
    window.findChild<QAbstractButton *>(QStringLiteral("ENQ"))->click();
    window.findChild<QAbstractButton *>(QStringLiteral("PosaljiHEX"))->click();
}

void tst_camelw::languageChangeResetsTheTexts()
{
    Bench bench;
    bench.window.Prikazi();
    QLabel *counts = child<QLabel>(&bench.window, "rxtxbr");
    QCOMPARE(counts->text(), QStringLiteral("RX-TX 0/0"));
    child<QToolButton>(&bench.window, "ENQ")->setText(QStringLiteral("x"));
    QEvent change(QEvent::LanguageChange);
    // sendEvent delivers at once, so the texts can be checked on the next line. The change puts
    // the form's texts back, overwriting the counts until the next Prikazi as well as the text set
    // by hand.
    QCoreApplication::sendEvent(&bench.window, &change);
    QCOMPARE(counts->text(), QStringLiteral("RX/TX 000/000"));
    QCOMPARE(child<QToolButton>(&bench.window, "ENQ")->text(), QStringLiteral("STATUS1  (ENQ)"));
}

QTEST_MAIN(tst_camelw)
#include "tst_camelw.moc"
