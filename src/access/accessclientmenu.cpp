/*
 * Fills a menu for one client once that client is found by name. setClient looks the name up in
 * ObjectModel and adds two actions, whose handlers set a different icon on the client.
 */
#include "accessclientmenu.h"

#include "access/accessclient.h"
#include "registry/objectmodel.h"

#include <QAction>

AccessClientMenu::AccessClientMenu(QWidget *parent)
    : QMenu(parent)
{
    setObjectName(QStringLiteral("accessClientMenu"));
}

void AccessClientMenu::setClient(QString client)
{
    if (client == m_client)
        return;
    m_accessClient = ObjectModel::instance()->findAs<AccessClient>(client, nullptr, QStringLiteral("AccessClient"));
    if (!m_accessClient)
        return;
    // Stored only after a successful lookup, so a name that was not found can be passed again and
    // is looked up afresh.
    m_client = client;
    emit clientChanged(client);

    auto *syncNew = new QAction(QStringLiteral("Početak Dana"), this);
    syncNew->setObjectName(QStringLiteral("remoteTableMenuSyncNew"));
    connect(syncNew, &QAction::triggered, this, &AccessClientMenu::success);
    addAction(syncNew);
    auto *syncAll = new QAction(QStringLiteral("Kraj Dana"), this);
    syncAll->setObjectName(QStringLiteral("remoteTableMenuSyncAll"));
    connect(syncAll, &QAction::triggered, this, &AccessClientMenu::clock);
    addAction(syncAll);
}

void AccessClientMenu::success()
{
    // The guarded pointer turns null once the client is destroyed, and the action then does
    // nothing.
    if (m_accessClient)
        m_accessClient->setActiveIcon(QStringLiteral("success"));
}

void AccessClientMenu::clock()
{
    if (m_accessClient)
        m_accessClient->setActiveIcon(QStringLiteral("clock"));
}
