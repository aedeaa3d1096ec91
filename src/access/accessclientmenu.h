#pragma once

#include "access/accessclient.h"

#include <QMenu>
#include <QPointer>
#include <QString>

// The main window's menu that marks the start and the end of the working day for the whole site.
class AccessClientMenu : public QMenu
{
    Q_OBJECT
    Q_PROPERTY(QString client READ client WRITE setClient NOTIFY clientChanged)

public:
    Q_INVOKABLE explicit AccessClientMenu(QWidget *parent = nullptr);

    QString client() const { return m_client; }
    AccessClient *accessClient() const { return m_accessClient; }

signals:
    void clientChanged(QString client);

public slots:
    void setClient(QString client);
    void success();
    void clock();

private:
    QString m_client;
    QPointer<AccessClient> m_accessClient;
};
