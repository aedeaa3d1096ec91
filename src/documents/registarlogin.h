#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class QTimer;
class WebReader;

// Keeps a session with the business register's site alive: the index page every five minutes, and the
// stored login form posted again whenever a reply comes from a session page.
class RegistarLogin : public QObject
{
    Q_OBJECT

public:
    // The login form data (form-encoded, with the credentials); empty takes them from the settings.
    explicit RegistarLogin(QString formData, QObject *parent = nullptr);
    ~RegistarLogin() override;

    static constexpr int indexInterval = 300000;
    static const char *const indexPage;
    static const char *const logonPage;

    // Scheme and host of the site: setting "site" of group "RegistarLogin" in kasa.conf.
    static QString site();
    // The stored login form data: setting "loginFormSecret" of group "RegistarLogin" in kasa.conf.
    static QString storedFormData();

public slots:
    void login();
    void index();
    void readResponse(QByteArray data, QString text);

private:
    QByteArray m_formData;
    WebReader *m_web = nullptr;
    QTimer *m_timer = nullptr;
};
