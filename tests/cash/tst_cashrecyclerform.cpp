/*
 * Drives a CashRecyclerForm offscreen of any real device and reads its widgets back by object
 * name. Status objects are either handed straight to displayRecycler() or come from a
 * MultiRecycler that the form is bound to, by registry path or directly. Commands are sent by
 * clicking the form's tool buttons, and their effect is read from the fields and from the captured
 * log. Where the form refreshes by its poll, the checks wait on the event loop instead of
 * comparing at once.
 */
#include "cash/cashrecycler.h"
#include "cash/cashrecyclerform.h"
#include "cash/multirecycler.h"
#include "logcapture.h"
#include "registry/objectmodel.h"

#include <QApplication>
#include <QDoubleSpinBox>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

namespace {

// A line edit is looked for before a label, so one helper serves both kinds of field. A name found
// as neither gives a marker text, which makes the comparison fail with the name in its output.
QString text(const CashRecyclerForm &form, const char *name)
{
    if (auto *edit = form.findChild<QLineEdit *>(QLatin1String(name)))
        return edit->text();
    if (auto *label = form.findChild<QLabel *>(QLatin1String(name)))
        return label->text();
    return QStringLiteral("<no %1>").arg(QLatin1String(name));
}

// The counter gives a new path per call, for example /cash-form-1/recycler and then
// /cash-form-2/other, so one test's entry does not meet another's in the shared registry.
QString filed(QObject *object, const QString &name)
{
    static int counter = 0;
    const QString path = QStringLiteral("/cash-form-%1/%2").arg(++counter).arg(name);
    ObjectModel::instance()->registerObject(path, object);
    return path;
}

} // namespace

// The operator form: figures from the status report, commands through the recycler's protocol.
class TestCashRecyclerForm : public QObject
{
    Q_OBJECT

private slots:
    void showsTheFigures_data()
    {
        QTest::addColumn<QJsonObject>("status");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("shown");
        // The bracketed figure is the value without the cash box: 80 - 25.5 = 54.50, while 30.00
        // is the recycle figure as it stands.
        const QJsonObject money { { "value", 80 }, { "cashBox", 25.5 }, { "recycle", 30 } };
        QTest::newRow("recycable") << money << "recycableValue"
                                   << "30.00 (54.50)";
        QTest::newRow("cash box") << money << "cashBoxValue"
                                  << "25.50";
        QTest::newRow("charge") << QJsonObject { { "charge", 12.5 } } << "chargeValue"
                                << "12.5";
        // A missing figure is shown as 0, not left blank.
        QTest::newRow("no charge") << QJsonObject() << "chargeValue"
                                   << "0";
        // Six significant digits, not a fixed number of decimals: 1234.5678 becomes 1234.57.
        QTest::newRow("change in six digits") << QJsonObject { { "change", 1234.5678 } } << "changeValue"
                                              << "1234.57";
        QTest::newRow("session")
            << QJsonObject { { "document", QJsonObject { { "id", 17 }, { "type", "charge" }, { "status", "ok" } } } }
            << "session"
            << "charge (17): ok";
        // Without a document the type and status are blank and the id is 0, but the punctuation
        // around them stays.
        QTest::newRow("no document") << QJsonObject() << "session"
                                     << " (0): ";
        QTest::newRow("state") << QJsonObject { { "stateLabel", "Returning" } } << "state"
                               << "Returning";
    }
    void showsTheFigures()
    {
        QFETCH(QJsonObject, status);
        QFETCH(QString, field);
        QFETCH(QString, shown);
        CashRecyclerForm form;
        // Called directly, so neither a recycler nor the poll is needed for these rows.
        form.displayRecycler(status);
        QCOMPARE(text(form, field.toLatin1().constData()), shown);
    }

