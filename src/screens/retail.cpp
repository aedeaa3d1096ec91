#include "retail.h"

#include "catalogue/adddiscountform.h"
#include "catalogue/item.h"
#include "catalogue/itembarcode.h"
#include "catalogue/itembarcodemodel.h"
#include "catalogue/itemmodel.h"
#include "catalogue/itemsearch.h"
#include "catalogue/itemstock.h"
#include "catalogue/itemstockmodel.h"
#include "catalogue/remotestockmodel.h"
#include "catalogue/sizecolorform.h"
#include "core/prompt.h"
#include "database/baza.h"
#include "database/sqlquery.h"
#include "database/subject.h"
#include "documents/deliverytype.h"
#include "documents/document.h"
#include "documents/documentitem.h"
#include "documents/documentitemmodel.h"
#include "documents/documenttype.h"
#include "documents/documenttypemodel.h"
#include "documents/opendocumentmodel.h"
#include "fiscal/fiscalprinter.h"
#include "fiscal/fpreceipt.h"
#include "fiscal/fpsale.h"
#include "gui/activeicon.h"
#include "gui/cachedsizedelegate.h"
#include "gui/numpadform.h"
#include "gui/numpadlineedit.h"
#include "gui/progressspinboxdelegate.h"
#include "gui/soundeffect.h"
#include "sale/documentprintform.h"
#include "sale/itembarcodeform.h"
#include "sale/itemstockform.h"
#include "sale/poscore.h"
#include "sale/receiptitem.h"
#include "sale/subjectsearchform.h"
#include "screens/itemsearchform.h"
#include "screens/retailform.h"
#include "screens/screenslog.h"
#include "users/korisnik.h"
#include "users/prijava.h"

#include <QAction>
#include <QCoreApplication>
#include <QGestureEvent>
#include <QHeaderView>
#include <QIcon>
#include <QImage>
#include <QItemSelectionModel>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPixmap>
#include <QScrollArea>
#include <QScrollBar>
#include <QScroller>
#include <QShortcutEvent>
#include <QShowEvent>
#include <QSqlDriver>
#include <QSqlError>
#include <QTapAndHoldGesture>
#include <QToolButton>
#include <QWidgetAction>

#include <algorithm>
#include <cmath>
#include <memory>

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

// True when the two icons draw the same picture. A state icon hands out a new icon on every state call, mostly
// the one already shown; setting it again would lay out and repaint the whole tab widget.
bool samePicture(const QIcon &shown, const QIcon &next)
{
    if (shown.cacheKey() == next.cacheKey())
        return true;
    const QList<QSize> sizes = next.availableSizes();
    if (sizes.isEmpty() || shown.availableSizes() != sizes)
        return false;
    return shown.pixmap(sizes.first()).toImage() == next.pixmap(sizes.first()).toImage();
}

// Sets the text only when it differs: setting a line edit's text repaints it even when it stays the same.
void showText(QLineEdit *field, const QString &text)
{
    if (field->text() != text)
        field->setText(text);
}

// Empties the label; an empty one is left alone, as clearing it repaints it and lays out the form again.
void clearLabel(QLabel *label)
{
    if (!label->text().isEmpty())
        label->clear();
}

// A closed document, and one that carries a fiscal number: its receipt is printed, so it stays as it is.
bool closedDocument(const Document *document)
{
    return document && (document->readOnly() || document->fiscalId() != 0);
}

QString amount(double value)
{
    return QString::number(value, 'f', 2);
}

// A number with a point as decimal separator, whatever the locale; 0 when it is none.
double number(const QString &text)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok ? value : 0;
}

Item *catalogueItem(int id)
{
    return static_cast<Item *>(ItemModel::instance()->idMap.value(id));
}

// The item browser as the catalogue forms open it: modal, with the window's style sheet.
ItemSearch::Result browseItems(QWidget *window, bool priceEditable)
{
    ItemSearchForm form;
    if (window)
        form.setStyleSheet(window->styleSheet());
    form.setModal(true);
    form.setPriceEditable(priceEditable);
    ItemSearch::Result result;
    result.accepted = form.exec() == QDialog::Accepted;
    result.itemId = form.item ? form.item->id() : 0;
    return result;
}

} // namespace

