/*
 * Binds a menu and its tool bar to a synchronising engine found by path. Send and receive go from
 * their actions straight to slots of the engine, while the three load actions first ask for an id
 * and then have the engine pull a document of the matching type. Engine and tool bar may arrive in
 * either order, because both setPosSync() and newToolBar() end in the same filling step, which
 * waits for a bar. Engine, bar and the two shared actions sit in guarded pointers, which turn null
 * when the object is destroyed elsewhere.
 */
#include "possyncmenu.h"

#include "core/prompt.h"
#include "fiscal/fiscalprinter.h"
#include "gui/activeicon.h"
#include "registry/objectmodel.h"
#include "sale/possync.h"
#include "sale/salelog.h"

#include <QAction>
#include <QToolBar>

PosSyncMenu::PosSyncMenu(QWidget *parent)
    : QMenu(parent)
{
}

void PosSyncMenu::setPosSync(QString posSync)
{
    // The path is stored after a successful binding, so one that found nothing can be set again
    // later and is looked up anew.
    if (m_posSync == posSync)
        return;
    auto *sync = ObjectModel::instance()->findAs<PosSync>(posSync, [&](QObject *found) {
        if (!found)
            qCCritical(lcSale) << objectName() << "Nije pronadjen uredjaj" << posSync;
        else
            qCWarning(lcSale) << objectName() << "Nije objekat klase PosSync" << found->objectName();
    });
    if (!sync)
        return;
    qCDebug(lcSale) << objectName() << "Podesen PosSync objekat" << sync->objectName();
    m_sync = sync;

    // The icons change on the engine's thread; the actions follow through queued calls when that is another.
    auto stateAction = [&](ActiveIcon *icon, const QString &title, void (PosSync::*slot)()) {
        auto *action = new QAction(icon->icon(), title, this);
        action->setStatusTip(title);
        connect(action, &QAction::triggered, sync, slot);
        connect(icon, &ActiveIcon::iconChanged, action, &QAction::setIcon);
        addAction(action);
        return action;
    };
    // push() has two overloads; the one without arguments must be named, since the lambda takes a
    // slot without parameters.
    m_send = stateAction(sync->pushIcon, tr("Slanje podataka"), qOverload<>(&PosSync::push));
    m_receive = stateAction(sync->pullIcon, tr("Preuzimanje podataka"), &PosSync::pull);
    addSeparator();
    const QIcon fileDown(QStringLiteral(":/RES/file_down.png"));
    auto loadAction = [&](const QString &title, void (PosSyncMenu::*slot)()) {
        auto *action = new QAction(fileDown, title, this);
        action->setStatusTip(title);
        connect(action, &QAction::triggered, this, slot);
        addAction(action);
    };
    loadAction(tr("Učitaj predračun"), &PosSyncMenu::getProinvoice);
    loadAction(tr("Učitaj račun"), &PosSyncMenu::getInvoice);
    loadAction(tr("Učitaj nalog za servis"), &PosSyncMenu::getServiceOrder);

    m_posSync = posSync;
    setToolbarActions();
    emit posSyncChanged(m_posSync);
}

void PosSyncMenu::load(const QString &okText, const QString &suffix, const QString &label, const QString &type)
{
    if (!m_sync)
        return;
    Prompt::Question question;
    question.kind = Prompt::Text;
    question.title = objectName() + suffix;
    question.label = label;
    question.okText = okText;
    question.cancelText = tr("Odustani");
    const Prompt::Answer answer = Prompt::ask(question);
    // The engine may have been destroyed while the prompt was open, so the guarded pointer is read
    // again.
    if (!answer.accepted || !m_sync)
        return;
    m_sync->pullDocumentJob(answer.text, type);
}

void PosSyncMenu::getProinvoice()
{
    load(tr("Učitaj predračun"), tr(": Učitavanje predračuna"), tr("Unesite id predračuna "),
         QStringLiteral("proinvoice"));
}

void PosSyncMenu::getInvoice()
{
    load(tr("Učitaj račun"), tr(": Učitavanje računa"), tr("Unesite id računa "), QStringLiteral("invoice"));
}

void PosSyncMenu::getServiceOrder()
{
    load(tr("Učitaj nalog za servis"), tr(": Učitavanje naloga za servis"), tr("Unesite id naloga za servis"),
         QStringLiteral("service"));
}

void PosSyncMenu::setToolbarActions()
{
    // A bar that already holds actions is left alone, so repeated calls add nothing twice.
    if (!m_toolBar || !m_toolBar->actions().isEmpty())
        return;
    if (m_send)
        m_toolBar->addAction(m_send);
    if (m_receive)
        m_toolBar->addAction(m_receive);
}

QToolBar *PosSyncMenu::newToolBar()
{
    auto *bar = new QToolBar();
    bar->setWindowTitle(objectName());
    bar->setToolTip(objectName());
    // Stored before the filling step, which works on m_toolBar. With no engine bound yet the bar
    // stays empty until setPosSync() fills it.
    m_toolBar = bar;
    setToolbarActions();
    return bar;
}
