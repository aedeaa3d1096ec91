#pragma once

#include "network/webreader.h"

#include <QMap>
#include <QString>

class QNetworkReply;

// Web reader that cuts the first form out of a page, shows its input fields and posts them back.
class HtmlFormParser : public WebReader
{
    Q_OBJECT
    Q_PROPERTY(QString url READ url WRITE setUrl NOTIFY urlChanged)

public:
    Q_INVOKABLE explicit HtmlFormParser(QObject *parent = nullptr);

    QString url() const { return m_url; }
    QString action() const { return m_action; }
    bool formRead() const { return m_formRead; }
    QMap<QString, QString> parameters() const { return m_parameters; }

    // From the first "<form" to the first "form>" of a page; empty when there is no such form.
    static QByteArray formOf(const QByteArray &body);
    // The action and the input fields (id -> value) of a form; false when its tags are no readable XML.
    static bool readFields(const QByteArray &form, QString *action, QMap<QString, QString> *fields);

signals:
    void urlChanged(QString arg);

public slots:
    void setUrl(QString arg);
    void readForm();
    // Reads a finished reply's body; wired by configuration, the base reply handling runs anyway.
    virtual void processReply(QNetworkReply *reply);
    void addParameter(QString name, QString value);
    void showForm();
    void postForm();

private:
    QString m_url;
    QString m_action;
    bool m_formRead = false;
    QMap<QString, QString> m_parameters;
};