Retail::Retail(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::Retail)
{
    ui->setupUi(this);
    itemsIcon = new ActiveIcon(this);
    paymentsIcon = new ActiveIcon(this);
    noteIcon = new ActiveIcon(this);
    installmentIcon = new ActiveIcon(this);
    customerIcon = new ActiveIcon(this);
    contactIcon = new ActiveIcon(this);
    deliveryIcon = new ActiveIcon(this);
    subjectIcon = new ActiveIcon(this);

    QAction *action = ui->payed->addAction(QIcon(QStringLiteral(":/RES/Wallet.png")), QLineEdit::LeadingPosition);
    action->setToolTip(QStringLiteral("Ukupno uplaćeno"));
    action = ui->change->addAction(QIcon(QStringLiteral(":/RES/Coins.png")), QLineEdit::LeadingPosition);
    action->setToolTip(QStringLiteral("Kusur"));
    action = ui->description->addAction(QIcon(QStringLiteral(":/RES/Save.png")), QLineEdit::TrailingPosition);
    action->setToolTip(QStringLiteral("Sačuvaj dokument"));
    connect(action, &QAction::triggered, this, &Retail::saveDocument);
    action = ui->description->addAction(QIcon(QStringLiteral(":/RES/Note.png")), QLineEdit::LeadingPosition);
    action->setToolTip(QStringLiteral("Opis dokumenta\n(interna upotreba)"));
    action = ui->searchString->addAction(QIcon(QStringLiteral(":/RES/Search.png")), QLineEdit::TrailingPosition);
    action->setToolTip(QStringLiteral("[F3] Napredna pretraga artikala"));
    action->setShortcut(QKeySequence(Qt::Key_F3));
    connect(action, &QAction::triggered, this, &Retail::searchItemForm);
    action = ui->searchString->addAction(QIcon(QStringLiteral(":/RES/barcode.png")), QLineEdit::LeadingPosition);
    action->setToolTip(QStringLiteral("Pretraga artikala po barkodu/šifri\n{kolicina * }barkod/sifra"));
    action = ui->ukupno->addAction(QIcon(QStringLiteral(":/RES/Basket.png")), QLineEdit::LeadingPosition);
    action->setToolTip(QStringLiteral("Vrijednost artikala"));

    createItemActions();
    // F10 while the button is off (a sale not ready to close).
    m_printKey = new QAction(this);
    m_printKey->setShortcut(QKeySequence(Qt::Key_F10));
    m_printKey->setEnabled(false);
    connect(m_printKey, &QAction::triggered, this, &Retail::closeKey);
    addAction(m_printKey);

    // The catalogue forms open the item browser through these hooks; a hook set elsewhere (tests) stays.
    if (!ItemSearch::hook) {
        ItemSearch::hook = [](QWidget *window, ItemSearch::Price price) {
            return browseItems(window, price == ItemSearch::PriceAsDialog);
        };
    }
    if (!ItemBarcodeForm::itemSearch) {
        ItemBarcodeForm::itemSearch = [](QWidget *window) {
            const ItemSearch::Result found = browseItems(window, false);
            ItemBarcodeForm::SearchResult result;
            result.accepted = found.accepted;
            result.itemId = found.itemId;
            return result;
        };
    }

    // The form sizes the screen by its minimum (it fills the area it is given; only a smaller one scrolls).
    ui->scrollArea->viewport()->installEventFilter(this);
    ui->scrollAreaWidgetContents->installEventFilter(this);
    QScroller::grabGesture(ui->scrollArea->viewport(), QScroller::LeftMouseButtonGesture);
    // The payment keys and F10 share the width under the amounts.
    for (QToolButton *button : { ui->setDebit, ui->setVirman, ui->setCash, ui->printDocument })
        button->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Minimum);
    ui->itemsTable->grabGesture(Qt::TapAndHoldGesture);
    // Rows are sized to their contents on every repaint; their sizes are measured once.
    ui->itemsTable->setItemDelegate(new CachedSizeDelegate(ui->itemsTable));
    connect(ui->itemsTable->verticalScrollBar(), &QScrollBar::valueChanged, this, &Retail::sizeShownRows);
    ui->itemsTable->installEventFilter(this);
    // The close button's key closes at once: its own shortcut would animate a click and close 100 ms later.
    ui->printDocument->installEventFilter(this);
    connect(this, &Retail::tapAndHoldItemEvent, this, &Retail::itemsTableMenu);

    auto *delegate = new ProgressSpinBoxDelegate(ui->deliveryItems);
    delegate->maxColumn = 1;
    ui->deliveryItems->setItemDelegateForColumn(6, delegate);

    ui->type->setModel(DocumentTypeModel::instance());
    ui->type->setModelColumn(1);
    ui->type->setCurrentIndex(0);
    connect(this, &Retail::readOnlyChanged, ui->type, &QWidget::setDisabled);

    ui->documentTab->removeTab(ui->documentTab->indexOf(ui->loyalty));
    ui->save->hide();

    // Tabs are found by their page each time, so the links hold after the compact layout removes tabs.
    const auto onTab = [this](ActiveIcon *icon, QWidget *page) {
        connect(icon, &ActiveIcon::iconChanged, this, [this, page](const QIcon &image) {
            const int index = ui->documentTab->indexOf(page);
            if (index >= 0 && !samePicture(ui->documentTab->tabIcon(index), image))
                ui->documentTab->setTabIcon(index, image);
        });
    };
    onTab(itemsIcon, ui->basket);
    onTab(paymentsIcon, ui->payment);
    onTab(noteIcon, ui->note);
    onTab(installmentIcon, ui->installment);
    onTab(contactIcon, ui->contact);
    onTab(deliveryIcon, ui->delivery);
    connect(customerIcon, &ActiveIcon::iconChanged, this, [this](const QIcon &image) {
        if (!samePicture(ui->customerSearch->icon(), image))
            ui->customerSearch->setIcon(image);
    });
    itemsIcon->setIcon(QIcon(QStringLiteral(":/RES/Basket.png")));
    paymentsIcon->setIcon(QIcon(QStringLiteral(":/RES/Wallet.png")));
    noteIcon->setIcon(QIcon(QStringLiteral(":/RES/Note.png")));
    installmentIcon->setIcon(QIcon(QStringLiteral(":/RES/Plan.png")));
    customerIcon->setIcon(QIcon(QStringLiteral(":/RES/Admin.png")));
    contactIcon->setIcon(QIcon(QStringLiteral(":/RES/Contact.png")));
    deliveryIcon->setIcon(QIcon(QStringLiteral(":/RES/Delivery.png")));
    subjectIcon->setIcon(QIcon(QStringLiteral(":/RES/Admin.png")));
    setItemLowWarning(true);

    connect(ui->deliveryForm, &AddressForm::accept, this, [this] {
        if (m_document) {
            DeliveryType *type = ui->deliveryForm->type();
            m_document->setDeliveryAddress(ui->deliveryForm->addressRecord());
            m_document->setDeliveryTypeId(type ? type->id() : 0);
            m_document->setDeliveryDate(ui->deliveryForm->date());
        }
        deliveryIcon->success();
        ui->documentTab->setCurrentWidget(ui->basket);
        saveDocument();
    });
    connect(ui->deliveryForm, &AddressForm::reject, this, [this] {
        ui->documentTab->setCurrentWidget(ui->basket);
        saveDocument();
    });
    connect(this, &Retail::readOnlyChanged, ui->deliveryForm, &AddressForm::setReadOnly);
    connect(ui->paymentsForm, &PaymentsForm::paymentsChanged, this, [this] {
        saveDocument();
        ui->documentTab->adjustSize();
    });
    connect(ui->installmentsForm, &InstallmentGeneratorForm::installmentsChanged, this, &Retail::saveDocument);
    connect(ui->contactForm, &DocumentContactForm::accept, this, [this] {
        if (m_document)
            m_document->setContact(ui->contactForm->contact());
        ui->documentTab->setCurrentWidget(ui->basket);
        saveDocument();
    });
    connect(ui->contactForm, &DocumentContactForm::reject, this, [this] {
        ui->documentTab->setCurrentWidget(ui->basket);
        saveDocument();
    });

    changeUser();

    PosCore *engine = pos();
    if (!engine) {
        qCCritical(lcScreens) << objectName() << "PosCore mora biti prethondno definisan ";
        return;
    }
    ui->receiptTable->setModel(engine->openDocumentModel);
    ui->receiptTable->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    ui->documentTable->setModel(engine->openDocumentModel);
    ui->documentTable->resizeRowsToContents();
    ui->documentTable->resizeColumnsToContents();
    ui->documentTable->horizontalHeader()->setSectionResizeMode(3, QHeaderView::Stretch);
    connect(engine, &PosCore::documentChanged, this, &Retail::setDocument);
    connect(engine, &PosCore::busyChanged, this, &Retail::setBusy);
    connect(engine, &PosCore::storeIdChanged, this, &Retail::repaintLocation);
    connect(engine, &PosCore::fiscalReceiptCompleted, this, &Retail::defaultFocus);
    connect(engine, &PosCore::unfiscalisedCountChanged, this, &Retail::showUnfiscalised);
    const auto key = [this](const QKeySequence &sequence, void (Retail::*slot)()) {
        auto *shortcut = new QAction(this);
        shortcut->setShortcut(sequence);
        connect(shortcut, &QAction::triggered, this, slot);
        addAction(shortcut);
    };
    key(QKeySequence(Qt::Key_F9), &Retail::payCash);
    key(QKeySequence(Qt::Key_F12), &Retail::nextTab);
    key(QKeySequence(Qt::SHIFT + Qt::Key_F12), &Retail::previousTab);
    setDocument(engine->document());
    showUnfiscalised(engine->unfiscalisedCount());
    if (m_document)
        m_document->validate();
    repaintDocument();
}

Retail::~Retail()
{
    delete ui;
}

QWidget *Retail::newWidget()
{
    return this;
}

void Retail::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The focus set while the screen was built went with its own window, before the main window took it in: the
    // first scan or typed code at start must reach the search field.
    if (!m_shownOnce) {
        m_shownOnce = true;
        defaultFocus();
    }
}

Document *Retail::document() const
{
    return m_document;
}

PosCore *Retail::pos()
{
    if (!m_pos)
        m_pos = PosCore::instance();
    return m_pos;
}

bool Retail::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->printDocument && event->type() == QEvent::Shortcut) {
        if (!static_cast<QShortcutEvent *>(event)->isAmbiguous())
            on_printDocument_clicked();
        return true;
    }
    if ((watched == ui->scrollArea->viewport() && event->type() == QEvent::Resize)
        || (watched == ui->scrollAreaWidgetContents && event->type() == QEvent::LayoutRequest))
        fitContents();
    if (watched == ui->itemsTable && event->type() == QEvent::Gesture) {
        auto *gestures = static_cast<QGestureEvent *>(event);
        const QList<QGesture *> active = gestures->activeGestures();
        if (!active.isEmpty() && active.first()->state() == Qt::GestureStarted) {
            const QPointF at = active.first()->hotSpot();
            emit tapAndHoldItemEvent(QPoint(int(std::floor(at.x() + 0.5)), int(std::floor(at.y() + 0.5))));
        }
    }
    return QWidget::eventFilter(watched, event);
}

QString Retail::getFiscalPrinterId() const
{
    return m_pos ? m_pos->fiscalPrinterId()
                 : (PosCore::instance() ? PosCore::instance()->fiscalPrinterId() : QString());
}

void Retail::setFiscalPrinterId(QString fiscalPrinterId)
{
    if (!pos()) {
        qCWarning(lcScreens) << objectName() << "Nema PosCore, fiskalni stampac nije postavljen" << fiscalPrinterId;
        return;
    }
    pos()->setFiscalPrinterId(fiscalPrinterId);
}

void Retail::setItemLowWarning(bool itemLowWarning)
{
    if (m_itemLowWarning == itemLowWarning)
        return;
    m_itemLowWarning = itemLowWarning;
    emit itemLowWarningChanged(m_itemLowWarning);
}

void Retail::setCompanyId(QString companyId)
{
    if (!pos()) {
        qCWarning(lcScreens) << objectName() << "Nema PosCore, preduzece nije postavljeno" << companyId;
        return;
    }
    if (m_companyId == companyId)
        return;
    m_companyId = companyId;
    emit companyIdChanged(m_companyId);
    pos()->setCompanyId(m_companyId);
}

void Retail::setPrintEmpty(bool printEmpty)
{
    if (m_printEmpty == printEmpty)
        return;
    m_printEmpty = printEmpty;
    emit printEmptyChanged(m_printEmpty);
}

void Retail::setTotalEditable(bool totalEditable)
{
    if (m_totalEditable == totalEditable)
        return;
    m_totalEditable = totalEditable;
    emit totalEditableChanged(m_totalEditable);
}

void Retail::setPriceEditable(bool priceEditable)
{
    if (m_priceEditable == priceEditable)
        return;
    m_priceEditable = priceEditable;
    emit priceEditableChanged(m_priceEditable);
}