    void buttonBeforeBindingSendsNothing()
    {
        CashRecyclerForm form;
        // A positive amount, so that silence cannot come from a charge being refused for its
        // value.
        form.findChild<QDoubleSpinBox *>(QStringLiteral("amount"))->setValue(12);
        LogCapture log;
        for (const char *button : { "btnCharge", "btnReturn", "btnFill", "btnCashout", "btnAccept", "btnReject" })
            QTest::mouseClick(form.findChild<QToolButton *>(QLatin1String(button)), Qt::LeftButton);
        QVERIFY2(log.text().isEmpty(), qPrintable(log.text()));
        // Even an empty status would put 0 here, so a blank field shows that no refresh took
        // place.
        QCOMPARE(text(form, "chargeValue"), QString());
    }

    void bindsOnceByPath()
    {
        MultiRecycler recycler;
        recycler.setObjectName(QStringLiteral("Recycler"));
        const QString path = filed(&recycler, QStringLiteral("recycler"));
        CashRecyclerForm form;
        QSignalSpy changed(&form, &CashRecyclerForm::recyclerIdChanged);
        form.setRecyclerId(path);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(form.recycler(), &recycler);
        form.setRecyclerId(path);
        QCOMPARE(changed.count(), 1);

        // Filed like the recycler, so it is refused for its class and not for an unknown path.
        QObject other;
        const QString otherPath = filed(&other, QStringLiteral("other"));
        LogCapture log;
        form.setRecyclerId(otherPath);
        QVERIFY(log.contains(QStringLiteral("\"CashRecyclerForm\" recyclerId nije klase CashRecycler"), QtCriticalMsg));
        // The refused path leaves the earlier binding whole, path and recycler alike.
        QCOMPARE(form.recyclerId(), path);
        QCOMPARE(form.recycler(), &recycler);
    }

    // A refused command is logged and refreshes the figures; the message waits for the poll.
    void messageChangesOnlyOnAPoll()
    {
        MultiRecycler recycler;
        recycler.setObjectName(QStringLiteral("Recycler"));
        recycler.setChangeValue(2.5);
        CashRecyclerForm form;
        form.setRecycler(&recycler);
        QTRY_COMPARE_WITH_TIMEOUT(text(form, "name"), QStringLiteral("Recycler"), 60000);
        {
            LogCapture log;
            // The amount has not been touched, so the recycler refuses the charge for its value.
            QTest::mouseClick(form.findChild<QToolButton *>(QStringLiteral("btnCharge")), Qt::LeftButton);
            QVERIFY(log.contains(QStringLiteral("\"CashRecyclerForm\" \"charge\" \"Charge value must be > 0\""),
                                 QtCriticalMsg));
        }
        QCOMPARE(text(form, "message"), QString());
        QCOMPARE(text(form, "changeValue"), QStringLiteral("2.5"));
        recycler.askHost(QStringLiteral("Izbaciti kovanice?"), &recycler);
        // The event loop has not run since askHost(), so the poll has had no chance to show the
        // question.
        QCOMPARE(text(form, "message"), QString());
        QTRY_COMPARE_WITH_TIMEOUT(text(form, "message"), QStringLiteral("Izbaciti kovanice?"), 60000);
    }

    void hasItsLayout()
    {
        CashRecyclerForm form;
        // Read before show(), because a window system may resize a window once it is mapped.
        QCOMPARE(form.size(), QSize(337, 655));
        QCOMPARE(form.minimumWidth(), 333);
        auto *amount = form.findChild<QDoubleSpinBox *>(QStringLiteral("amount"));
        QVERIFY(amount);
        QCOMPARE(amount->maximum(), 99.99);
        for (const char *edit : { "recycableValue", "cashBoxValue", "state", "session", "chargeValue", "escrowValue",
                                  "changeValue", "returnableValue", "returnedValue", "remainValue" }) {
            auto *field = form.findChild<QLineEdit *>(QLatin1String(edit));
            // The pointer is tested first, so a missing field fails with its name instead of being
            // dereferenced.
            QVERIFY2(field && field->isReadOnly(), edit);
        }
        const auto *cashout = form.findChild<QToolButton *>(QStringLiteral("btnCashout"));
        QVERIFY(cashout && !cashout->icon().isNull());
        QCOMPARE(cashout->iconSize(), QSize(48, 48));
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
    }
};

// Runs with a QApplication, which the widgets need. The moc include below is required because the
// Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestCashRecyclerForm)
#include "tst_cashrecyclerform.moc"
