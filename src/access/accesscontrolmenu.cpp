/*
 * Builds the access control menu and opens the window behind each of its two entries. The
 * administration window is kept as a single instance, registered and fed with card codes, while
 * every click on the reports entry makes a new window that deletes itself on close.
 */
#include "accesscontrolmenu.h"

#include "access/accesslog.h"
#include "access/sumbylocationform.h"
#include "registry/objectmodel.h"

#include <QAction>

AccessControlMenu::AccessControlMenu(QWidget *parent)
    : QMenu(parent)
{
    setObjectName(QStringLiteral("accessControlMenu"));
    m_administrationAction = new QAction(QStringLiteral("Administracija"), this);
    m_administrationAction->setObjectName(QStringLiteral("actionAccessControlAdministration"));
    connect(m_administrationAction, &QAction::triggered, this, &AccessControlMenu::menuAdministration);
    addAction(m_administrationAction);
    m_reportsAction = new QAction(QStringLiteral("Izvještaji"), this);
    m_reportsAction->setObjectName(QStringLiteral("actionAccessControlSumByLocation"));
    connect(m_reportsAction, &QAction::triggered, this, &AccessControlMenu::menuSumByLocation);
    addAction(m_reportsAction);
}

void AccessControlMenu::menuAdministration()
{
    ObjectModel *registry = ObjectModel::instance();
    QObject *application = registry->findObject(QStringLiteral("/"));
    // The path property is read at the click, not in the constructor, so it can be set after the
    // menu is built; unset, it reads as an empty string and the path becomes "/administration".
    const QString path = property("path").toString() + QStringLiteral("/administration");
    if (m_administration) {
        m_administration->show();
        m_administration->raise();
        return;
    }
    m_administration = new AccessControlAdministrationForm(nullptr);
    // The registry forgets the window when it is deleted on close.
    registry->registerObject(path, m_administration);
    // The string form of connect is needed because the application object is known here only as a
    // QObject; the signal is looked up at run time.
    if (application)
        connect(application, SIGNAL(clipboardTextChanged(QString)), m_administration, SLOT(cardRead(QString)));
    m_administration->show();
}

void AccessControlMenu::menuSumByLocation()
{
    auto *form = new SumByLocationForm(nullptr);
    form->setAttribute(Qt::WA_DeleteOnClose);
    form->show();
}
