/*
 * Runs the sales screen: it shows the current document of PosCore and passes the user's entries
 * back. A document arrives through setDocument, called by the constructor and by PosCore's
 * documentChanged; its status signals are tied to the icons and repaintDocument draws it. The
 * forms report by signals, whose handlers put the values into the document where needed and call
 * saveDocument, which saves through PosCore and repaints. PosCore must exist before the widget is
 * built, because the tables, shortcuts and links to it are set up once, in the constructor.
 */
#include "retail.h"

#include "database/subject.h"
#include "fiscalprinter.h"
#include "gui/activeicon.h"
#include "gui/progressspinboxdelegate.h"
#include "gui/soundeffect.h"
#include "pos/deliverytype.h"
#include "pos/document.h"
#include "pos/documentitemmodel.h"
#include "pos/documenttype.h"
#include "pos/documenttypemodel.h"
#include "pos/opendocumentmodel.h"
#include "poscore.h"
#include "printerlog.h"
#include "ui_retail.h"

#include <QAction>
#include <QGestureEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMenu>
#include <QScroller>
#include <QTapAndHoldGesture>
#include <QToolButton>
#include <QWidgetAction>

#include <cmath>

namespace {

// Binds the view to the model anew; the selection models the view leaves behind are deleted.
void rebind(QAbstractItemView *view, QAbstractItemModel *model)
{
    QItemSelectionModel *before = view->selectionModel();
    // A view ignores a model it already has, so it is emptied first; that makes it read the same
    // model from scratch.
    view->setModel(nullptr);
    QItemSelectionModel *between = view->selectionModel();
    view->setModel(model);
    QItemSelectionModel *now = view->selectionModel();
    // Each setModel gives the view a new selection model and leaves the old one to the caller, so
    // repeated repaints would pile them up. The comparisons keep the one in use and prevent
    // deleting one twice.
    if (before && before != now)
        delete before;
    if (between && between != now && between != before)
        delete between;
}

QString amount(double value)
{
    // Gives two decimals and a point whatever the locale: 12.5 becomes 12.50.
    return QString::number(value, 'f', 2);
}

} // namespace

