/*
 * Lets the user type a number and a text and passes them to the gateway chosen with setViewee().
 * The window is disabled until a gateway is set, and again from a click on send until that gateway
 * reports smsCompleted or smsFailed. The form reaches the gateway by signals: its own sendSMS goes
 * out, and the outcome comes back to smsSendCompleted() or smsSendFailed(). The label m_count
 * serves both as character counter and as status line.
 */
#include "smsgatewayform.h"
#include "network/networklog.h"
#include "network/smsgateway.h"

#include "registry/objectmodel.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

SMSGatewayForm::SMSGatewayForm(QWidget *parent)
    : QWidget(parent)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("SMSGatewayForm"));
    setWindowTitle(QStringLiteral("SMS"));
    resize(280, 353);

    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    m_number = new QLineEdit(this);
    m_number->setObjectName(QStringLiteral("number"));
    QFont numberFont = m_number->font();
    numberFont.setPointSize(10);
    numberFont.setBold(true);
    m_number->setFont(numberFont);
    m_number->setAlignment(Qt::AlignCenter);
    m_number->setMinimumHeight(32);
    top->addWidget(m_number);
    top->addWidget(button(QStringLiteral("search"), QStringLiteral(":/RES/Search.png")));
    top->addWidget(button(QStringLiteral("defaultNumber"), QStringLiteral(":/RES/revert.png")));
    top->addWidget(button(QStringLiteral("settings"), QStringLiteral(":/RES/Settings.png")));
    layout->addLayout(top);

    m_sms = new QPlainTextEdit(this);
    m_sms->setObjectName(QStringLiteral("sms"));
    QFont smsFont = m_sms->font();
    smsFont.setPointSize(10);
    m_sms->setFont(smsFont);
    layout->addWidget(m_sms);

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(button(QStringLiteral("clear"), QStringLiteral(":/RES/Erase.png")));
    bottom->addStretch();
    m_count = new QLabel(QStringLiteral("0/0"), this);
    m_count->setObjectName(QStringLiteral("count"));
    bottom->addWidget(m_count);
    bottom->addWidget(button(QStringLiteral("send"), QStringLiteral(":/RES/Forward.png")));
    layout->addLayout(bottom);

    // Connects the on_<object name>_<signal> slots, so it must come after the children exist and
    // are named; renaming "send" or "sms" would silently cut off its slot.
    QMetaObject::connectSlotsByName(this);
    setEnabled(false);
}

QPushButton *SMSGatewayForm::button(const QString &name, const QString &icon)
{
    auto *push = new QPushButton(this);
    push->setObjectName(name);
    push->setMinimumSize(32, 32);
    push->setIcon(QIcon(icon));
    push->setIconSize(QSize(32, 32));
    return push;
}

void SMSGatewayForm::setViewee(QString path)
{
    auto *gateway = ObjectModel::instance()->findAs<SMSGateway>(path, [&](QObject *found) {
        if (found)
            qCCritical(lcNetwork) << objectName() << path << "nije SMS gateway";
    });
    // A path that yields no gateway leaves the previous one connected.
    if (!gateway)
        return;
    // Undoes the links in both directions, including the one straight to the number field.
    // Otherwise a send would also reach the old gateway, and choosing the same gateway twice would
    // send each message twice.
    if (m_gateway) {
        disconnect(m_gateway, nullptr, this, nullptr);
        disconnect(m_gateway, nullptr, m_number, nullptr);
        disconnect(this, nullptr, m_gateway, nullptr);
    }
    // Set before the clear, so that the counter it refreshes shows the new gateway's limit.
    m_gateway = gateway;
    m_sms->clear();
    setEnabled(true);
    m_number->setText(gateway->defaultNumber());
    connect(gateway, &SMSGateway::defaultNumberChanged, m_number, &QLineEdit::setText);
    connect(gateway, &SMSGateway::smsCompleted, this, &SMSGatewayForm::smsSendCompleted);
    connect(gateway, &SMSGateway::smsFailed, this, &SMSGatewayForm::smsSendFailed);
    connect(this, &SMSGatewayForm::sendSMS, gateway, &SMSGateway::sendSMS);
}

void SMSGatewayForm::on_sms_textChanged()
{
    // m_gateway turns null when the gateway is destroyed, and the limit then shows as 0. The limit
    // is only displayed, as in "5/160"; a longer text can still be sent.
    const int size = m_gateway ? m_gateway->smsSize() : 0;
    m_count->setText(QStringLiteral("%1/%2").arg(m_sms->toPlainText().size()).arg(size));
}

void SMSGatewayForm::on_clear_clicked()
{
    m_sms->clear();
}

void SMSGatewayForm::on_defaultNumber_clicked()
{
    m_number->clear();
    if (m_gateway)
        m_number->setText(m_gateway->defaultNumber());
}

void SMSGatewayForm::on_send_clicked()
{
    const QString text = m_sms->toPlainText();
    if (text.isEmpty())
        return;
    // Disabled before events are processed, so that a second click waiting in the queue cannot
    // start another send.
    setEnabled(false);
    m_count->setText(QStringLiteral("Slanje poruke..."));
    // Paints the status now, because the gateway may block until its replies are in, as TMobileSMS
    // does.
    QApplication::processEvents();
    // Stays the last step: the outcome slot can run before this returns, as when TelenorSMS fails
    // at once.
    emit sendSMS(m_number->text(), text);
}

void SMSGatewayForm::smsSendCompleted()
{
    // Clearing rewrites the counter, so the status text has to follow it.
    m_sms->clear();
    m_count->setText(QStringLiteral("Poruka poslata"));
    setEnabled(true);
    m_sms->setFocus();
}

void SMSGatewayForm::smsSendFailed()
{
    // The typed text stays, so the user can try again.
    m_count->setText(QStringLiteral("Greska slanja poruke..."));
    // Comes before setFocus(), since a disabled widget does not take the focus.
    setEnabled(true);
    m_sms->setFocus();
}
