/*
 * Checks the port monitor window from both ends: what is typed or clicked in it must reach the
 * port, and what passes through the port must appear in its widgets and log. Tests find the
 * widgets by object name through a small helper, bind a port with setPort, act on the widgets and
 * watch the port's signals with spies. The log tests skip the port and call the window's packet
 * handlers directly under a fixed clock, since the time stamps and the joining of lines depend on
 * it. Prikazi is called by hand wherever a refresh is needed.
 */
#include "core/clock.h"
#include "legacy/cport.h"
#include "legacy/portw.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

namespace {

// The window's widgets by their names.
struct Form
{
    explicit Form(QWidget *window)
        : w(window)
    {
    }
    // Matches object name and type together. A renamed widget or one of another class gives null,
    // and the first use of that member then crashes the test.
    template<class T> T *get(const char *name) const { return w->findChild<T *>(QString::fromLatin1(name)); }

    // Has to stay declared above the pointers below: members are initialised in order of
    // declaration, and each get call reads w.
    QWidget *w;
    QLineEdit *Predaja = get<QLineEdit>("Predaja");
    QLineEdit *Prijem = get<QLineEdit>("Prijem");
    QLineEdit *opis = get<QLineEdit>("opis");
    QLineEdit *vrsta = get<QLineEdit>("vrsta");
    QLineEdit *adresa = get<QLineEdit>("adresa");
    QLineEdit *port = get<QLineEdit>("port");
    QLineEdit *baud = get<QLineEdit>("baud");
    QComboBox *txMode = get<QComboBox>("txMode");
    QComboBox *rxMode = get<QComboBox>("rxMode");
    QComboBox *logMode = get<QComboBox>("logMode");
    QCheckBox *logRX = get<QCheckBox>("logRX");
    QCheckBox *logTX = get<QCheckBox>("logTX");
    QCheckBox *ehoRX = get<QCheckBox>("ehoRX");
    QCheckBox *ehoTX = get<QCheckBox>("ehoTX");
    QCheckBox *rts = get<QCheckBox>("rts");
    QCheckBox *rng = get<QCheckBox>("rng");
    QLabel *otvoren = get<QLabel>("otvoren");
    QLabel *aktivan = get<QLabel>("aktivan");
    QLabel *dtPrijem = get<QLabel>("dtPrijem");
    QLabel *dtPredaja = get<QLabel>("dtPredaja");
    QPlainTextEdit *log = get<QPlainTextEdit>("log");
    QToolButton *Otvori = get<QToolButton>("Otvori");
    QToolButton *Zatvori = get<QToolButton>("Zatvori");
};

} // namespace

class tst_portw : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { Clock::reset(); }
    void form();
    void typedLine_data();
    void typedLine();
    void injectedLine_data();
    void injectedLine();
    void logLines_data();
    void logLines();
    void receptionsShareALine();
    void fieldsWriteThePort();
    void rebindHearsTheNewPortOnly();
    void refreshShowsThePort();
};

void tst_portw::form()
{
    PortW window;
    QCOMPARE(window.size(), QSize(931, 458));
    QCOMPARE(window.windowTitle(), QStringLiteral("Frame"));
    QVERIFY(window.testAttribute(Qt::WA_DeleteOnClose));
    Form form(&window);
    Form *ui = &form;
    QCOMPARE(ui->rts->text(), QStringLiteral("RTS (7)"));
    QVERIFY(ui->rts->font().bold());
    QCOMPARE(ui->rng->text(), QStringLiteral("RNG (9)"));
    QCOMPARE(ui->dtPrijem->text(), QStringLiteral("-"));
    QCOMPARE(ui->txMode->count(), 5);
    QCOMPARE(ui->txMode->itemText(4), QStringLiteral("-"));
    QCOMPARE(ui->logMode->itemText(1), QStringLiteral("HEX"));
    // Without a port the refresh marks the address unknown.
    window.Prikazi();
    QCOMPARE(ui->adresa->text(), QStringLiteral("?"));
}

// Each row holds the typed text, the ending mode and the bytes the port must send. Escapes are
// resolved first and the ending is added after them: OK with an LF escape in CR mode becomes OK,
// 0A, then 0D.
void tst_portw::typedLine_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QByteArray>("sent");
    QTest::newRow("LF escape, CR mode") << QStringLiteral("OK\\n") << int(PortW::ModeCR) << QByteArray("OK\n\r");
    QTest::newRow("hex escapes") << QStringLiteral("\\x4F\\x4B") << int(PortW::ModeNone) << QByteArray("OK");
    // In hex mode the text itself is the byte values: the space separates, lower-case digits
    // count, and 4f 4b gives the letters OK.
    QTest::newRow("hex mode") << QStringLiteral("4f 4b") << int(PortW::ModeHEX) << QByteArray("OK");
    QTest::newRow("CR escape, as typed") << QStringLiteral("AT\\r") << int(PortW::ModeNone) << QByteArray("AT\r");
    QTest::newRow("CR escape, CRLF") << QStringLiteral("AT\\r") << int(PortW::ModeCRLF) << QByteArray("AT\r\r\n");
    QTest::newRow("LF mode, tab") << QStringLiteral("a\\tb") << int(PortW::ModeLF) << QByteArray("a\tb\n");
    // What is typed is two backslashes and an r. The pair shrinks to one backslash, which then
    // forms a CR escape with the r, so a single 0D is sent.
    QTest::newRow("doubled backslash collapses first")
        << QStringLiteral("\\\\r") << int(PortW::ModeNone) << QByteArray("\r");
    // An escape without a hex digit sends no byte, and its two wrong characters vanish with it.
    QTest::newRow("hex escape of no digits") << QStringLiteral("a\\xZZb") << int(PortW::ModeNone) << QByteArray("ab");
    // One digit is enough at the end of the text: 4 becomes the byte 04.
    QTest::newRow("hex escape at the end") << QStringLiteral("a\\x4") << int(PortW::ModeNone) << QByteArray("a\x04", 2);
    // Index -1 leaves the combo box without a selection; the text then goes out with no ending.
    QTest::newRow("no selection") << QStringLiteral("z") << -1 << QByteArray("z");
}