Retail::Retail(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::Retail)
{
    // Besides creating the widgets, this connects the slots named on_<widget>_<signal>, which is
    // why no connect for them appears below.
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

    ui->scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ui->scrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // With both scroll bars hidden, dragging on the viewport is the way to scroll.
    QScroller::grabGesture(ui->scrollArea->viewport(), QScroller::LeftMouseButtonGesture);
    // A widget gets gesture events only for gestures it has grabbed; the event filter on the next
    // line then sees them before the table does.
    ui->itemsTable->grabGesture(Qt::TapAndHoldGesture);
    ui->itemsTable->installEventFilter(this);
    connect(this, &Retail::tapAndHoldItemEvent, this, &Retail::itemsTableMenu);

    // Given the view as parent, because a view does not take ownership of a column delegate.
    auto *delegate = new ProgressSpinBoxDelegate(ui->deliveryItems);
    delegate->maxColumn = 1;
    ui->deliveryItems->setItemDelegateForColumn(6, delegate);

    ui->type->setModel(DocumentTypeModel::instance());
    ui->type->setModelColumn(1);
    // The first row is the type that ensureDocumentType gives to a document without one, until
    // another is chosen.
    ui->type->setCurrentIndex(0);
    connect(this, &Retail::readOnlyChanged, ui->type, &QWidget::setDisabled);

    ui->documentTab->removeTab(ui->documentTab->indexOf(ui->loyalty));
    ui->save->hide();

    // Tabs are found by their page each time, so the links hold after the compact layout removes tabs.
    const auto onTab = [this](ActiveIcon *icon, QWidget *page) {
        connect(icon, &ActiveIcon::iconChanged, this, [this, page](const QIcon &image) {
            // A page whose tab was removed gives -1, and its image is then dropped.
            const int index = ui->documentTab->indexOf(page);
            if (index >= 0)
                ui->documentTab->setTabIcon(index, image);
        });
    };
    onTab(itemsIcon, ui->basket);
    onTab(paymentsIcon, ui->payment);
    onTab(noteIcon, ui->note);
    onTab(installmentIcon, ui->installment);
    onTab(contactIcon, ui->contact);
    onTab(deliveryIcon, ui->delivery);
    // The customer has no tab, so its state is shown on the search button.
    connect(customerIcon, &ActiveIcon::iconChanged, ui->customerSearch, &QToolButton::setIcon);
    // The first images are set after the links above, so that iconChanged can carry them to the
    // tabs.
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
            // The values go into the document before saveDocument runs, because its repaint clears
            // the form again if the document has no delivery address. A form without a type stores
            // type 0.
            DeliveryType *type = ui->deliveryForm->type();
            m_document->setDeliveryAddress(ui->deliveryForm->addressRecord());
            m_document->setDeliveryTypeId(type ? type->id() : 0);
            m_document->setDeliveryDate(ui->deliveryForm->date());
        }
        deliveryIcon->success();
        ui->documentTab->setCurrentWidget(ui->basket);
        saveDocument();
    });
    // Rejecting leaves the delivery fields of the document alone, but still saves and repaints it.
    connect(ui->deliveryForm, &AddressForm::reject, this, [this] {
        ui->documentTab->setCurrentWidget(ui->basket);
        saveDocument();
    });
    connect(this, &Retail::readOnlyChanged, ui->deliveryForm, &AddressForm::setReadOnly);
    connect(ui->paymentsForm, &PaymentsForm::paymentsChanged, this, [this] {
        // Saving repaints, and that gives the document to the payments form again; the form must
        // not answer with paymentsChanged, or the two would call each other without end.
        saveDocument();
        ui->documentTab->adjustSize();
    });
    connect(ui->installmentsForm, &InstallmentGeneratorForm::installmentsChanged, this, &Retail::saveDocument);
    connect(ui->contactForm, &DocumentContactForm::accept, this, [this] {
        if (m_document)
            m_document->setContact(ui->contactForm->contact());
        // The contact is already in the document when the tab changes and the save begins.
        ui->documentTab->setCurrentWidget(ui->basket);
        saveDocument();
    });
    connect(ui->contactForm, &DocumentContactForm::reject, this, [this] {
        ui->documentTab->setCurrentWidget(ui->basket);
        saveDocument();
    });

    PosCore *engine = pos();
    // Without PosCore the widget stays usable as a frame only: the tables get no model, the
    // shortcuts are not created and no document is set.
    if (!engine) {
        qCCritical(lcPrinter) << objectName() << "PosCore mora biti prethondno definisan ";
        return;
    }
    // Both tables show the same model of open documents, so a change in it reaches both.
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
    // Makes a shortcut that has no button: the action is added to the widget itself, since an
    // action's shortcut works only once a widget holds it.
    const auto key = [this](const QKeySequence &sequence, void (Retail::*slot)()) {
        auto *shortcut = new QAction(this);
        shortcut->setShortcut(sequence);
        connect(shortcut, &QAction::triggered, this, slot);
        addAction(shortcut);
    };
    key(QKeySequence(Qt::Key_F9), &Retail::payCash);
    key(QKeySequence(Qt::Key_F12), &Retail::nextTab);
    key(QKeySequence(Qt::SHIFT + Qt::Key_F12), &Retail::previousTab);
    // PosCore may have opened a document before this widget existed, and documentChanged reports
    // later ones only. A null document is logged and leaves m_document unset, which is why the
    // next line tests it.
    setDocument(engine->document());
    if (m_document)
        m_document->validate();
    repaintDocument();
}

Retail::~Retail()
{
    delete ui;
}

// Hands out this same widget; nothing is created.
QWidget *Retail::newWidget()
{
    return this;
}

Document *Retail::document() const
{
    return m_document;
}

// Looks PosCore up on first use and keeps it. While the lookup gives null it is repeated on each
// call, so callers must test the result.
PosCore *Retail::pos()
{
    if (!m_pos)
        m_pos = PosCore::instance();
    return m_pos;
}

