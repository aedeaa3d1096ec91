#include "retaillayout.h"

#include "documents/documentitemmodel.h"
#include "gui/cachedsizedelegate.h"
#include "gui/keyfit.h"
#include "screens/retail.h"
#include "screens/retailform.h"

#include <QAbstractItemModel>
#include <QEvent>
#include <QFrame>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QScroller>
#include <QTableView>
#include <QToolButton>

namespace {

// Binds the view to the model anew; the selection models the view leaves behind are deleted. The model the
// view already shows is refreshed in place: a new binding would lay out every row and column again.
void rebind(QAbstractItemView *view, QAbstractItemModel *model)
{
    if (model && view->model() == model) {
        view->reset();
        return;
    }
    QItemSelectionModel *before = view->selectionModel();
    view->setModel(nullptr);
    QItemSelectionModel *between = view->selectionModel();
    view->setModel(model);
    QItemSelectionModel *now = view->selectionModel();
    if (before && before != now)
        delete before;
    if (between && between != now && between != before)
        delete between;
}

} // namespace

RetailLayout::RetailLayout(Retail *screen, Ui::Retail *ui)
    : QObject(screen)
    , m_ui(ui)
{
}

void RetailLayout::setUp()
{
    // The form sizes the screen by its minimum (it fills the area it is given; only a smaller one scrolls).
    m_ui->scrollArea->viewport()->installEventFilter(this);
    m_ui->scrollAreaWidgetContents->installEventFilter(this);
    QScroller::grabGesture(m_ui->scrollArea->viewport(), QScroller::LeftMouseButtonGesture);
    // The payment keys and F10 share the width under the amounts.
    for (QToolButton *button : { m_ui->setDebit, m_ui->setVirman, m_ui->setCash, m_ui->printDocument })
        button->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Minimum);
    // Rows are sized to their contents on every repaint; their sizes are measured once.
    m_ui->itemsTable->setItemDelegate(new CachedSizeDelegate(m_ui->itemsTable));
    connect(m_ui->itemsTable->verticalScrollBar(), &QScrollBar::valueChanged, this, &RetailLayout::sizeShownRows);
}

void RetailLayout::showLines(DocumentItemModel *lines)
{
    rebind(m_ui->itemsTable, lines);
    QHeaderView *header = m_ui->itemsTable->horizontalHeader();
    header->setResizeContentsPrecision(0);
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int column = 1; column <= 5; ++column)
        header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    m_ui->itemsTable->setColumnHidden(6, true);
    // Only the rows on screen are sized (the rest as they scroll into view): a long sale stays fast. The scrolling
    // here needs no sizing of its own, the last screenful is sized below.
    m_sizingLastRows = true;
    m_ui->itemsTable->scrollToBottom();
    sizeLastRows();
    m_sizingLastRows = false;

    rebind(m_ui->deliveryItems, lines);
    header = m_ui->deliveryItems->horizontalHeader();
    header->setResizeContentsPrecision(0);
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    header->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    for (int column = 2; column <= 5; ++column)
        m_ui->deliveryItems->setColumnHidden(column, true);
}

void RetailLayout::releaseLines()
{
    rebind(m_ui->itemsTable, nullptr);
    rebind(m_ui->deliveryItems, nullptr);
}

void RetailLayout::compact()
{
    m_ui->itemsTable->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_ui->itemsTable->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    for (QToolButton *button : { m_ui->clear, m_ui->insert, m_ui->save, m_ui->tab0to1, m_ui->setDebit, m_ui->setCash,
                                 m_ui->setVirman, m_ui->printDocument })
        button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    m_compact = true;
    compactTabForms();
    m_ui->paymentsForm->responsive();
    for (int index : { 5, 4, 3, 1 })
        m_ui->documentTab->removeTab(index);
    m_ui->setVirman->hide();
    m_ui->setCash->hide();
    m_ui->setDebit->hide();
    m_ui->barcodeSelect->hide();
    for (QToolButton *button : { m_ui->tab2to0, m_ui->selectDocument, m_ui->printOpenDocument })
        button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    m_ui->paymentsForm->responsive();
    m_ui->documentTab->adjustSize();
}

void RetailLayout::compactTabForms()
{
    if (!m_compact || !m_ui->tabFormsMade())
        return;
    m_ui->installmentsForm->responsive();
    m_ui->contactForm->responsive();
    m_ui->deliveryForm->responsive();
}

bool RetailLayout::eventFilter(QObject *watched, QEvent *event)
{
    if ((watched == m_ui->scrollArea->viewport() && event->type() == QEvent::Resize)
        || (watched == m_ui->scrollAreaWidgetContents && event->type() == QEvent::LayoutRequest))
        fitContents();
    return QObject::eventFilter(watched, event);
}

void RetailLayout::fitContents()
{
    // The keys keep the size their icon and caption need, whatever the style sheet's own minimum; the line list
    // gives up the room instead. Squeezed, a caption under its icon is drawn over it.
    for (QToolButton *key :
         { m_ui->clear, m_ui->insert, m_ui->save, m_ui->tab0to1, m_ui->storeSearch, m_ui->customerSearch,
           m_ui->setDebit, m_ui->setVirman, m_ui->setCash, m_ui->printDocument })
        KeyFit::fit(key);
    QWidget *contents = m_ui->scrollAreaWidgetContents;
    const QSize size = m_ui->scrollArea->viewport()->size().expandedTo(contents->minimumSizeHint());
    if (contents->size() != size)
        contents->resize(size);
}

void RetailLayout::sizeLastRows()
{
    QTableView *table = m_ui->itemsTable;
    const int rows = table->model() ? table->model()->rowCount() : 0;
    if (rows == 0)
        return;
    // Bottom up from the last row, one screen high: sizing a row moves the ones above it.
    const int height = table->viewport()->height();
    int used = 0;
    for (int row = rows - 1; row >= 0 && used < height; --row) {
        table->resizeRowToContents(row);
        used += table->rowHeight(row);
    }
    table->scrollToBottom();
}

void RetailLayout::sizeShownRows()
{
    if (m_sizingLastRows)
        return;
    QTableView *table = m_ui->itemsTable;
    const int rows = table->model() ? table->model()->rowCount() : 0;
    const int height = table->viewport()->height();
    int row = table->rowAt(0);
    for (int used = 0; row >= 0 && row < rows && used < height; ++row) {
        table->resizeRowToContents(row);
        used += table->rowHeight(row);
    }
}
