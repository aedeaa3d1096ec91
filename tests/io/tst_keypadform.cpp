/*
 * Tests the form that shows the last line read by a keypad and lets a user enter a test line. A
 * KeyPad is registered under a path for each test, setViewee binds the form to it, and bytes given
 * to the keypad's read then appear in a label once the line ends. The input test goes the other
 * way, through a modal dialog that a timer fills in and closes. Both the registry and the keypad
 * are renewed around each test.
 */
#include "formwidgets.h"
#include "io/forms/keypadform.h"
#include "io/peripherals/keypad.h"
#include "io/stock.h"
#include "registry/objectmodel.h"

#include <QApplication>
#include <QGroupBox>
#include <QInputDialog>
#include <QLabel>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>

class TestKeyPadForm : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_keypad = new KeyPad;
        m_keypad->setObjectName(QStringLiteral("bc-izlaz"));
        ObjectModel::instance()->registerObject(QStringLiteral("/bc-izlaz"), m_keypad);
    }

    void cleanup()
    {
        // The path goes before the object, so the registry does not hold a pointer to a deleted
        // keypad.
        ObjectModel::instance()->pathMap.clear();
        delete m_keypad;
    }

    void atStart()
    {
        KeyPadForm form;
        QCOMPARE(form.objectName(), QStringLiteral("KeyPadForm"));
        QCOMPARE(form.size(), QSize(301, 108));
        QCOMPARE(child<QGroupBox>(form, "group")->title(), QStringLiteral("Forma nije konfigurisana!"));
        QCOMPARE(child<QLabel>(form, "text")->text(), QStringLiteral("Nije dodijeljen uredjaj"));
        QLabel *icon = child<QLabel>(form, "icon");
        QVERIFY(!icon->pixmap(Qt::ReturnByValue).isNull());
        QCOMPARE(icon->maximumSize(), QSize(32, 32));
        auto *test = child<QToolButton>(form, "test");
        // The form is not shown in this test, so isVisible would be false for any child; isHidden
        // tells that the button itself has been hidden.
        QVERIFY(test->isHidden());
        QCOMPARE(test->focusPolicy(), Qt::NoFocus);
        QVERIFY(!test->icon().isNull());
    }

    void showsLines()
    {
        KeyPadForm form;
        ObjectModel::instance()->init(&form, QStringLiteral("setViewee(/bc-izlaz)"));
        QCOMPARE(child<QGroupBox>(form, "group")->title(), QStringLiteral("bc-izlaz"));
        QLabel *text = child<QLabel>(form, "text");
        QCOMPARE(text->text(), QString());
        // Without a terminator nothing is shown yet. The CR in the next chunk completes 7702, and
        // the following line replaces it.
        m_keypad->read("77");
        m_keypad->read("02\r");
        QCOMPARE(text->text(), QStringLiteral("7702"));
        m_keypad->read("0123456789\n");
        // The leading zero survives, so the label follows the keypad's text and not its number.
        QCOMPARE(text->text(), QStringLiteral("0123456789"));
    }

    // The two failures name different things: an object of another class is reported by its object
    // name, a missing one by the path.
    void unbound_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("message");
        QTest::newRow("other class") << "/stock"
                                     << "\"pad\" :  \"parking\"  nije klase KeyPad,";
        QTest::newRow("no object") << "/nema"
                                   << "\"pad\" :  \"/nema\"  nije pronadjen";
    }

    void unbound()
    {
        QFETCH(QString, path);
        QFETCH(QString, message);
        Stock stock;
        stock.setObjectName(QStringLiteral("parking"));
        ObjectModel::instance()->registerObject(QStringLiteral("/stock"), &stock);
        KeyPadForm form;
        form.setObjectName(QStringLiteral("pad"));
        // Only a path that is not found prints this additional warning. Expecting it in the other
        // row would fail, as an announced message has to appear.
        if (path == QLatin1String("/nema"))
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("/nema")));
        QTest::ignoreMessage(QtCriticalMsg, message.toUtf8().constData());
        form.setViewee(path);
        // A refused object leaves the form as it was before binding.
        QCOMPARE(child<QGroupBox>(form, "group")->title(), QStringLiteral("Forma nije konfigurisana!"));
        QCOMPARE(child<QLabel>(form, "text")->text(), QStringLiteral("Nije dodijeljen uredjaj"));
    }

    // Accepted text is sent as UTF-8 with a CR added. A cancelled dialog and an empty text send
    // nothing, not even the CR.
    void testInput_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accept");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("shown");
        QTest::newRow("accepted") << "ABC" << true << QByteArray("ABC\r") << "ABC";
        // The literal is split after the second byte because e is a hex digit and would be read as
        // part of the escape.
        QTest::newRow("accepted UTF-8") << "\u010Cevapi" << true
                                        << QByteArray("\xc4\x8c"
                                                      "evapi\r")
                                        << "\u010Cevapi";
        QTest::newRow("cancelled") << "ABC" << false << QByteArray() << "";
        QTest::newRow("empty") << "" << true << QByteArray() << "";
    }

    void testInput()
    {
        QFETCH(QString, typed);
        QFETCH(bool, accept);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, shown);
        KeyPadForm form;
        form.setViewee(QStringLiteral("/bc-izlaz"));
        QSignalSpy sent(&form, &KeyPadForm::testData);
        QString title;
        QString label;
        // The click below returns only when the dialog has closed, so the answer must be queued
        // beforehand. The timer fires inside the dialog's own event loop, and the variables
        // captured by reference are still alive then.
        QTimer::singleShot(0, this, [&] {
            auto *dialog = qobject_cast<QInputDialog *>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            title = dialog->windowTitle();
            label = dialog->labelText();
            dialog->setTextValue(typed);
            accept ? dialog->accept() : dialog->reject();
        });
        // The button is hidden, but click works on it all the same, since Qt asks only whether it
        // is enabled.
        child<QToolButton>(form, "test")->click();
        QCOMPARE(title, QStringLiteral("QInputDialog::testInput()"));
        QCOMPARE(label, QStringLiteral("Tekst:"));
        if (bytes.isEmpty()) {
            QCOMPARE(sent.count(), 0);
        } else {
            QCOMPARE(sent.count(), 1);
            QCOMPARE(sent.at(0).at(0).toByteArray(), bytes);
        }
        // The label shows the line without its CR, and stays empty if nothing was sent.
        QCOMPARE(child<QLabel>(form, "text")->text(), shown);
    }

    void createdByClassName()
    {
        ObjectModel::instance()->registerMetaObject(&KeyPadForm::staticMetaObject);
        QScopedPointer<QObject> object(ObjectModel::newObject(QStringLiteral("KeyPadForm")));
        QVERIFY(qobject_cast<KeyPadForm *>(object.data()));
    }

private:
    // Owned by the test class: made in init and deleted in cleanup, so a test may use it but must
    // not keep it.
    KeyPad *m_keypad = nullptr;
};

// The form and its dialog are widgets, so the test needs a full QApplication.
QTEST_MAIN(TestKeyPadForm)
#include "tst_keypadform.moc"
