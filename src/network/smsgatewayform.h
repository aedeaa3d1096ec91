#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class SMSGateway;

// Small window for typing a number and a text and sending it through a configured SMS gateway.
class SMSGatewayForm : public QWidget
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit SMSGatewayForm(QWidget *parent = nullptr);

signals:
    void sendSMS(QString number, QString sms);

private slots:
    void setViewee(QString path);
    void on_sms_textChanged();
    void on_defaultNumber_clicked();
    void on_send_clicked();
    void smsSendCompleted();
    void smsSendFailed();
    void on_clear_clicked();

private:
    QPushButton *button(const QString &name, const QString &icon);

    QLineEdit *m_number = nullptr;
    QPlainTextEdit *m_sms = nullptr;
    QLabel *m_count = nullptr;
    QPointer<SMSGateway> m_gateway;
};
