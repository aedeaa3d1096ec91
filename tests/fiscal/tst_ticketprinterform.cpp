/*
 * Drives the panel that shows a ticket printer's state, and reads the result from its widgets. The
 * setup registers an Epson and a fake fiscal printer in the shared ObjectModel; setViewee looks a
 * path up there and ties the form to the printer found. Printer signals then set the text of the
 * state label, and the two debug buttons work the other way, making the printer emit its own
 * signals.
 */
#include "fakefiscalprinter.h"
#include "fiscal/epson.h"
#include "fiscal/ticketprinterform.h"
#include "logcapture.h"
#include "registry/objectmodel.h"

#include <QApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

// The status panel of a ticket printer, bound to a printer by its path.
class TestTicketPrinterForm : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_printer = new Epson;
        m_printer->setObjectName(QStringLiteral("ulazni stampac"));
        ObjectModel::instance()->registerObject(QStringLiteral("/ticket"), m_printer);
        m_fiscal = new FakeFiscalPrinter;
        ObjectModel::instance()->registerObject(QStringLiteral("/fp"), m_fiscal);
    }
    // The map is shared by the whole process, so it is emptied before the objects go; otherwise it
    // would hold pointers to deleted printers. Forms are local to the test functions and are gone
    // by now.
    void cleanup()
    {
        ObjectModel::instance()->pathMap.clear();
        delete m_printer;
        delete m_fiscal;
    }

    void atStart()
    {
        TicketPrinterForm form;
        QCOMPARE(form.objectName(), QStringLiteral("TicketPrinterForm"));
        QCOMPARE(form.windowTitle(), QStringLiteral("Form"));
        QCOMPARE(group(form)->title(), QStringLiteral("Forma nije konfigurisana!"));
        QCOMPARE(state(form)->text(), QStringLiteral("Nije dodijeljen stampac"));
        auto *outer = qobject_cast<QHBoxLayout *>(form.layout());
        QVERIFY(outer);
        QCOMPARE(outer->objectName(), QStringLiteral("horizontalLayout"));
        QCOMPARE(outer->spacing(), 0);
        QCOMPARE(outer->contentsMargins(), QMargins());
        auto *inner = qobject_cast<QHBoxLayout *>(group(form)->layout());
        QCOMPARE(inner->objectName(), QStringLiteral("horizontalLayout_2"));
        QCOMPARE(inner->stretch(inner->indexOf(state(form))), 1);
        auto *icon = form.findChild<QLabel *>(QStringLiteral("icom"));
        QVERIFY(icon && !icon->pixmap(Qt::ReturnByValue).isNull());
        QVERIFY(icon->hasScaledContents());
        for (QToolButton *button : buttons(form)) {
            // isHidden reads the button's own flag. isVisible would be false for anything in a
            // form not yet shown, and prove nothing here.
            QVERIFY(button->isHidden());
            QVERIFY(button->text().isEmpty());
            QVERIFY(!button->icon().isNull());
            QCOMPARE(button->styleSheet(),
                     QStringLiteral("max-width:24;\nmax-height:24;\nmin-width:16;\nmin-height:16;"));
        }
        // A button counts as visible once its window is shown too, so show() comes before the
        // check.
        form.show();
        form.showControls();
        for (QToolButton *button : buttons(form))
            QVERIFY(button->isVisible());
        form.hideControls();
        for (QToolButton *button : buttons(form))
            QVERIFY(!button->isVisible());
    }

    void followsTheTickets()
    {
        TicketPrinterForm form;
        form.setViewee(QStringLiteral("/ticket"));
        QCOMPARE(group(form)->title(), QStringLiteral("ulazni stampac"));
        // Binding clears the "no printer" text; the label stays empty until the printer reports
        // something.
        QVERIFY(state(form)->text().isEmpty());

        m_printer->write("ulaznica");
        QCOMPARE(state(form)->text(), QStringLiteral("Stampac je zauzet"));
        m_printer->read(QByteArray("\x1E"));
        QCOMPARE(state(form)->text(), QStringLiteral("GRESKA STAMPE")); // busyChanged(false) kept it

        // A second ticket, now answered by 16 and then 0c, ends in the ready text instead of the
        // error.
        m_printer->write("ulaznica");
        m_printer->read(QByteArray("\x16"));
        m_printer->read(QByteArray("\x0C"));
        QCOMPARE(state(form)->text(), QStringLiteral("Stampac spreman"));
        m_printer->setBusy(false);
        QCOMPARE(state(form)->text(), QStringLiteral("Stampac spreman"));
    }

    void buttonsMakeThePrinterAnnounce()
    {
        TicketPrinterForm form;
        form.setViewee(QStringLiteral("/ticket"));
        form.showControls();
        QSignalSpy completed(m_printer, &TicketPrinter::ticketCompleted);
        QSignalSpy failed(m_printer, &TicketPrinter::ticketFailed);
        // The click makes the printer emit ticketFailed, and the label changes with it. The form
        // is not shown; click() needs an enabled button, not a visible one.
        buttons(form).at(1)->click();
        QCOMPARE(failed.count(), 1);
        QCOMPARE(state(form)->text(), QStringLiteral("GRESKA STAMPE"));
        buttons(form).at(0)->click();
        QCOMPARE(completed.count(), 1);
        QCOMPARE(state(form)->text(), QStringLiteral("Stampac spreman"));
        // Binding again does not double the connections.
        form.setViewee(QStringLiteral("/ticket"));
        // One click adds one signal, from 1 to 2; a doubled connection would give 3.
        buttons(form).at(0)->click();
        QCOMPARE(completed.count(), 2);
    }

    void bindsOnlyTicketPrinters_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("logged");
        // /fp is registered but holds no ticket printer, while /nema is not registered at all; the
        // two cases log different messages.
        QTest::newRow("fiscal printer") << QStringLiteral("/fp")
                                        << QStringLiteral("TicketPrinterForm: FakeFiscalPrinter nije");
        QTest::newRow("no object") << QStringLiteral("/nema")
                                   << QStringLiteral("TicketPrinterForm: /nema nije pronadjen");
    }
    void bindsOnlyTicketPrinters()
    {
        QFETCH(QString, path);
        QFETCH(QString, logged);
        TicketPrinterForm form;
        LogCapture log;
        form.setViewee(path);
        QVERIFY2(log.contains(logged, QtCriticalMsg), qPrintable(log.text()));
        QCOMPARE(group(form)->title(), QStringLiteral("Forma nije konfigurisana!"));
        QCOMPARE(state(form)->text(), QStringLiteral("Nije dodijeljen stampac"));
        // The Epson exists but was not bound, so its signal must leave the label alone.
        emit m_printer->ticketFailed();
        QCOMPARE(state(form)->text(), QStringLiteral("Nije dodijeljen stampac"));
    }

private:
    static QGroupBox *group(QWidget &form) { return form.findChild<QGroupBox *>(QStringLiteral("group")); }
    static QLabel *state(QWidget &form) { return form.findChild<QLabel *>(QStringLiteral("state")); }
    // The completed button, then the failed one.
    static QList<QToolButton *> buttons(QWidget &form)
    {
        // The object names run against the indexes: index 0 is debug1 and index 1 is debug0.
        return { form.findChild<QToolButton *>(QStringLiteral("debug1")),
                 form.findChild<QToolButton *>(QStringLiteral("debug0")) };
    }

    Epson *m_printer = nullptr;
    FakeFiscalPrinter *m_fiscal = nullptr;
};

QTEST_MAIN(TestTicketPrinterForm)
#include "tst_ticketprinterform.moc"
