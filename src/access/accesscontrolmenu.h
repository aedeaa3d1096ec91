#pragma once

#include "access/accesscontroladministrationform.h"

#include <QMenu>
#include <QPointer>

class QAction;

// The menu of access control: the administration window and the reports window.
class AccessControlMenu : public QMenu
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit AccessControlMenu(QWidget *parent = nullptr);

    AccessControlAdministrationForm *administration() const { return m_administration; }

public slots:
    void menuAdministration();
    void menuSumByLocation();

private:
    QAction *m_administrationAction = nullptr;
    QAction *m_reportsAction = nullptr;
    // The open window; a closed one is deleted and reads as none.
    QPointer<AccessControlAdministrationForm> m_administration;
};