void tst_portw::typedLine()
{
    QFETCH(QString, typed);
    QFETCH(int, mode);
    QFETCH(QByteArray, sent);
    CPort port;
    PortW window;
    window.setPort(&port);
    QSignalSpy spy(&port, &CPort::PoslatPaket);
    Form form(&window);
    Form *ui = &form;
    // The mode serves directly as the combo box index, so the enum values and the order of the
    // items have to agree.
    ui->txMode->setCurrentIndex(mode);
    ui->Predaja->setText(typed);
    QTest::keyClick(ui->Predaja, Qt::Key_Return);
    QCOMPARE(spy.count(), 1);
    // Compared as hex so that a failure message shows control bytes such as 0D legibly.
    QCOMPARE(spy.at(0).at(0).toByteArray().toHex(' '), sent.toHex(' '));
    QVERIFY(ui->Predaja->text().isEmpty());
}

void tst_portw::injectedLine_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QByteArray>("received");
    // Unlike the sending field, this one keeps the backslash and the n as two characters and just
    // appends CR LF.
    QTest::newRow("CRLF, no escapes") << QStringLiteral("a\\n") << int(PortW::ModeCRLF) << QByteArray("a\\n\r\n");
    QTest::newRow("hex") << QStringLiteral("41 42") << int(PortW::ModeHEX) << QByteArray("AB");
}

void tst_portw::injectedLine()
{
    QFETCH(QString, typed);
    QFETCH(int, mode);
    QFETCH(QByteArray, received);
    CPort port;
    PortW window;
    window.setPort(&port);
    // Every receiver of the port hears the line as a reception.
    QSignalSpy spy(&port, &CPort::StigaoPaket);
    Form form(&window);
    Form *ui = &form;
    ui->rxMode->setCurrentIndex(mode);
    ui->Prijem->setText(typed);
    QTest::keyClick(ui->Prijem, Qt::Key_Return);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toByteArray(), received);
    QVERIFY(ui->Prijem->text().isEmpty());
    // The injected line also reaches the window's own log, marked with the arrow of a reception.
    QVERIFY(ui->log->toPlainText().contains(QStringLiteral(" <- ")));
}

void tst_portw::logLines_data()
{
    QTest::addColumn<int>("logMode");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("shown");
    // Text mode stops at the first zero byte, so B is missing from the log line. The explicit
    // length 3 keeps B in the test data.
    QTest::newRow("text up to NUL") << 0 << QByteArray("A\0B", 3) << QStringLiteral("A");
    // In hex mode each byte is written as a space and two upper-case digits, so two spaces follow
    // the arrow.
    QTest::newRow("hex CR LF") << 1 << QByteArray("\r\n") << QStringLiteral(" 0D 0A");
    QTest::newRow("hex NUL") << 1 << QByteArray("\0", 1) << QStringLiteral(" 00");
}

void tst_portw::logLines()
{
    QFETCH(int, logMode);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, shown);
    Clock::setNow(QDateTime(QDate(2026, 3, 1), QTime(10, 20, 30, 400)));
    PortW window;
    Form form(&window);
    Form *ui = &form;
    ui->logMode->setCurrentIndex(logMode);
    // No port is bound here; the handler needs none to write a log line.
    window.StigaoPaket(bytes);
    QCOMPARE(ui->log->toPlainText(), QStringLiteral("10:20:30.400 <- ") + shown);
    window.PoslatPaket(bytes);
    // Taking the section from index 1 drops the first line. The sending stands on a line of its
    // own although the clock has not moved since the reception.
    QCOMPARE(ui->log->toPlainText().section(QLatin1Char('\n'), 1), QStringLiteral("10:20:30.400 -> ") + shown);
}

