/*
 * Drives the SMS form through its real widgets against gateways registered in the object model
 * under a path. A test gives the form a path, which picks the gateway and enables the form, then
 * fills the fields and clicks buttons found by object name. The scripted gateway answers inside
 * the send call, so the label, text and enabled state can be checked right after the click. That
 * gateway is shared by the test class, so its default number, record of sends and scripted result
 * carry over from one test to the next.
 */
#include "network/smsgateway.h"
#include "network/smsgatewayform.h"
#include "network/telenorsms.h"

#include "registry/objectmodel.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

// A gateway whose sends end as the test says, before sendSMS returns, as a blocking gateway's do.
class ScriptedGateway : public SMSGateway
{
public:
    bool succeed = true;
    QStringList sent;
    // Taken during the send, since the form is enabled again by the time the click returns.
    bool formWasDisabled = false;
    // Not owned; null means no form is watched, and formWasDisabled is then false.
    QWidget *form = nullptr;
    void sendSMS(QString number, QString sms) override
    {
        sent.append(number + QLatin1Char('|') + sms);
        formWasDisabled = form && !form->isEnabled();
        if (succeed)
            emit smsCompleted();
        else
            emit smsFailed();
    }
};

class TestSMSGatewayForm : public QObject
{
    Q_OBJECT

private:
    static void setViewee(SMSGatewayForm &form, const QString &path)
    {
        // Calls the form's method by name through the meta-object system; the check fails if no
        // invokable method takes that argument.
        QVERIFY(QMetaObject::invokeMethod(&form, "setViewee", Q_ARG(QString, path)));
    }
    static QString count(SMSGatewayForm &form) { return form.findChild<QLabel *>(QStringLiteral("count"))->text(); }
    static QPlainTextEdit *sms(SMSGatewayForm &form) { return form.findChild<QPlainTextEdit *>(QStringLiteral("sms")); }
    static QLineEdit *number(SMSGatewayForm &form) { return form.findChild<QLineEdit *>(QStringLiteral("number")); }
    static void click(SMSGatewayForm &form, const char *name)
    {
        form.findChild<QPushButton *>(QLatin1String(name))->click();
    }

    ScriptedGateway *m_gateway = nullptr;

private slots:
    void initTestCase()
    {
        m_gateway = new ScriptedGateway;
        // Differs from the 160 a gateway starts with, so the 37/120 seen later must come from this
        // gateway.
        m_gateway->setSmsSize(120);
        m_gateway->setDefaultNumber(QStringLiteral("067111222"));
        ObjectModel::instance()->registerObject(QStringLiteral("/sms"), m_gateway);
        ObjectModel::instance()->registerObject(QStringLiteral("/notgateway"), new QObject(this));
        ObjectModel::instance()->registerObject(QStringLiteral("/telenor"), new TelenorSMS(this));
    }

    void layout()
    {
        SMSGatewayForm form;
        QCOMPARE(form.windowTitle(), QStringLiteral("SMS"));
        QCOMPARE(form.size(), QSize(280, 353));
        // With no gateway chosen there is no text and no size limit to show, so the label reads
        // 0/0 and the form is disabled.
        QCOMPARE(count(form), QStringLiteral("0/0"));
        QVERIFY(!form.isEnabled());
        for (const char *name : { "search", "defaultNumber", "settings", "clear", "send" }) {
            auto *button = form.findChild<QPushButton *>(QLatin1String(name));
            QVERIFY2(button, name);
            QCOMPARE(button->iconSize(), QSize(32, 32));
            QVERIFY2(!button->icon().pixmap(32, 32).isNull(), name);
            QVERIFY(button->minimumWidth() >= 32 && button->minimumHeight() >= 32);
        }
        QVERIFY(number(form)->font().bold());
        QCOMPARE(number(form)->alignment(), Qt::AlignCenter);
    }

    void vieweeMustBeAGateway_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("no object") << QStringLiteral("/nema");
        QTest::newRow("not a gateway") << QStringLiteral("/notgateway");
    }

    void vieweeMustBeAGateway()
    {
        QFETCH(QString, path);
        SMSGatewayForm form;
        setViewee(form, path);
        QVERIFY(!form.isEnabled());
    }

    void sendCompletesAndFails()
    {
        SMSGatewayForm form;
        m_gateway->form = &form;
        setViewee(form, QStringLiteral("/sms"));
        QVERIFY(form.isEnabled());
        QCOMPARE(number(form)->text(), QStringLiteral("067111222"));

        // An empty text sends nothing.
        click(form, "send");
        QVERIFY(m_gateway->sent.isEmpty());
        QVERIFY(form.isEnabled());

        sms(form)->setPlainText(QString(37, QLatin1Char('x')));
        // 37 characters typed out of the gateway's 120.
        QCOMPARE(count(form), QStringLiteral("37/120"));
        number(form)->setText(QStringLiteral("+382 69 123456"));
        click(form, "send");
        QCOMPARE(m_gateway->sent, QStringList { QStringLiteral("+382 69 123456|") + QString(37, QLatin1Char('x')) });
        QVERIFY(m_gateway->formWasDisabled);
        // Clearing the text must not put the character count back over the result message.
        QCOMPARE(count(form), QStringLiteral("Poruka poslata"));
        QVERIFY(sms(form)->toPlainText().isEmpty());
        QVERIFY(form.isEnabled());

        m_gateway->succeed = false;
        sms(form)->setPlainText(QStringLiteral("druga"));
        click(form, "send");
        QCOMPARE(count(form), QStringLiteral("Greska slanja poruke..."));
        // A failed send keeps the text, so it can be sent again without typing.
        QCOMPARE(sms(form)->toPlainText(), QStringLiteral("druga"));
        QVERIFY(form.isEnabled());

        click(form, "defaultNumber");
        QCOMPARE(number(form)->text(), QStringLiteral("067111222"));
        // The field also follows a change of the gateway's default number made while the form
        // shows that gateway.
        m_gateway->setDefaultNumber(QStringLiteral("067333444"));
        QCOMPARE(number(form)->text(), QStringLiteral("067333444"));
        click(form, "clear");
        QVERIFY(sms(form)->toPlainText().isEmpty());
        // The form is a local that ends here, while the gateway lives on and would keep its
        // address.
        m_gateway->form = nullptr;
    }

    // A gateway that cannot send gives the form its answer, so the form does not stay disabled.
    void gatewayThatCannotSend()
    {
        SMSGatewayForm form;
        setViewee(form, QStringLiteral("/telenor"));
        sms(form)->setPlainText(QStringLiteral("x"));
        click(form, "send");
        QCOMPARE(count(form), QStringLiteral("Greska slanja poruke..."));
        QVERIFY(form.isEnabled());
    }
};

QTEST_MAIN(TestSMSGatewayForm)
#include "tst_smsgatewayform.moc"