void Retail::setPrintFreeItem(bool printFreeItem)
{
    if (m_printFreeItem == printFreeItem)
        return;
    m_printFreeItem = printFreeItem;
    emit printFreeItemChanged(m_printFreeItem);
}

void Retail::setSearchType(QString searchType)
{
    if (m_searchType == searchType)
        return;
    m_searchType = searchType;
    emit searchTypeChanged(m_searchType);
}

void Retail::setReadOnly(bool readOnly)
{
    if (m_readOnly == readOnly)
        return;
    m_readOnly = readOnly;
    emit readOnlyChanged(m_readOnly);
}

void Retail::setUserConfirm(bool userConfirm)
{
    if (m_userConfirm == userConfirm)
        return;
    m_userConfirm = userConfirm;
    emit userConfirmChanged(m_userConfirm);
}

void Retail::setDocument(Document *document)
{
    if (!document) {
        qCCritical(lcScreens) << objectName() << "Nije postavljen tekuci dokument";
        return;
    }
    // What the message line says of another document no longer holds.
    if (m_document != document)
        clearMessage();
    m_document = document;
    const auto link = [document](void (Document::*signal)(), ActiveIcon *icon, void (ActiveIcon::*slot)()) {
        connect(document, signal, icon, slot, Qt::UniqueConnection);
    };
    link(&Document::itemsEmpty, itemsIcon, &ActiveIcon::clear);
    link(&Document::itemsReady, itemsIcon, &ActiveIcon::success);
    link(&Document::itemsError, itemsIcon, &ActiveIcon::error);
    link(&Document::paymentsEmpty, paymentsIcon, &ActiveIcon::clear);
    link(&Document::paymentsReady, paymentsIcon, &ActiveIcon::success);
    link(&Document::paymentsError, paymentsIcon, &ActiveIcon::error);
    link(&Document::noteEmpty, noteIcon, &ActiveIcon::clear);
    link(&Document::noteReady, noteIcon, &ActiveIcon::success);
    link(&Document::noteError, noteIcon, &ActiveIcon::error);
    link(&Document::installmentEmpty, installmentIcon, &ActiveIcon::clear);
    link(&Document::installmentReady, installmentIcon, &ActiveIcon::success);
    link(&Document::installmentError, installmentIcon, &ActiveIcon::error);
    link(&Document::customerEmpty, customerIcon, &ActiveIcon::clear);
    link(&Document::customerReady, customerIcon, &ActiveIcon::success);
    link(&Document::customerError, customerIcon, &ActiveIcon::error);
    link(&Document::contactEmpty, contactIcon, &ActiveIcon::clear);
    link(&Document::contactReady, contactIcon, &ActiveIcon::success);
    link(&Document::contactError, contactIcon, &ActiveIcon::error);
    link(&Document::deliveryEmpty, deliveryIcon, &ActiveIcon::clear);
    link(&Document::deliveryReady, deliveryIcon, &ActiveIcon::success);
    link(&Document::deliveryError, deliveryIcon, &ActiveIcon::error);
    link(&Document::subjectEmpty, subjectIcon, &ActiveIcon::clear);
    link(&Document::subjectReady, subjectIcon, &ActiveIcon::success);
    link(&Document::subjectError, subjectIcon, &ActiveIcon::error);
    connect(document, &Document::documentReady, ui->printDocument, &QWidget::setEnabled, Qt::UniqueConnection);
    connect(document, &Document::documentReady, m_printKey, &QAction::setDisabled, Qt::UniqueConnection);
    connect(document, &Document::documentReady, this, &Retail::documentReadyChanged, Qt::UniqueConnection);

    ensureDocumentType();
    ui->installmentsForm->setCurrentDocument(document);
    ui->deliveryForm->setReadOnly(closedDocument(document));
    ui->deliveryForm->setAddress(document->deliveryAddress());
    ui->deliveryForm->setType(document->deliveryType());
    ui->deliveryForm->setDate(document->deliveryDate());
    ui->contactForm->setDocument(document);
    ui->paymentsForm->setDocument(document);

    ui->searchString->clear();
    ui->searchString->setFocus();
    document->validate();
    repaintDocument();
    defaultFocus();
    setReadOnly(closedDocument(document));
}

void Retail::repaintDocument()
{
    if (!m_document) {
        qCCritical(lcScreens) << "Zatrazen repain bez dokumenta";
        return;
    }
    ensureDocumentType();
    repaintLocation();

    rebind(ui->itemsTable, m_document->items);
    QHeaderView *header = ui->itemsTable->horizontalHeader();
    header->setResizeContentsPrecision(0);
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int column = 1; column <= 5; ++column)
        header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    ui->itemsTable->setColumnHidden(6, true);
    // Only the rows on screen are sized (the rest as they scroll into view): a long sale stays fast. The scrolling
    // here needs no sizing of its own, the last screenful is sized below.
    m_sizingLastRows = true;
    ui->itemsTable->scrollToBottom();
    sizeLastRows();
    m_sizingLastRows = false;

    rebind(ui->deliveryItems, m_document->items);
    header = ui->deliveryItems->horizontalHeader();
    header->setResizeContentsPrecision(0);
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    header->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    for (int column = 2; column <= 5; ++column)
        ui->deliveryItems->setColumnHidden(column, true);

    const double received = m_document->paymentReceivedTotal();
    const double total = m_document->total();
    showText(ui->payed, amount(received));
    showText(ui->change, received > total ? amount(received - total) : QString());
    showText(ui->ukupno, amount(total));

    repaintCustomer();
    repaintPayment();
    repaintContact();
    repaintDelivery();
    repaintNote();
    // The lists, whose lines may have changed without a model signal; the other fields repaint themselves when
    // their text changes. Repainting the whole screen would draw every tab and field again on each entry.
    ui->itemsTable->viewport()->update();
    ui->deliveryItems->viewport()->update();
    setReadOnly(closedDocument(m_document));
}

void Retail::fitContents()
{
    // The keys keep the size their icon and caption need, whatever the style sheet's own minimum; the line list
    // gives up the room instead. Squeezed, a caption under its icon is drawn over it.
    for (QToolButton *key : { ui->clear, ui->insert, ui->save, ui->tab0to1, ui->storeSearch, ui->customerSearch,
                              ui->setDebit, ui->setVirman, ui->setCash, ui->printDocument }) {
        const QSize needed = key->sizeHint();
        if (key->minimumSize() != needed)
            key->setMinimumSize(needed);
    }
    QWidget *contents = ui->scrollAreaWidgetContents;
    const QSize size = ui->scrollArea->viewport()->size().expandedTo(contents->minimumSizeHint());
    if (contents->size() != size)
        contents->resize(size);
}