void tst_portw::receptionsShareALine()
{
    const QDateTime start(QDate(2026, 3, 1), QTime(8, 0, 0, 0));
    Clock::setNow(start);
    PortW window;
    // The temporary Form dies at the end of this statement, but the widget it found belongs to the
    // window and stays valid.
    QPlainTextEdit *log = Form(&window).log;
    window.StigaoPaket("A");
    // B comes 30 ms after A and joins its line without a second time stamp, while C at 200 is
    // already 170 ms after B.
    Clock::setNow(start.addMSecs(30));
    window.StigaoPaket("B");
    QCOMPARE(log->toPlainText(), QStringLiteral("08:00:00.000 <- AB"));
    // Past 100 ms a new line starts.
    Clock::setNow(start.addMSecs(200));
    window.StigaoPaket("C");
    // A sending between two receptions puts the second on a line of its own.
    Clock::setNow(start.addMSecs(220));
    window.PoslatPaket("s");
    // D is just 30 ms after C, well inside the limit, so the line break here is due to the sending
    // at 220.
    Clock::setNow(start.addMSecs(230));
    window.StigaoPaket("D");
    QCOMPARE(log->toPlainText(),
             QStringLiteral("08:00:00.000 <- AB\n08:00:00.200 <- C\n08:00:00.220 -> s\n08:00:00.230 <- D"));
}

void tst_portw::fieldsWriteThePort()
{
    CPort port;
    port.Opis = QStringLiteral("ttyX");
    port.Baud = 19200;
    port.Port = 5000;
    port.logRX = true;
    PortW window;
    // Binding loads the port's present values into the widgets, which is why the port is filled in
    // beforehand.
    window.setPort(&port);
    Form form(&window);
    Form *ui = &form;
    QCOMPARE(window.windowTitle(), QStringLiteral("ttyX"));
    QCOMPARE(ui->baud->text(), QStringLiteral("19200"));
    QCOMPARE(ui->vrsta->text(), QStringLiteral("0"));
    QVERIFY(ui->logRX->isChecked());
    QVERIFY(!ui->logTX->isChecked());
    // Text set from code writes through to the port too. A text that is not a whole number stores
    // 0, not its leading 96.
    ui->baud->setText(QStringLiteral("96x0"));
    QCOMPARE(port.Baud, qint64(0));
    ui->port->setText(QStringLiteral("4100"));
    QCOMPARE(port.Port, 4100u);
    ui->vrsta->setText(QStringLiteral("3"));
    QCOMPARE(port.VrstaID, 3);
    ui->adresa->setText(QStringLiteral("10.0.0.9"));
    QCOMPARE(port.Adresa, QStringLiteral("10.0.0.9"));
    // setChecked changes the state without a clicked signal, so this box has to react to the
    // change of state itself. The echo boxes below are driven by a full click.
    ui->logTX->setChecked(true);
    QVERIFY(port.logTX);
    ui->ehoRX->click();
    QVERIFY(port.ehoRX);
    ui->ehoTX->click();
    QVERIFY(port.ehoTX);

    // Puts the kind back to the 0 of a fresh port, so that the buttons are not tried on the 3
    // written above.
    ui->vrsta->setText(QStringLiteral("0"));
    ui->Otvori->click();
    QVERIFY(port.otvoren);
    ui->Zatvori->click();
    QVERIFY(!port.otvoren);
}

void tst_portw::rebindHearsTheNewPortOnly()
{
    CPort first;
    CPort second;
    PortW window;
    window.setPort(&first);
    window.setPort(&second);
    // Binding the same port again must not connect it twice, or the sending below would be logged
    // two times.
    window.setPort(&second);
    QPlainTextEdit *log = Form(&window).log;
    // The port bound earlier still sends, but the window has let go of it and its log stays empty.
    first.PosaljiPaket(QByteArray("old"));
    QVERIFY(log->toPlainText().isEmpty());
    second.PosaljiPaket(QByteArray("new"));
    QCOMPARE(log->toPlainText().count(QStringLiteral("new")), 1);
    QSignalSpy heardByFirst(&first, &CPort::StigaoPaket);
    // A line simulated in the window goes to the bound port, so the former one must not report a
    // reception.
    emit window.simPaket("x");
    QCOMPARE(heardByFirst.count(), 0);
}

void tst_portw::refreshShowsThePort()
{
    Clock::setNow(QDateTime(QDate(2026, 3, 1), QTime(9, 1, 2, 3)));
    CPort port;
    PortW window;
    window.setPort(&port);
    Form form(&window);
    Form *ui = &form;
    window.Prikazi();
    // The refresh replaces the initial dash with an empty text while the port has received
    // nothing.
    QCOMPARE(ui->dtPrijem->text(), QString());
    QCOMPARE(ui->otvoren->text(), QStringLiteral("0"));
    QCOMPARE(ui->aktivan->text(), QStringLiteral("1"));
    port.Otvori();
    port.PosaljiZnak('a');
    port.ObradiPaket();
    // Set on the port behind the window's back: the refresh has to carry it into the check box,
    // the reverse of a click.
    port.logTX = true;
    window.Prikazi();
    QCOMPARE(ui->otvoren->text(), QStringLiteral("1"));
    QCOMPARE(ui->dtPredaja->text(), QStringLiteral("09:01:02.003"));
    QCOMPARE(ui->dtPrijem->text(), QStringLiteral("09:01:02.003"));
    QVERIFY(ui->logTX->isChecked());
}

QTEST_MAIN(tst_portw)
#include "tst_portw.moc"
