/*
 * Opens free-standing views on models that live elsewhere, after checking that the application can
 * show widgets at all. Both show functions pass through refused() before they create anything,
 * because Qt aborts when a widget is made without a QApplication; they then return null.
 */
#include "tablewindow.h"

#include "documents/paymentsmodel.h"
#include "sale/salelog.h"

#include <QCoreApplication>
#include <QListView>
#include <QTableView>

namespace {

// Says why no window opens; true when none can.
bool refused(const QObject *owner)
{
    if (TableWindow::hasWidgets())
        return false;
    qCWarning(lcSale) << (owner ? owner->objectName() : QString())
                      << "Tabela se ne moze prikazati bez grafickog okruzenja";
    return true;
}

} // namespace

bool TableWindow::hasWidgets()
{
    const QCoreApplication *app = QCoreApplication::instance();
    // Asked by class name, so a missing, console or plain QGuiApplication all answer false.
    return app && app->inherits("QApplication");
}

QWidget *TableWindow::show(QAbstractItemModel *model, const QObject *owner)
{
    if (refused(owner))
        return nullptr;
    auto *view = new QTableView();
    // The view has no parent and frees itself on closing, so the returned pointer must not be used
    // after that.
    view->setAttribute(Qt::WA_DeleteOnClose);
    view->setModel(model);
    view->show();
    return view;
}

QWidget *TableWindow::showPayments(const QObject *owner)
{
    if (refused(owner))
        return nullptr;
    auto *view = new QListView();
    view->setAttribute(Qt::WA_DeleteOnClose);
    view->setViewMode(QListView::IconMode);
    view->setIconSize(QSize(64, 64));
    view->setResizeMode(QListView::Adjust);
    // The fixed list of the payment kinds is one process-wide model; the window only shows it.
    view->setModel(PaymentsModel::instance());
    view->setStyleSheet(QStringLiteral("QListView::item, QLabel { color: white; background-color: black; font: bold "
                                       "8pt; border: 1px solid black; border-radius: 8px; padding: 3px; }"));
    view->show();
    return view;
}