void Retail::sizeLastRows()
{
    QTableView *table = ui->itemsTable;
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

void Retail::sizeShownRows()
{
    if (m_sizingLastRows)
        return;
    QTableView *table = ui->itemsTable;
    const int rows = table->model() ? table->model()->rowCount() : 0;
    const int height = table->viewport()->height();
    int row = table->rowAt(0);
    for (int used = 0; row >= 0 && row < rows && used < height; ++row) {
        table->resizeRowToContents(row);
        used += table->rowHeight(row);
    }
}

void Retail::repaintCustomer()
{
    Subject *customer = m_document ? m_document->customer() : nullptr;
    if (customer) {
        ui->customer->setText(customer->name());
        ui->customerSearch->setCheckable(true);
        ui->customerSearch->setChecked(true);
    } else {
        clearLabel(ui->customer);
        ui->customerSearch->setChecked(false);
        ui->customerSearch->setCheckable(false);
    }
}

void Retail::repaintPayment()
{
    ui->paymentsForm->setDocument(m_document);
}

void Retail::repaintDelivery()
{
    if (m_document && m_document->deliveryAddressId() != 0) {
        deliveryIcon->success();
    } else {
        deliveryIcon->clear();
        ui->deliveryForm->clear();
    }
}

void Retail::repaintNote()
{
    if (!m_document)
        return;
    m_fillingNote = true;
    ui->noteText->setPlainText(m_document->note());
    ui->description->setText(m_document->description());
    m_fillingNote = false;
}

void Retail::repaintLocation()
{
    Subject *store = m_pos ? m_pos->store() : nullptr;
    ui->store->setText(store ? store->name() : QString());
}

void Retail::repaintContact() { }

void Retail::formAdjust() { }

void Retail::setNoteAndDescription() { }

void Retail::descriptionOrNoteChanged() { }

void Retail::ensureDocumentType()
{
    if (!m_document)
        return;
    DocumentTypeModel *types = DocumentTypeModel::instance();
    if (m_document->typeId() != 0) {
        DocumentType *type = m_document->documentType();
        ui->type->setCurrentIndex(type ? int(types->rows.indexOf(type)) : -1);
        return;
    }
    const int row = ui->type->currentIndex() < 0 ? 0 : ui->type->currentIndex();
    DocumentType *type = row < types->rowCount() ? types->at(row) : nullptr;
    if (!type) {
        qCCritical(lcScreens) << objectName() << "Nije pronadjena nijedna vrsta dokumenta ";
        return;
    }
    m_document->setTypeId(type->id());
    m_document->setType(type->type());
}

void Retail::defaultFocus()
{
    ui->stackedWidget->setCurrentIndex(0);
    ui->documentTab->setCurrentWidget(ui->basket);
    ui->searchString->selectAll();
    ui->searchString->setFocus();
}

void Retail::setBusy(bool busy)
{
    setEnabled(!busy);
    if (!busy)
        defaultFocus();
}

void Retail::nextTab()
{
    const int count = ui->documentTab->count();
    if (count > 0)
        ui->documentTab->setCurrentIndex((ui->documentTab->currentIndex() + 1) % count);
}

void Retail::previousTab()
{
    const int count = ui->documentTab->count();
    if (count > 0)
        ui->documentTab->setCurrentIndex((ui->documentTab->currentIndex() + count - 1) % count);
}

void Retail::on_documentTab_currentChanged(int index)
{
    if (index == 0) {
        ui->searchString->setFocus();
    } else if (index == 2) {
        ui->description->setFocus();
    } else if (ui->documentTab->widget(index) == ui->payment) {
        // However the tab was opened, typing goes to the amount and Enter adds it.
        ui->paymentsForm->received->setFocus();
        ui->paymentsForm->received->selectAll();
    } else if (QWidget *page = ui->documentTab->widget(index)) {
        page->setFocus();
        if (QWidget *next = page->nextInFocusChain())
            next->setFocus();
    }
}

void Retail::on_tab0to1_clicked()
{
    ui->stackedWidget->setCurrentIndex(2);
}

void Retail::on_tab1to0_clicked()
{
    defaultFocus();
}

void Retail::on_tab2to0_clicked()
{
    defaultFocus();
}

void Retail::on_sumOpenDocuments_clicked() { }

void Retail::on_selectReceipt_clicked()
{
    if (!pos() || !ui->receiptTable->selectionModel())
        return;
    const QModelIndexList rows = ui->receiptTable->selectionModel()->selectedRows();
    if (rows.size() == 1)
        pos()->openDocumentModel->setCurrentRow(rows.first().row());
}

void Retail::errorSound()
{
    SoundEffect::error();
}

void Retail::responsive()
{
    setUserConfirm(true);
    ui->itemsTable->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ui->itemsTable->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    for (QToolButton *button :
         { ui->clear, ui->insert, ui->save, ui->tab0to1, ui->setDebit, ui->setCash, ui->setVirman, ui->printDocument })
        button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    ui->installmentsForm->responsive();
    ui->contactForm->responsive();
    ui->deliveryForm->responsive();
    ui->paymentsForm->responsive();
    for (int index : { 5, 4, 3, 1 })
        ui->documentTab->removeTab(index);
    ui->setVirman->hide();
    ui->setCash->hide();
    ui->setDebit->hide();
    ui->barcodeSelect->hide();
    for (QToolButton *button : { ui->tab2to0, ui->selectDocument, ui->printOpenDocument })
        button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    ui->paymentsForm->responsive();
    ui->documentTab->adjustSize();
}

void Retail::createItemActions()
{
    struct Entry
    {
        QKeySequence key;
        const char *icon;
        const char *text;
        void (Retail::*slot)();
    };
    const Entry entries[] = {
        { QKeySequence(Qt::Key_F4), ":/RES/pallet.png", "[F4]\nZalihe", &Retail::showRemoteStock },
        { QKeySequence(Qt::CTRL + Qt::Key_S), ":/RES/pantone.png", "[Ctrl+S]\nBoja i veličina",
          &Retail::selectSizeColorStock },
        { QKeySequence(Qt::CTRL + Qt::Key_F2), ":/RES/Discount.png", "[Ctrl+F2]\nPopust", &Retail::selectDiscount },
        { QKeySequence(Qt::Key_F2), ":/RES/Scale.png", "[F2]\nKoličina", &Retail::editQuantity },
        { QKeySequence(Qt::CTRL + Qt::Key_D), ":/RES/broom.png", "[Ctrl+D]\nObriši stavku", &Retail::deleteItem },
        { QKeySequence(Qt::CTRL + Qt::Key_A), ":/RES/SelectAll.png", "[Ctrl+A]\nOznači sve stavke",
          &Retail::selectAllItems },
        { QKeySequence(Qt::CTRL + Qt::Key_B), ":/RES/barcode.png", "[Ctrl+B]\nUnos/izmjena barkoda",
          &Retail::editBarcode },
    };
    for (const Entry &entry : entries) {
        auto *action = new QAction(QIcon(QLatin1String(entry.icon)), QString::fromUtf8(entry.text), ui->itemsTable);
        action->setShortcut(entry.key);
        connect(action, &QAction::triggered, this, entry.slot);
        ui->itemsTable->addAction(action);
        itemActions.append(action);
    }
}

void Retail::itemsTableMenu(QPoint position)
{
    QMenu menu(this);
    for (QAction *action : ui->itemsTable->actions()) {
        auto *button = new QToolButton(&menu);
        button->setDefaultAction(action);
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        connect(button, &QToolButton::clicked, &menu, &QMenu::close);
        auto *holder = new QWidgetAction(&menu);
        holder->setDefaultWidget(button);
        menu.addAction(holder);
    }
    menu.exec(position);
}

bool Retail::saveDocument()
{
    if (!pos())
        return false;
    const bool saved = pos()->saveCurrent();
    repaintDocument();
    return saved;
}

void Retail::payCash()
{
    ui->documentTab->setCurrentIndex(1);
    ui->paymentsForm->payDefaultCash();
}

void Retail::selectLastItem()
{
    if (!m_document || !m_document->items)
        return;
    const int rows = m_document->items->rowCount();
    if (rows > 0)
        ui->itemsTable->selectRow(rows - 1);
}

bool Retail::refuseReadOnly()
{
    if (!m_readOnly)
        return false;
    qCCritical(lcScreens) << objectName() << "Dokument je zaključen i ne može se mijenjati"
                          << (m_document ? m_document->id() : 0);
    showRefusal(closedText());
    return true;
}

QString Retail::closedText() const
{
    return QStringLiteral("Dokument je zaključen i ne može se mijenjati id: ")
        + QString::number(m_document ? m_document->id() : 0);
}

void Retail::showRefusal(const QString &text)
{
    ui->searchStringMessage->setText(text);
    errorSound();
}

void Retail::showUnfiscalised(int count)
{
    static const QString text = QStringLiteral("Zakljuceno %1 fiskalnih dokumenata bez fiskalnog broja");
    const QString shown = ui->searchStringMessage->text();
    if (count > 0)
        ui->searchStringMessage->setText(text.arg(count));
    else if (shown.startsWith(text.section(QLatin1Char(' '), 0, 0)) && shown.endsWith(QStringLiteral("broja")))
        ui->searchStringMessage->clear();
}

void Retail::closeKey()
{
    // The button is off while the sale is not ready: its key still says why.
    if (!pos() || !m_document || refuseReadOnly())
        return;
    if (saveDocument()) {
        on_printDocument_clicked();
        return;
    }
    const QString text = notReadyText();
    qCCritical(lcScreens).noquote() << text;
    showClosingRefusal(text);
}

void Retail::showClosingRefusal(const QString &text)
{
    showRefusal(text);
    m_closingRefusal = true;
}

void Retail::clearMessage()
{
    m_closingRefusal = false;
    const int unfiscalised = m_pos ? m_pos->unfiscalisedCount() : 0;
    if (unfiscalised > 0)
        showUnfiscalised(unfiscalised);
    else
        clearLabel(ui->searchStringMessage);
}

void Retail::documentReadyChanged(bool ready)
{
    if (ready && m_closingRefusal)
        clearMessage();
}

QString Retail::notReadyText()
{
    if (!m_document)
        return QStringLiteral("Nije postavljen tekuci dokument");
    // The document tells which sections are not ready through its state signals, heard for one check.
    QStringList missing;
    QList<QMetaObject::Connection> heard;
    const auto hear = [&](void (Document::*signal)(), const QString &text) {
        heard << connect(m_document, signal, this, [&missing, text] { missing << text; });
    };
    const double unpaid = m_document->unpaid();
    hear(&Document::paymentsError,
         unpaid > 0
             ? QStringLiteral("nedostaje plaćanje od %1 (F9 gotovina, F6 kartica, F7 virman)").arg(amount(unpaid))
             : QStringLiteral("plaćanja su veća od iznosa računa za %1: obrišite plaćanje u kartici plaćanja "
                              "(Ctrl+D)")
                   .arg(amount(-unpaid)));
    hear(&Document::installmentError, QStringLiteral("plan otplate ne odgovara plaćanju na rate"));
    hear(&Document::customerError, QStringLiteral("nije odabran klijent (Ctrl+F)"));
    hear(&Document::contactError, QStringLiteral("nije unijet kontakt kupca"));
    hear(&Document::deliveryError, QStringLiteral("nije odabrana vrsta dostave"));
    m_document->validate();
    for (const QMetaObject::Connection &connection : qAsConst(heard))
        disconnect(connection);
    if (missing.isEmpty())
        return QStringLiteral("Dokument nije sačuvan, provjerite poruke");
    return QStringLiteral("Dokument nije zaključen: ") + missing.join(QStringLiteral("; "));
}

QString Retail::limitText(int row, int itemId, double quantity, double price)
{
    const DocumentType *type = m_document ? m_document->documentType() : nullptr;
    if (!type || !type->fiscal() || !m_document->items)
        return QString();
    DocumentItemModel *items = m_document->items;
    // A new line joins a line of the same item and price without discount, as the merge does (the variant, chosen
    // later, is not looked at: the check counts the larger quantity).
    int merged = row;
    if (row < 0) {
        for (int other = 0; other < items->rowCount(); ++other) {
            const DocumentItem *line = items->at(other);
            if (line->itemId() == itemId && line->price() == price && line->discount() == 0) {
                merged = other;
                quantity += line->quantity();
                break;
            }
        }
    }
    QList<FPSale> sales;
    for (int other = 0; other < items->rowCount(); ++other) {
        const DocumentItem *line = items->at(other);
        FPSale sale;
        sale.item = 1;
        sale.quantity = other == merged ? quantity : line->quantity();
        sale.price = other == merged ? price : line->price();
        sale.discountPrice = line->discount();
        sale.name = line->item() ? line->item()->name() : line->description();
        sales.append(sale);
    }
    if (merged < 0) {
        FPSale sale;
        sale.item = 1;
        sale.quantity = quantity;
        sale.price = price;
        Item *item = catalogueItem(itemId);
        sale.name = item ? item->name() : QString::number(itemId);
        sales.append(sale);
    }
    return FiscalPrinter::limitError(sales, true);
}

bool Retail::refuseLimit(int row, int itemId, double quantity, double price)
{
    const QString text = limitText(row, itemId, quantity, price);
    if (text.isEmpty())
        return false;
    qCCritical(lcScreens).noquote() << objectName() << text;
    showRefusal(text);
    return true;
}

void Retail::fail(const QString &text)
{
    ui->searchStringMessage->setText(text);
    qCCritical(lcScreens).noquote() << objectName() << text;
    ui->searchString->clear();
    errorSound();
}

void Retail::on_searchString_returnPressed()
{
    searchItem(ui->searchString->text().trimmed());
}

void Retail::on_searchString_textChanged(const QString &text)
{
    // A scanner ends its code with CR or LF, the cashier a quick sale with "+": no Enter needed.
    if (text.endsWith(QLatin1Char('+')))
        on_searchString_returnPressed();
    if (text.endsWith(QLatin1Char('\r')))
        on_searchString_returnPressed();
    if (text.endsWith(QLatin1Char('\n')))
        on_searchString_returnPressed();
}

void Retail::on_searchAll_clicked()
{
    qCDebug(lcScreens) << objectName() << "Postavljena kombinovana pretraga ";
    setSearchType(QStringLiteral("111"));
}

void Retail::on_searchBarcode_clicked()
{
    qCDebug(lcScreens) << objectName() << "Postavljena pretraga po barkodu ";
    setSearchType(QStringLiteral("100"));
}

void Retail::on_searchCode_clicked()
{
    qCDebug(lcScreens) << objectName() << "Postavljena pretraga po šifri ";
    setSearchType(QStringLiteral("010"));
}

void Retail::searchItem(QString text)
{
    bool quickSale = false;
    if (text.endsWith(QLatin1Char('+'))) {
        text.chop(1);
        quickSale = true;
    }
    if (m_readOnly) {
        ui->searchStringMessage->setText(QStringLiteral("Dokument je zaključen i ne može se mijenjati id: ")
                                         + QString::number(m_document ? m_document->id() : 0));
        qCCritical(lcScreens).noquote() << objectName() << ui->searchStringMessage->text();
        ui->searchString->clear();
        return;
    }
    defaultFocus();
    const int tail = text.indexOf(QLatin1Char(';'));
    if (tail >= 0) {
        qCDebug(lcScreens).noquote() << objectName() << "Igrnorisan tekst u pretrazi " + text.mid(tail);
        text = text.left(tail);
    }
    double quantity = 1;
    const QStringList parts = text.split(QLatin1Char('*'));
    if (parts.size() > 2) {
        fail(QStringLiteral("Nepravilan unos ") + text + QStringLiteral(" znak '*' se koristi za kolicinu"));
        return;
    }
    if (parts.size() == 2) {
        quantity = number(parts.first());
        if (quantity == 0) {
            fail(QStringLiteral("Nepravilan unos kolicine ") + parts.first());
            return;
        }
        text = parts.at(1);
    } else {
        // A scanner delivers its code beside the quantity the cashier typed into the field.
        const QString field = ui->searchString->text();
        if (field.endsWith(QLatin1Char('*'))) {
            quantity = number(field.left(field.size() - 1));
            if (quantity == 0) {
                fail(field + text + QStringLiteral("; Nepravilan unos kolicine"));
                return;
            }
        }
    }
    if (text.isEmpty()) {
        ui->searchStringMessage->setText(QStringLiteral("Niste unijeli sifru/barkod"));
        qCWarning(lcScreens).noquote() << objectName() << ui->searchStringMessage->text();
        ui->searchString->clear();
        errorSound();
        return;
    }
    if (!pos()) {
        fail(QStringLiteral("PosCore mora biti prethondno definisan "));
        return;
    }
    const QString flags = m_searchType;
    ItemModel *catalogue = ItemModel::instance();
    if (flags.size() > 0 && flags.at(0) == QLatin1Char('1')) {
        qCDebug(lcScreens).noquote() << objectName() << "Pretraga po barkodu " + text;
        if (ItemBarcode *barcode = pos()->itemBarcodeModel->findOne(QStringLiteral("barcode"), text)) {
            qCDebug(lcScreens).noquote() << objectName() << "Pronadjen barkod "
                                         << QJsonDocument(barcode->toJsonObject()).toJson(QJsonDocument::Compact);
            const int itemId = barcode->value(QStringLiteral("item_id")).toInt();
            if (Item *item = catalogueItem(itemId)) {
                acceptItem(item, quantity * barcode->value(QStringLiteral("quantity")).toDouble(), quickSale);
                return;
            }
            fail(QStringLiteral("; Barkod pronadjen, nepoznat artikal ") + QString::number(itemId));
            return;
        }
        if ((text.startsWith(QLatin1String("29")) || text.startsWith(QLatin1String("28")))
            && (text.size() == 12 || text.size() == 13)) {
            // A weighted-item barcode: the item in characters 1 to 7, the weight in 8 to 12.
            quantity = text.mid(7, 5).toInt();
            if (text.startsWith(QLatin1String("28")))
                quantity /= 1000;
            const QString key = text.left(7) + QStringLiteral("00000");
            if (ItemBarcode *barcode = pos()->itemBarcodeModel->findOne(QStringLiteral("barcode"), key)) {
                qCDebug(lcScreens).noquote() << objectName() << "Prepoznat tezinski barkod " + text;
                const int itemId = barcode->value(QStringLiteral("item_id")).toInt();
                if (Item *item = catalogueItem(itemId)) {
                    acceptItem(item, quantity, quickSale);
                    return;
                }
                fail(QStringLiteral("Barkod (tezinski) pronadjen, nepoznat artikal ") + QString::number(itemId));
                return;
            }
            const QString code = text.mid(2, 5);
            if (Item *item = catalogue->findOne(QStringLiteral("code"), code)) {
                qCDebug(lcScreens).noquote() << objectName() << "Prepoznata šifra artikla iz barkoda " + text;
                acceptItem(item, quantity, quickSale);
                return;
            }
            qCWarning(lcScreens).noquote()
                << objectName() << "Za težinski barkod " + text + ", nije pronađena šifra " + code;
        }
    }
    if (flags.size() > 1 && flags.at(1) == QLatin1Char('1')) {
        qCDebug(lcScreens).noquote() << objectName() << "Pretraga po šifri " + text;
        if (Item *item = catalogue->findOne(QStringLiteral("code"), text)) {
            acceptItem(item, quantity, quickSale);
            return;
        }
    }
    if (flags.size() > 2 && flags.at(2) == QLatin1Char('1')) {
        qCDebug(lcScreens).noquote() << objectName() << "Pretraga po kataloskom broju " + text;
        if (Item *item = catalogue->findOne(QStringLiteral("part_number"), text)) {
            acceptItem(item, quantity, quickSale);
            return;
        }
    }
    ui->searchStringMessage->setText(text + QStringLiteral("; Artikal nije pronadjen"));
    qCCritical(lcScreens).noquote() << objectName() << ui->searchStringMessage->text();
    errorSound();
    addItemBarcode(text, 0);
    ui->searchString->clear();
}

void Retail::acceptItem(Item *item, double quantity, bool quickSale)
{
    qCDebug(lcScreens).noquote() << objectName() << "Pronadjen artikal " << item->id() << item->name();
    clearMessage();
    const double price = item->price();
    if (!(quantity > 0)) {
        ui->searchStringMessage->setText(QStringLiteral("Neispravna kolicina ") + amount(quantity));
        qCCritical(lcScreens).noquote() << objectName() << ui->searchStringMessage->text();
        errorSound();
    } else if ((price >= 0.001 || (m_printFreeItem && price > -0.001))
               && refuseLimit(-1, item->id(), quantity, price)) {
        // Nothing added (the refusal shows and sounds): a quick sale stops here too.
    } else if (price >= 0.001 || (m_printFreeItem && price > -0.001)) {
        addItem(item, quantity);
        ui->searchString->clear();
        if (quickSale)
            completeQuickSale();
    } else {
        ui->searchStringMessage->setText(QStringLiteral("Neispravna cijena artikla ") + amount(price));
        qCCritical(lcScreens).noquote() << objectName() << ui->searchStringMessage->text();
        errorSound();
    }
    ui->searchString->clear();
}

void Retail::addItem(Item *item)
{
    addItem(item, 1);
}

void Retail::addItem(Item *item, double quantity)
{
    if (refuseReadOnly())
        return;
    ui->documentTab->setCurrentWidget(ui->basket);
    if (!item) {
        qCCritical(lcScreens) << objectName() << "Pozvana funkcija dodaj NULL artikal";
        return;
    }
    if (!isEnabled()) {
        qCCritical(lcScreens) << objectName() << "Forma zauzeta, artikal nije dodat" << item->name();
        return;
    }
    const double price = item->price();
    if (price < -0.001) {
        qCCritical(lcScreens) << objectName() << "Nije dozvoljena negativna cijena artikla" << price << item->name();
        return;
    }
    if (price >= 0.001 || m_printFreeItem) {
        auto *line = new DocumentItem();
        line->setItemId(item->id());
        line->setQuantity(quantity);
        line->setPrice(price);
        addDocumentItem(line);
        return;
    }
    qCCritical(lcScreens) << objectName() << "Nije dozvoljena bespatan artikal - " << item->name();
}

void Retail::addDocumentItem(DocumentItem *line)
{
    if (!line)
        return;
    if (!pos() || !m_document) {
        qCCritical(lcScreens) << objectName() << "Nije postavljen tekuci dokument";
        delete line;
        return;
    }
    const QList<ItemStock *> rows = pos()->itemStockModel->itemStock(line->itemId());
    if (rows.size() == 1) {
        qCDebug(lcScreens) << objectName() << "Pronadjen 1 zapis zaliha za artikal id:" << line->itemId()
                           << ", postavljam vrijednosti u stavku prodaje";
        line->setItemStockId(rows.first()->id());
        line->setColor(rows.first()->color());
        line->setSize(rows.first()->size());
    } else if (rows.isEmpty()) {
        qCWarning(lcScreens) << objectName() << "Nisu pronadjene zalihe za artikal id:" << line->itemId();
    } else {
        qCDebug(lcScreens) << objectName() << "Pronadjeno vise zapisa zaliha za artikal id: " << line->itemId()
                           << ", korisniku prikazana forma za izbor boje/velicine";
        selectSizeColor(line);
    }
    // Refused where it is typed: the printer would refuse the whole sale at its close, after the payment.
    if (refuseLimit(-1, line->itemId(), line->quantity(), line->price())) {
        delete line;
        return;
    }
    clearMessage();
    pos()->mergeDocumentItem(line);
    // A line that cancelled a held one is not taken by the list.
    if (!m_document->items->rows.contains(line))
        delete line;
    saveDocument();
    selectLastItem();
}

void Retail::selectSizeColor(DocumentItem *line)
{
    if (!line)
        return;
    qCDebug(lcScreens) << objectName() << "Izbor boje i veličine";
    SizeColorForm form(this);
    form.setModal(true);
    form.setItemId(line->itemId());
    if (form.exec() != QDialog::Accepted) {
        qCDebug(lcScreens) << objectName() << "Otkazan izbor boje/velicine";
        return;
    }
    qCDebug(lcScreens).noquote() << objectName() << "Izabrana boja: " << form.color() << "/"
                                 << "velicina: " << form.size() << ", id:" << form.itemStockId() << " za artikal"
                                 << (line->item() ? line->item()->name() : line->description());
    line->setSize(form.size());
    line->setColor(form.color());
    line->setItemStockId(form.itemStockId().toInt());
}

void Retail::addItemBarcode(QString barcode)
{
    addItemBarcode(barcode, 0);
}

void Retail::addItemBarcode(QString barcode, int itemId)
{
    auto *form = new ItemBarcodeForm();
    form->setBarcode(barcode);
    form->setItemId(itemId);
    form->show();
}

void Retail::searchItemForm()
{
    if (refuseReadOnly())
        return;
    qCDebug(lcScreens) << objectName() << "Ukljucena napredna pretraga artikala, magacin: " << 0;
    ItemSearchForm form;
    form.setHomeId(0);
    form.setStyleSheet(styleSheet());
    form.setModal(true);
    form.setPriceEditable(m_priceEditable);
    double quantity = 1;
    const QString field = ui->searchString->text();
    if (field.endsWith(QLatin1Char('*'))) {
        const double typed = number(field.left(field.indexOf(QLatin1Char('*'))));
        if (typed != 0) {
            qCDebug(lcScreens) << objectName() << "Kolicina uzeta iz polja za pretragu " << typed;
            quantity = typed;
        } else {
            qCCritical(lcScreens).noquote() << objectName() << "Neispravna kolicina " << field;
        }
    }
    if (form.exec() == QDialog::Accepted && form.item) {
        addItem(form.item, quantity);
        ui->searchString->clear();
    }
}

void Retail::completeQuickSale()
{
    payCash();
    on_printDocument_clicked();
}

void Retail::addReceiptItem(ReceiptItem *line)
{
    const std::unique_ptr<ReceiptItem> owned(line);
    if (!line || refuseReadOnly())
        return;
    ui->documentTab->setCurrentWidget(ui->basket);
    // A lookup that found nothing hands over an empty line.
    if (line->itemId == 0) {
        qCWarning(lcScreens) << objectName() << "Stavka bez artikla nije dodata" << line->name();
        return;
    }
    auto *item = static_cast<Item *>(ItemModel::instance()->idMap.value(int(line->itemId)));
    if (!item) {
        qCCritical(lcScreens) << objectName() << "Pozvana funkcija dodaj NULL artikal" << line->itemId;
        return;
    }
    if (!isEnabled()) {
        qCCritical(lcScreens) << objectName() << "Forma zauzeta, artikal nije dodat" << item->name();
        return;
    }
    const double price = line->price();
    if (price < -0.001) {
        qCCritical(lcScreens) << objectName() << "Nije dozvoljena negativna cijena artikla" << price << item->name();
        return;
    }
    if (price < 0.001 && !m_printFreeItem) {
        qCCritical(lcScreens) << objectName() << "Nije dozvoljena bespatan artikal - " << item->name();
        return;
    }
    auto *row = new DocumentItem();
    row->setItemId(item->id());
    row->setQuantity(line->quantity());
    row->setPrice(price);
    addDocumentItem(row);
}

// Closing and printing, the document commands and the shift check.

bool Retail::confirm(const QString &question, const QString &button)
{
    Prompt::Question ask;
    ask.kind = Prompt::Confirm;
    ask.title = objectName();
    ask.label = question;
    ask.okText = button;
    ask.cancelText = QStringLiteral("Odustani");
    return Prompt::ask(ask).accepted;
}

void Retail::on_printDocument_clicked()
{
    if (!pos() || !m_document || refuseReadOnly())
        return;
    if (m_userConfirm && !confirm(QStringLiteral("Da li zelite da zakljucite dokument?"), QStringLiteral("Zaključi")))
        return;
    // The sale takes its type and is saved once: nothing changes it again before the close, and the screen
    // repaints after the receipt has gone to the printer.
    ensureDocumentType();
    const bool saved = pos()->saveCurrent();
    if (pos()->receipt() && pos()->receipt()->isQueued()) {
        qCDebug(lcScreens) << objectName() << "Sprijeceno paralelno kreiranje dokumenta (queued)";
        repaintDocument();
        return;
    }
    if (!m_closing.tryLock()) {
        qCDebug(lcScreens) << objectName() << "Sprijeceno paralelno kreiranje dokumenta (mutex)";
        repaintDocument();
        return;
    }
    qCInfo(lcScreens) << objectName() << "Zaključi i odštampaj " << (m_document ? m_document->id() : 0);
    if (!saved) {
        const QString text = notReadyText();
        qCCritical(lcScreens).noquote() << text;
        showClosingRefusal(text);
    } else if (!pos()->document() || pos()->document()->items->rowCount() == 0) {
        qCCritical(lcScreens) << "Dokument bez stavki se ne moze zakljuciti";
        showClosingRefusal(QStringLiteral("Dokument bez stavki se ne moze zakljuciti"));
    } else {
        // The engine's reason of a refused close: what it sets now, or, repeated, what it holds.
        QString reason;
        const QMetaObject::Connection watch
            = connect(pos(), &PosCore::lastErrorChanged, this, [&reason](const QString &text) { reason = text; });
        // The engine lets the closed sale go before it shows the next one: a list still showing its lines or
        // payments would be told of rows removed by models half destroyed. The repaint below binds them again.
        rebind(ui->itemsTable, nullptr);
        rebind(ui->deliveryItems, nullptr);
        ui->paymentsForm->setDocument(nullptr);
        const bool closed = pos()->completeCurrentDocument();
        disconnect(watch);
        defaultFocus();
        if (!closed) {
            if (reason.isEmpty())
                reason = pos()->lastError();
            showClosingRefusal(reason.isEmpty() ? QStringLiteral("Dokument nije sačuvan, provjerite poruke") : reason);
        } else {
            clearMessage();
        }
    }
    if (m_document)
        repaintDocument();
    m_closing.unlock();
    qCDebug(lcScreens) << objectName() << "Zakljuci i odstampaj... mutex unlocked";
}

void Retail::on_setCash_clicked()
{
    ui->documentTab->setCurrentIndex(1);
    ui->paymentsForm->setFirstCash();
}

void Retail::on_setDebit_clicked()
{
    ui->documentTab->setCurrentIndex(1);
    ui->paymentsForm->setFirstDebit();
}

void Retail::on_setVirman_clicked()
{
    ui->documentTab->setCurrentIndex(1);
    ui->paymentsForm->setFirstVirman();
}

void Retail::on_type_currentIndexChanged(int index)
{
    if (!m_document)
        return;
    DocumentTypeModel *types = DocumentTypeModel::instance();
    DocumentType *type = index >= 0 && index < types->rowCount() ? types->at(index) : nullptr;
    // Showing a closed document moves the selection to its own type: nothing to refuse.
    const bool closed = closedDocument(m_document);
    if (closed && (!type || type->id() == m_document->typeId()))
        return;
    if (m_readOnly) {
        qCCritical(lcScreens) << objectName() << "Dokument je zaključen i ne može se mijenjati" << m_document->id()
                              << (closed ? "true" : "false");
        showRefusal(closedText());
        return;
    }
    if (!type)
        return;
    // Taking a type again would replace the cashier's note with the type's own.
    if (type->id() != m_document->typeId())
        m_document->setTypeId(type->id());
    saveDocument();
}

void Retail::on_customerSearch_clicked()
{
    if (refuseReadOnly() || !m_document)
        return;
    SubjectSearchForm form;
    form.setStyleSheet(styleSheet());
    form.setModal(true);
    if (form.exec() == QDialog::Accepted) {
        Subject *subject = form.selectedSubject;
        if (!subject) {
            qCDebug(lcScreens) << objectName() << "Poništen klijent";
            m_document->setCustomerId(0);
        } else if (subject->value(QStringLiteral("status")).toString().contains(QLatin1Char('B'))) {
            qCCritical(lcScreens).noquote()
                << subject->name() + QStringLiteral(" nema odobrenu prodaju, klijent nije izmijenjen");
        } else {
            qCDebug(lcScreens) << objectName() << "Odabran klijent " << subject->id() << subject->name();
            m_document->setCustomerId(subject->id());
        }
    }
    saveDocument();
}

bool Retail::refuseClosedNote()
{
    if (!m_readOnly)
        return false;
    refuseReadOnly();
    repaintNote();
    return true;
}

void Retail::on_description_textChanged(const QString &text)
{
    if (m_fillingNote || !m_document || refuseClosedNote())
        return;
    m_document->setDescription(text);
}

void Retail::on_noteText_textChanged()
{
    if (m_fillingNote || !m_document || refuseClosedNote())
        return;
    m_document->setNote(ui->noteText->toPlainText());
}

void Retail::saveNote()
{
    if (!m_document || refuseClosedNote())
        return;
    m_document->setNote(ui->noteText->toPlainText());
    m_document->setDescription(ui->description->text());
    saveDocument();
}

void Retail::on_save_clicked()
{
    saveDocument();
}

void Retail::on_insert_clicked()
{
    if (!pos())
        return;
    saveDocument();
    qCDebug(lcScreens) << objectName() << "Korisnik kreira novi dokument";
    pos()->openDocumentModel->newDocument();
}

void Retail::on_clear_clicked()
{
    if (refuseReadOnly() || !m_document)
        return;
    if (m_userConfirm && !confirm(QStringLiteral("Da li zelite da poništite dokument?"), QStringLiteral("Poništi")))
        return;
    qCDebug(lcScreens) << objectName() << "Korisnik poništio dokument";
    ui->searchString->clear();
    m_document->clear();
    saveDocument();
    defaultFocus();
}

void Retail::on_selectDocument_clicked()
{
    const QModelIndexList rows
        = ui->documentTable->selectionModel() ? ui->documentTable->selectionModel()->selectedRows() : QModelIndexList();
    if (!pos() || rows.size() != 1) {
        qCCritical(lcScreens) << objectName() << "Niste odabrali dokument";
        return;
    }
    qCDebug(lcScreens) << objectName() << "Odabran dokument iz otvorenih, red " << rows.first().row();
    pos()->openDocumentModel->setCurrentRow(rows.first().row());
    defaultFocus();
    saveDocument();
}

void Retail::on_printOpenDocument_clicked()
{
    const QModelIndexList rows
        = ui->documentTable->selectionModel() ? ui->documentTable->selectionModel()->selectedRows() : QModelIndexList();
    Document *chosen = pos() && rows.size() == 1 ? pos()->openDocumentModel->at(rows.first().row()) : nullptr;
    if (!chosen) {
        qCCritical(lcScreens) << objectName() << "Niste odabrali dokument";
        return;
    }
    DocumentPrintForm form(this);
    form.setModal(true);
    form.addPrinter(pos()->fiscalPrinter());
    form.setDocument(chosen);
    form.exec();
}

void Retail::changeUser()
{
    for (;;) {
        QSqlDatabase db = Baza::instance()->threadConnection();
        // Quoted through the driver: "user" and "end" are keywords on some servers.
        const QString user = db.driver() ? db.driver()->escapeIdentifier(QStringLiteral("user"), QSqlDriver::TableName)
                                         : QStringLiteral("user");
        const QString end = db.driver() ? db.driver()->escapeIdentifier(QStringLiteral("end"), QSqlDriver::FieldName)
                                        : QStringLiteral("end");
        SqlQuery query(db);
        const QString statement
            = QStringLiteral("select %1.id, %1.home_id, %1.username from shift left join %1 on %1.id = shift.user_id "
                             "where shift.id = (select max(id) from shift) and %2 IS NULL")
                  .arg(user, end);
        if (!query.exec(statement)) {
            qCDebug(lcScreens).noquote() << objectName() << query.lastError().text();
            return;
        }
        // An open shift of a user the table does not hold has nobody to put on the receipts: a login starts one.
        if (query.next() && !query.value(0).isNull())
            return;
        Prijava login;
        login.exec();
        if (!login.prijavljen || login.korisnik.id == 0)
            qFatal("%s Prijava odbijena", qPrintable(objectName()));
        login.korisnik.Smjena();
        QCoreApplication::processEvents();
    }
}

// Line editing and item information.

QList<int> Retail::selectedRows() const
{
    QList<int> rows;
    if (!ui->itemsTable->selectionModel())
        return rows;
    const QModelIndexList cells = ui->itemsTable->selectionModel()->selectedIndexes();
    for (const QModelIndex &cell : cells) {
        if (!rows.contains(cell.row()))
            rows.append(cell.row());
    }
    return rows;
}

void Retail::on_itemsTable_clicked(const QModelIndex &index)
{
    switch (index.column()) {
    case 1:
        editItemQuantity(index.row());
        break;
    case 2:
        editItemPrice(index.row());
        break;
    case 3:
        editItemDiscountPercent(index.row());
        break;
    case 5:
        editItemTotal(index.row());
        break;
    default:
        break;
    }
    ui->searchString->setFocus();
}

void Retail::editItemQuantity(int row)
{
    ui->itemsTable->selectRow(row);
    editQuantity();
}

void Retail::editItemDiscountPercent(int row)
{
    ui->itemsTable->selectRow(row);
    selectDiscount();
}

void Retail::editQuantity()
{
    if (refuseReadOnly())
        return;
    const QList<int> rows = selectedRows();
    if (rows.isEmpty() || !m_document) {
        saveDocument();
        return;
    }
    DocumentItem *first = m_document->items->at(rows.first());
    NumpadForm keypad;
    keypad.setWindowTitle(QStringLiteral("Unesite kolicinu"));
    keypad.setNumber(QString::number(first ? first->quantity() : 0, 'f', 3));
    keypad.exec();
    if (!keypad.value.isEmpty()) {
        bool ok = false;
        const double quantity = NumpadForm::toNumber(keypad.value, &ok);
        if (ok && quantity <= 0) {
            if (confirm(QStringLiteral("Količina <= 0\nDa li želite da obrišete stavke"), QStringLiteral("OBriši"))) {
                deleteItem();
                return;
            }
            // Declined: the lines keep their quantities.
            ok = false;
        }
        for (int row : rows) {
            const DocumentItem *line = ok ? m_document->items->at(row) : nullptr;
            if (line && refuseLimit(row, line->itemId(), quantity, line->price()))
                ok = false;
        }
        for (int row : rows) {
            if (!ok)
                break;
            m_document->items->setItemQuantity(quantity, row);
            qCDebug(lcScreens).noquote() << objectName()
                                         << "Korisnik promijenio kolicinu u " + keypad.value + " za red "
                    + QString::number(row);
        }
    }
    saveDocument();
}

void Retail::editItemPrice(int row)
{
    if (refuseReadOnly() || !m_document)
        return;
    DocumentItem *line = m_document->items->at(row);
    if (m_priceEditable && line) {
        NumpadForm keypad;
        keypad.setWindowTitle(QStringLiteral("Unesite cijenu"));
        keypad.setNumber(QString::number(line->price(), 'f', 2));
        keypad.exec();
        bool ok = false;
        const double price = NumpadForm::toNumber(keypad.value, &ok);
        if (!keypad.value.isEmpty() && ok && !refuseLimit(row, line->itemId(), line->quantity(), price)) {
            m_document->items->setItemPrice(price, row);
            qCDebug(lcScreens).noquote() << objectName()
                                         << "Korisnik promijenio cijenu u " + keypad.value + " za red "
                    + QString::number(row);
        }
    }
    ui->itemsTable->selectRow(row);
    saveDocument();
}

void Retail::editItemTotal(int row)
{
    if (refuseReadOnly() || !m_document)
        return;
    DocumentItem *line = m_document->items->at(row);
    if (m_totalEditable && line) {
        NumpadForm keypad;
        keypad.setWindowTitle(QStringLiteral("Unesite ukupan iznos"));
        keypad.setNumber(QString::number(line->total(), 'f', 2));
        keypad.exec();
        bool ok = false;
        const double total = NumpadForm::toNumber(keypad.value, &ok);
        if (!keypad.value.isEmpty() && ok) {
            // Without a value per unit no quantity gives the total.
            if (line->quantity() == 0 || line->total() / line->quantity() == 0) {
                qCCritical(lcScreens).noquote() << objectName()
                                                << "Stavka nema vrijednost po jedinici, iznos " + keypad.value
                        + " nije moguce postici za red " + QString::number(row);
            } else if (!refuseLimit(row, line->itemId(), total / (line->total() / line->quantity()), line->price())) {
                m_document->items->setItemTotal(total, row);
                qCDebug(lcScreens).noquote()
                    << objectName()
                    << "Korisnik promijenio total u " + keypad.value + " za red " + QString::number(row);
            }
        }
    }
    ui->itemsTable->selectRow(row);
    saveDocument();
}

void Retail::selectDiscount()
{
    if (refuseReadOnly() || !m_document)
        return;
    const QModelIndexList cells
        = ui->itemsTable->selectionModel() ? ui->itemsTable->selectionModel()->selectedIndexes() : QModelIndexList();
    QList<QPair<int, int>> remembered;
    for (const QModelIndex &cell : cells)
        remembered.append({ cell.row(), cell.column() });
    auto *dialog = new AddDiscountForm(this);
    dialog->setModal(true);
    if (dialog->exec() == QDialog::Accepted) {
        Discount *discount = dialog->selectedDiscount;
        if (!discount || pos()->checkoutDiscountJob(discount))
            m_document->items->applyDiscount(discount, cells);
    }
    dialog->deleteLater();
    saveDocument();
    if (QItemSelectionModel *selection = ui->itemsTable->selectionModel()) {
        QAbstractItemModel *model = ui->itemsTable->model();
        for (const auto &cell : remembered)
            selection->select(model->index(cell.first, cell.second), QItemSelectionModel::Select);
    }
}

void Retail::deleteItem()
{
    if (refuseReadOnly() || !m_document)
        return;
    QList<int> rows = selectedRows();
    if (rows.isEmpty()) {
        qCWarning(lcScreens) << objectName() << "Nije odabran artikal za brisanje";
        return;
    }
    std::sort(rows.begin(), rows.end());
    QStringList listed;
    for (int row : rows)
        listed.append(QString::number(row));
    qCDebug(lcScreens).noquote() << objectName()
                                 << "Brisanje stavki dokumenta, redovi (" + listed.join(QStringLiteral(", "))
            + QLatin1Char(')');
    // From the highest row down, so that the lower rows keep their numbers.
    for (auto it = rows.crbegin(); it != rows.crend(); ++it) {
        qCDebug(lcScreens) << objectName() << "brisem red " << *it;
        DocumentItem *line = m_document->items->at(*it);
        if (line && line->dbDelete())
            m_document->items->removeAt(*it);
    }
    saveDocument();
    selectLastItem();
}

void Retail::selectSizeColorStock()
{
    if (!pos()) {
        qCCritical(lcScreens) << objectName() << "pos() model 0";
        return;
    }
    const QList<int> rows = selectedRows();
    DocumentItem *line = m_document && rows.size() == 1 ? m_document->items->at(rows.first()) : nullptr;
    if (!line) {
        qCCritical(lcScreens) << objectName() << "Potrebno je odabrati tacno 1 zapis za izmjenu kolicine";
        return;
    }
    selectSizeColor(line);
    saveDocument();
}

void Retail::editBarcode()
{
    const QList<int> rows = selectedRows();
    DocumentItem *line = m_document && rows.size() == 1 ? m_document->items->at(rows.first()) : nullptr;
    if (!line) {
        qCCritical(lcScreens) << objectName() << "Potrebno je odabrati tacno 1 zapis";
        return;
    }
    addItemBarcode(QString(), line->itemId());
}

void Retail::selectAllItems()
{
    ui->itemsTable->selectAll();
}

void Retail::showRemoteStock()
{
    if (!pos()) {
        qCCritical(lcScreens) << objectName() << "pos() model 0";
        return;
    }
    RemoteStockModel *stock = pos()->remoteStockModel;
    if (!stock) {
        qCCritical(lcScreens) << objectName() << "Stock model 0";
        return;
    }
    stock->clear();
    stock->setItemId(0);
    auto *form = new ItemStockForm();
    const QList<int> rows = selectedRows();
    if (DocumentItem *line = m_document && rows.size() == 1 ? m_document->items->at(rows.first()) : nullptr)
        stock->setItemId(line->itemId());
    form->setPos(pos());
    form->show();
    form->refresh();
}