bool Retail::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->itemsTable && event->type() == QEvent::Gesture) {
        auto *gestures = static_cast<QGestureEvent *>(event);
        const QList<QGesture *> active = gestures->activeGestures();
        // Only the start of the gesture counts; its later updates would open the menu again for
        // the same touch.
        if (!active.isEmpty() && active.first()->state() == Qt::GestureStarted) {
            const QPointF at = active.first()->hotSpot();
            // The hot spot is in screen coordinates, as QMenu::exec expects. Adding 0.5 before
            // floor rounds to the nearest pixel: 10.4 gives 10 and 10.5 gives 11.
            emit tapAndHoldItemEvent(QPoint(int(std::floor(at.x() + 0.5)), int(std::floor(at.y() + 0.5))));
        }
    }
    // The event is passed on, not consumed, so the table still handles it.
    return QWidget::eventFilter(watched, event);
}

QString Retail::getFiscalPrinterId() const
{
    // A const method cannot call pos(), which stores what it finds, so the instance is asked
    // directly here.
    return m_pos ? m_pos->fiscalPrinterId()
                 : (PosCore::instance() ? PosCore::instance()->fiscalPrinterId() : QString());
}

void Retail::setFiscalPrinterId(QString fiscalPrinterId)
{
    // The printer id is not kept in this widget: PosCore holds it, and without PosCore the value
    // is dropped with a warning.
    if (!pos()) {
        qCWarning(lcPrinter) << objectName() << "Nema PosCore, fiskalni stampac nije postavljen" << fiscalPrinterId;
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
    // Tested before anything is stored, so a value refused here can be set again later and is not
    // mistaken for an unchanged one.
    if (!pos()) {
        qCWarning(lcPrinter) << objectName() << "Nema PosCore, preduzece nije postavljeno" << companyId;
        return;
    }
    if (m_companyId == companyId)
        return;
    m_companyId = companyId;
    // Listeners hear of the new company before PosCore does.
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
    // The signal that follows locks or frees the type box and the delivery form, which the
    // constructor tied to it.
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

// Makes the document current: ties its signals to the icons, fills the forms, validates and
// repaints. Null is refused, and the previous document then stays in place.
void Retail::setDocument(Document *document)
{
    if (!document) {
        qCCritical(lcPrinter) << objectName() << "Nije postavljen tekuci dokument";
        return;
    }
    m_document = document;
    const auto link = [document](void (Document::*signal)(), ActiveIcon *icon, void (ActiveIcon::*slot)()) {
        // The same document can become current again; the unique connection keeps each signal from
        // being linked twice. It needs a member function as slot, as a lambda cannot be compared.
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

    // Comes before the forms are filled, so they meet a document that already has a type, if there
    // is one to give.
    ensureDocumentType();
    ui->installmentsForm->setCurrentDocument(document);
    // setReadOnly signals only a change, so the form is told directly; otherwise the first
    // document could leave it in its initial state.
    ui->deliveryForm->setReadOnly(document->readOnly());
    ui->deliveryForm->setAddress(document->deliveryAddress());
    ui->deliveryForm->setType(document->deliveryType());
    ui->deliveryForm->setDate(document->deliveryDate());
    ui->contactForm->setDocument(document);
    ui->paymentsForm->setDocument(document);

    ui->searchString->clear();
    ui->searchString->setFocus();
    // Must follow the links above: status signals sent during validation would otherwise miss the
    // icons.
    document->validate();
    repaintDocument();
    defaultFocus();
    setReadOnly(document->readOnly());
}

// Draws the whole document anew, after each saveDocument and each change of document. It reads
// from the document and PosCore, so values not yet stored there are overwritten on the screen.
void Retail::repaintDocument()
{
    if (!m_document) {
        qCCritical(lcPrinter) << "Zatrazen repain bez dokumenta";
        return;
    }
    ensureDocumentType();
    repaintLocation();

    rebind(ui->itemsTable, m_document->items);
    QHeaderView *header = ui->itemsTable->horizontalHeader();
    // The column settings must follow the rebind, since a view without a model loses its header
    // sections and their modes with them.
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int column = 1; column <= 5; ++column)
        header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    ui->itemsTable->setColumnHidden(6, true);
    ui->itemsTable->resizeRowsToContents();
    // Keeps the last row of a long receipt in view.
    ui->itemsTable->scrollToBottom();

    rebind(ui->deliveryItems, m_document->items);
    header = ui->deliveryItems->horizontalHeader();
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    header->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    // Both tables show the same items; here 2 to 5 are hidden, so the name column, column 1 and
    // column 6 with its own delegate remain.
    for (int column = 2; column <= 5; ++column)
        ui->deliveryItems->setColumnHidden(column, true);

    const double received = m_document->paymentReceivedTotal();
    const double total = m_document->total();
    ui->payed->setText(amount(received));
    // Change appears only when more was received than is owed: 20.00 for a total of 17.50 shows
    // 2.50, while an exact or partial payment leaves the field empty.
    ui->change->setText(received > total ? amount(received - total) : QString());
    ui->ukupno->setText(amount(total));

    repaintCustomer();
    repaintPayment();
    repaintContact();
    repaintDelivery();
    repaintNote();
    update();
    setReadOnly(m_document->readOnly());
}

void Retail::repaintCustomer()
{
    Subject *customer = m_document ? m_document->customer() : nullptr;
    if (customer) {
        ui->customer->setText(customer->name());
        // A button that is not checkable ignores setChecked, so it is made checkable first;
        // without a customer the two steps run in reverse.
        ui->customerSearch->setCheckable(true);
        ui->customerSearch->setChecked(true);
    } else {
        ui->customer->clear();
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
    // Address id 0 stands for no address: the icon and the form are then emptied, so nothing from
    // the previous document stays visible.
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
    ui->noteText->setPlainText(m_document->note());
    ui->description->setText(m_document->description());
}

void Retail::repaintLocation()
{
    // Reads the pointer kept by pos() without a new lookup; with no PosCore or no store the label
    // is emptied.
    Subject *store = m_pos ? m_pos->store() : nullptr;
    ui->store->setText(store ? store->name() : QString());
}

void Retail::repaintContact() { }

void Retail::formAdjust() { }

void Retail::setNoteAndDescription() { }

void Retail::descriptionOrNoteChanged() { }

// Brings the type box and the document into agreement. A document with a type decides what the box
// shows; one without takes its type from the box.
void Retail::ensureDocumentType()
{
    if (!m_document)
        return;
    DocumentTypeModel *types = DocumentTypeModel::instance();
    if (m_document->typeId() != 0) {
        DocumentType *type = m_document->documentType();
        // A type id that leads to no type clears the selection, so the box does not show a wrong
        // one.
        ui->type->setCurrentIndex(type ? int(types->rows.indexOf(type)) : -1);
        return;
    }
    // With nothing selected the first row is used; the row is then checked against the model,
    // which may be empty.
    const int row = ui->type->currentIndex() < 0 ? 0 : ui->type->currentIndex();
    DocumentType *type = row < types->rowCount() ? types->at(row) : nullptr;
    if (!type) {
        qCCritical(lcPrinter) << objectName() << "Nije pronadjena nijedna vrsta dokumenta ";
        return;
    }
    // Id and type are stored together, as both must describe the same row.
    m_document->setTypeId(type->id());
    m_document->setType(type->type());
}

void Retail::defaultFocus()
{
    ui->stackedWidget->setCurrentIndex(0);
    ui->documentTab->setCurrentWidget(ui->basket);
    // Selecting the old text lets the next scan or entry replace it.
    ui->searchString->selectAll();
    ui->searchString->setFocus();
}

void Retail::setBusy(bool busy)
{
    // Disabling the widget takes the keyboard focus away from its fields, so it is put back on the
    // search field once work is done.
    setEnabled(!busy);
    if (!busy)
        defaultFocus();
}

void Retail::nextTab()
{
    const int count = ui->documentTab->count();
    // The remainder wraps from the last tab to the first: with 8 tabs, index 7 leads to 0. The
    // test for a positive count also prevents a division by zero.
    if (count > 0)
        ui->documentTab->setCurrentIndex((ui->documentTab->currentIndex() + 1) % count);
}

void Retail::previousTab()
{
    const int count = ui->documentTab->count();
    // The count is added before subtracting, so the first tab does not lead to a negative index:
    // with 8 tabs, 0 gives (0 + 7) % 8, which is 7.
    if (count > 0)
        ui->documentTab->setCurrentIndex((ui->documentTab->currentIndex() + count - 1) % count);
}

// Puts the cursor where typing should start. Positions 0 and 2 have a fixed field; another page
// takes the focus and passes it to the next widget in its focus chain. When the last tab goes, the
// index is -1 and nothing happens.
void Retail::on_documentTab_currentChanged(int index)
{
    if (index == 0) {
        ui->searchString->setFocus();
    } else if (index == 2) {
        ui->description->setFocus();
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
    // defaultFocus also brings back page 0 of the stack, so no separate switch is needed.
    defaultFocus();
}

void Retail::on_tab2to0_clicked()
{
    defaultFocus();
}

void Retail::on_sumOpenDocuments_clicked() { }

void Retail::on_selectReceipt_clicked()
{
    // The table has no selection model when the constructor ended early for lack of PosCore.
    if (!pos() || !ui->receiptTable->selectionModel())
        return;
    const QModelIndexList rows = ui->receiptTable->selectionModel()->selectedRows();
    // Only a single selected row is a clear choice; none or several leave the current document
    // alone.
    if (rows.size() == 1)
        pos()->openDocumentModel->setCurrentRow(rows.first().row());
}

void Retail::errorSound()
{
    SoundEffect::error();
}

// Switches to the compact layout for small screens: icons without text, fewer tabs and payment
// buttons. There is no way back, as the removed tabs are not added again.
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
    // Goes from the highest index down, because removing a tab shifts the ones after it: taking 1
    // first would turn the old 3 into 2. The pages themselves are not deleted, so the pointers in
    // ui stay valid.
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

// Builds the actions for the items table from one list, so a new one needs a single entry. Each
// works by its shortcut and also appears in the menu of itemsTableMenu, which reads the table's
// actions.
void Retail::createItemActions()
{
    struct Entry
    {
        QKeySequence key;
        const char *icon;
        const char *text;
        // A member pointer, so the compiler checks that the slot exists.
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
        // The texts hold letters outside ASCII and are read as UTF-8; the table owns the action.
        auto *action = new QAction(QIcon(QLatin1String(entry.icon)), QString::fromUtf8(entry.text), ui->itemsTable);
        action->setShortcut(entry.key);
        connect(action, &QAction::triggered, this, entry.slot);
        ui->itemsTable->addAction(action);
        itemActions.append(action);
    }
}

// Shows the table's actions as large buttons for touch use, at a screen position sent by
// eventFilter.
void Retail::itemsTableMenu(QPoint position)
{
    // Lives on the stack: exec returns when the menu closes, and the buttons and holders then go
    // with it.
    QMenu menu(this);
    for (QAction *action : ui->itemsTable->actions()) {
        auto *button = new QToolButton(&menu);
        button->setDefaultAction(action);
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        // A button placed inside a menu does not close it when clicked, so this is done
        // explicitly.
        connect(button, &QToolButton::clicked, &menu, &QMenu::close);
        auto *holder = new QWidgetAction(&menu);
        holder->setDefaultWidget(button);
        menu.addAction(holder);
    }
    menu.exec(position);
}

// Saves the current document through PosCore and returns its result; false also means that there
// is no PosCore.
bool Retail::saveDocument()
{
    if (!pos())
        return false;
    const bool saved = pos()->saveCurrent();
    // Runs after a failed save too, so the screen shows what the document really holds.
    repaintDocument();
    return saved;
}

void Retail::payCash()
{
    // The payment page is opened first, so the user sees the cash payment being entered.
    ui->documentTab->setCurrentIndex(1);
    ui->paymentsForm->payDefaultCash();
}

void Retail::selectLastItem()
{
    if (!m_document || !m_document->items)
        return;
    // An empty document has no last row, and rows - 1 would be -1.
    const int rows = m_document->items->rowCount();
    if (rows > 0)
        ui->itemsTable->selectRow(rows - 1);
}

void Retail::searchItemForm() { }

void Retail::showRemoteStock() { }

void Retail::selectSizeColorStock() { }

void Retail::selectDiscount() { }

void Retail::editQuantity() { }

void Retail::deleteItem() { }

void Retail::selectAllItems() { }

void Retail::editBarcode() { }
