/*
 * Builds menu entries that carry their own data: the add methods put a file path, a text or an
 * object and method name on the new QAction as dynamic properties. When an entry is triggered, a
 * shared slot finds that action through sender() and reads the properties back. One slot therefore
 * serves any number of entries, and the menu keeps no list of its own.
 */
#include "helpmenu.h"

#include "gui/guilog.h"
#include "registry/objectmodel.h"

#include <QAction>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

HelpMenu::HelpMenu(QWidget *parent)
    : QMenu(parent)
{
}

void HelpMenu::addAbout()
{
    QAction *action = addAction(QStringLiteral("O Programu"));
    connect(action, SIGNAL(triggered()), this, SLOT(showAbout()));
}

void HelpMenu::showAbout()
{
    qCCritical(lcGui).noquote() << QStringLiteral("Qt verzija: ") + QStringLiteral(QT_VERSION_STR);
}

void HelpMenu::addFile(QString title, QString file)
{
    QAction *action = addAction(title);
    // The property name is the only link to showFile, which must read the same one.
    action->setProperty("file", file);
    connect(action, SIGNAL(triggered()), this, SLOT(showFile()));
}

void HelpMenu::showFile()
{
    // sender() is null when the slot is called directly and not through a signal; there is then no
    // path to open and nothing happens.
    auto *action = qobject_cast<QAction *>(sender());
    if (!action)
        return;
    const QString file = action->property("file").toString();
    qCDebug(lcGui) << objectName() << " Otvaram fajl " << file;
    // A local URL from the absolute path: a relative path or a "#" in a name would not survive "file://" + path.
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath()));
}

void HelpMenu::addHtml(QString title, QString html)
{
    QAction *action = addAction(title);
    action->setProperty("html", html);
    connect(action, SIGNAL(triggered()), this, SLOT(showHtml()));
}

void HelpMenu::showHtml() { }

void HelpMenu::addMethod(QString title, QString object, QString method)
{
    QAction *action = addAction(title);
    action->setProperty("object", object);
    // The method is given by its bare name: "refresh" is stored as "refresh()", a signature
    // without arguments.
    action->setProperty("method", method + QStringLiteral("()"));
    connect(action, SIGNAL(triggered()), this, SLOT(invokeMethod()));
}

void HelpMenu::invokeMethod()
{
    auto *action = qobject_cast<QAction *>(sender());
    if (!action)
        return;
    ObjectModel::instance()->invokeObjectMethod(action->property("object").toString(),
                                                action->property("method").toString());
}
