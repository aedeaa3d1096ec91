/*
 * Builds a printer's menu once its name resolves to a fiscal printer; until then the menu gets no
 * entries here. The X report, receipt copy and drawer entries trigger the printer's slots
 * directly, while the Z report first passes through a confirmation. The status and journal entries
 * open separate windows that look the printer up again by name. The tool bar offers just the
 * status entry, whose icon follows the shared status icon.
 */
#include "fiscalprintermenu.h"

#include "core/prompt.h"
#include "fiscal/fiscalprinter.h"
#include "fiscal/fiscalprinterform.h"
#include "fiscal/fiscalprinterklenform.h"
#include "fiscal/printerlog.h"
#include "gui/activeicon.h"
#include "registry/objectmodel.h"

#include <QAction>
#include <QMetaObject>
#include <QToolBar>

FiscalPrinterMenu::FiscalPrinterMenu(QWidget *parent)
    : QMenu(parent)
    , m_statusIcon(new ActiveIcon(this))
{
    m_statusIcon->setIcon(QIcon(QStringLiteral(":/RES/kiosk_printer.png")));
    // The window title follows the object name, including a name given after construction.
    connect(this, &QObject::objectNameChanged, this, &QWidget::setWindowTitle);
}

void FiscalPrinterMenu::setPrinter(QString printer)
{
    // Setting the current name again must stop here, or the entries below would be added a second
    // time.
    if (m_printer == printer)
        return;
    auto *fiscal = ObjectModel::instance()->findAs<FiscalPrinter>(printer, [&](QObject *found) {
        if (!found)
            qCCritical(lcPrinter) << objectName() << "Nije pronadjen uredjaj" << printer;
        else
            qCWarning(lcPrinter) << objectName() << "NIJE FISKALNI STAMPAC" << found->objectName();
    });
    if (!fiscal)
        return;
    qCDebug(lcPrinter) << objectName() << "Podesen fiskalni stamapc" << fiscal->objectName();
    fp = fiscal;
    // These connections are matched by name at run time, so a renamed signal or slot gives a Qt
    // warning and a still icon, not a compile error.
    connect(fp, SIGNAL(ready()), m_statusIcon, SLOT(success()));
    connect(fp, SIGNAL(working()), m_statusIcon, SLOT(clock()));
    connect(fp, SIGNAL(error()), m_statusIcon, SLOT(error()));

    QAction *x = addAction(QIcon(QStringLiteral(":/RES/x_green.png")), tr("Presjek stanja (&X)"));
    x->setStatusTip(tr("Presjek stanja (X)"));
    connect(x, SIGNAL(triggered()), fp, SLOT(xReport()));
    QAction *z = addAction(QIcon(QStringLiteral(":/RES/z_gold.png")), tr("Dnevni izvještaj (&Z)"));
    z->setStatusTip(tr("Dnevni izvještaj (Z)"));
    // Goes to the menu and not straight to the printer, so that the question comes first.
    connect(z, SIGNAL(triggered()), this, SLOT(zReportShowDialog()));
    addSeparator();
    QAction *copy = addAction(QIcon(QStringLiteral(":/RES/Copy.png")), tr("&Duplikat poslednjeg računa"));
    copy->setStatusTip(tr("Dnevni fiskalni izvjestaj (Z)"));
    connect(copy, SIGNAL(triggered()), fp, SLOT(lastReceiptCopy()));
    addSeparator();
    QAction *drawer = addAction(QIcon(QStringLiteral(":/RES/drawer.png")), tr("&Fioka za novac"));
    drawer->setStatusTip(tr("Otvori fioku za novac"));
    connect(drawer, SIGNAL(triggered()), fp, SLOT(openDrawer()));
    addSeparator();
    QAction *status = addAction(m_statusIcon->icon(), tr("&Status"));
    status->setStatusTip(tr("Status fiskalnog štampača"));
    connect(status, SIGNAL(triggered()), this, SLOT(showInfoForm()));
    QAction *klen = addAction(QIcon(QStringLiteral(":/RES/Info.png")), tr("&KLEN"));
    klen->setStatusTip(tr("Elektronski zurnal"));
    connect(klen, SIGNAL(triggered()), this, SLOT(showKlenForm()));

    m_printer = printer;
    emit printerChanged(m_printer);
}

void FiscalPrinterMenu::zReportShowDialog()
{
    if (!fp) {
        qCCritical(lcPrinter) << objectName() << "nije dodijeljen fiskalni stampac";
        return;
    }
    Prompt::Question question;
    question.kind = Prompt::Confirm;
    question.title = fp->objectName();
    question.label = tr("Da li zelite da zakljucite fiskalni dan?");
    question.okText = tr("Z Izvjestaj");
    question.cancelText = tr("Odustani");
    // A Z report closes the fiscal day for good: anything but the explicit answer leaves it open.
    if (!Prompt::ask(question).accepted)
        return;
    // The printer may be destroyed while the question is open, which turns fp null, hence the
    // second check. The call is queued by slot name, so the menu does not wait for the report.
    if (fp)
        QMetaObject::invokeMethod(fp, "zReport", Qt::QueuedConnection);
}

void FiscalPrinterMenu::showInfoForm()
{
    // The form has no parent and frees itself on closing, so each call opens another independent
    // window.
    auto *form = new FiscalPrinterForm;
    form->setAttribute(Qt::WA_DeleteOnClose);
    // Runs the form's setPrinter through its property. With no printer set yet the name is empty,
    // equal to the form's own, and the form opens unconnected.
    form->setProperty("printer", m_printer);
    form->show();
}

void FiscalPrinterMenu::showKlenForm()
{
    auto *form = new FiscalPrinterKlenForm;
    form->setAttribute(Qt::WA_DeleteOnClose);
    form->setProperty("printer", m_printer);
    form->show();
}

// Returns a new bar without a parent, which the caller has to place or delete. Title and tool tip
// take the object name as it is now; a later renaming does not reach them.
QToolBar *FiscalPrinterMenu::newToolBar()
{
    qCDebug(lcPrinter) << objectName() << "Kreiram toolbar interfejs";
    auto *statusMenu = new QMenu(objectName());
    QAction *status = statusMenu->addAction(m_statusIcon->icon(), tr("Fiscal Printer Status"));
    status->setStatusTip(tr("Status fiskalnog štampača"));
    // The action was given a copy of the icon, so later changes have to be passed on to it.
    connect(m_statusIcon, &ActiveIcon::iconChanged, status, &QAction::setIcon);
    connect(status, SIGNAL(triggered()), this, SLOT(showInfoForm()));

    auto *toolBar = new QToolBar;
    toolBar->setWindowTitle(objectName());
    toolBar->setToolTip(objectName());
    toolBar->addActions(statusMenu->actions());
    // The menu only holds the entry; it goes with the bar.
    connect(toolBar, &QObject::destroyed, statusMenu, &QObject::deleteLater);
    return toolBar;
}
