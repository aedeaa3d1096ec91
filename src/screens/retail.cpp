/*
 * Runs the sales screen: it shows the current document and passes entry, line editing, document
 * commands, closing, layout and messages to helper objects it owns. PosCore supplies the document;
 * its documentChanged signal leads to setDocument, which connects the document's signals, settles
 * its type, validates it and calls repaintDocument to refresh totals, lists, customer, payments
 * and note. User input travels the other way, from slots and shortcuts through a helper, the
 * payments form or PosCore. In the constructor setupUi has to come before the helpers' setUp
 * calls, and the forms of hidden tabs are made later, after the first paint.
 */
#include "retail.h"

#include "database/subject.h"
#include "documents/document.h"
#include "documents/documentitemmodel.h"
#include "documents/documenttype.h"
#include "documents/documenttypemodel.h"
#include "documents/opendocumentmodel.h"
#include "gui/activeicon.h"
#include "gui/keyfit.h"
#include "gui/numpadlineedit.h"
#include "gui/progressspinboxdelegate.h"
#include "gui/resourceicon.h"
#include "gui/soundeffect.h"
#include "sale/poscore.h"
#include "screens/retailclosing.h"
#include "screens/retaildocumentcommands.h"
#include "screens/retailform.h"
#include "screens/retailitementry.h"
#include "screens/retaillayout.h"
#include "screens/retaillimits.h"
#include "screens/retaillineediting.h"
#include "screens/retailmessages.h"
#include "screens/retailshiftcheck.h"
#include "screens/retailstateicons.h"
#include "screens/retailsubforms.h"
#include "screens/screenslog.h"

#include <QAction>
#include <QEvent>
#include <QGestureEvent>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QShortcutEvent>
#include <QShowEvent>
#include <QTapAndHoldGesture>
#include <QToolButton>
#include <QWidgetAction>

#include <cmath>

namespace {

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

} // namespace

// The helpers receive ui before setupUi has run in the body, so work on its widgets belongs in
// their setUp calls further down, not in their constructors. m_messages and m_limits are handed to
// other helpers and so must exist before them.
Retail::Retail(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::Retail)
    , m_messages(new RetailMessages(this, ui))
    , m_limits(new RetailLimits(this, m_messages))
    , m_entry(new RetailItemEntry(this, ui, m_messages, m_limits))
    , m_lines(new RetailLineEditing(this, ui, m_messages, m_limits))
    , m_commands(new RetailDocumentCommands(this, ui, m_messages))
    , m_layout(new RetailLayout(this, ui))
    , m_icons(new RetailStateIcons(this, ui))
    , m_forms(new RetailSubForms(this, ui))
    , m_closing(new RetailClosing(this, m_messages, [this] {
        // RetailClosing runs this when it chooses. The lambda captures this and reads m_layout and
        // ui at the time of the call, so both must outlive m_closing; the destructor keeps to
        // that.
        m_layout->releaseLines();
        ui->paymentsForm->setDocument(nullptr);
    }))
{
    KeyFit::keepWhole(this);
    ui->setupUi(this);
    itemsIcon = new ActiveIcon(this);
    paymentsIcon = new ActiveIcon(this);
    noteIcon = new ActiveIcon(this);
    installmentIcon = new ActiveIcon(this);
    customerIcon = new ActiveIcon(this);
    contactIcon = new ActiveIcon(this);
    deliveryIcon = new ActiveIcon(this);
    subjectIcon = new ActiveIcon(this);

    QAction *action
        = ui->payed->addAction(Gui::resourceIcon(QStringLiteral(":/RES/Wallet.png")), QLineEdit::LeadingPosition);
    action->setToolTip(QStringLiteral("Ukupno uplaćeno"));
    action = ui->change->addAction(Gui::resourceIcon(QStringLiteral(":/RES/Coins.png")), QLineEdit::LeadingPosition);
    action->setToolTip(QStringLiteral("Kusur"));
    action
        = ui->description->addAction(Gui::resourceIcon(QStringLiteral(":/RES/Save.png")), QLineEdit::TrailingPosition);
    action->setToolTip(QStringLiteral("Sačuvaj dokument"));
    connect(action, &QAction::triggered, this, &Retail::saveDocument);
    action
        = ui->description->addAction(Gui::resourceIcon(QStringLiteral(":/RES/Note.png")), QLineEdit::LeadingPosition);
    action->setToolTip(QStringLiteral("Opis dokumenta\n(interna upotreba)"));
    action = ui->searchString->addAction(Gui::resourceIcon(QStringLiteral(":/RES/Search.png")),
                                         QLineEdit::TrailingPosition);
    action->setToolTip(QStringLiteral("[F3] Napredna pretraga artikala"));
    // An action's shortcut counts for the whole window by default, so F3 works without the focus
    // in this field, as long as the field is shown and enabled.
    action->setShortcut(QKeySequence(Qt::Key_F3));
    connect(action, &QAction::triggered, this, &Retail::searchItemForm);
    action = ui->searchString->addAction(Gui::resourceIcon(QStringLiteral(":/RES/barcode.png")),
                                         QLineEdit::LeadingPosition);
    action->setToolTip(QStringLiteral("Pretraga artikala po barkodu/šifri\n{kolicina * }barkod/sifra"));
    action = ui->ukupno->addAction(Gui::resourceIcon(QStringLiteral(":/RES/Basket.png")), QLineEdit::LeadingPosition);
    action->setToolTip(QStringLiteral("Vrijednost artikala"));

    createItemActions();
    // F10 while the button is off (a sale not ready to close).
    m_printKey = new QAction(this);
    m_printKey->setShortcut(QKeySequence(Qt::Key_F10));
    // Starts off. documentReady(bool) later sets the button and this action to opposite states, so
    // one of the two answers F10; with both enabled Qt would report the key as ambiguous.
    m_printKey->setEnabled(false);
    connect(m_printKey, &QAction::triggered, m_closing, &RetailClosing::closeKey);
    // An action's shortcut works only once the action is attached to a widget; being a child of
    // the form is not enough.
    addAction(m_printKey);

    RetailItemEntry::installItemBrowser();

    m_layout->setUp();
    // Without the grab the table gets no tap-and-hold events, and the filter installed next would
    // have nothing to turn into tapAndHoldItemEvent.
    ui->itemsTable->grabGesture(Qt::TapAndHoldGesture);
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
    // A closed document makes the screen read-only, which locks its type. setReadOnly signals just
    // real changes, so the combo box keeps its state between them.
    connect(this, &Retail::readOnlyChanged, ui->type, &QWidget::setDisabled);

    // Removing the tab shifts down the indices of those behind it, so code that picks a tab by
    // number counts without this one. The page itself is not deleted.
    ui->documentTab->removeTab(ui->documentTab->indexOf(ui->loyalty));
    ui->save->hide();

    m_icons->setUp();
    setItemLowWarning(true);

    m_forms->setUp();

    changeUser();

    PosCore *engine = pos();
    // Without an engine the constructor stops here: the tables get no model, F9 and F12 are not
    // set up and there is no current document. The widgets and helpers prepared above remain.
    if (!engine) {
        qCCritical(lcScreens) << objectName() << "PosCore mora biti prethondno definisan ";
        return;
    }
    ui->receiptTable->setModel(engine->openDocumentModel());
    ui->receiptTable->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    // The same model as receiptTable, so both lists show the same open documents and change
    // together.
    ui->documentTable->setModel(engine->openDocumentModel());
    ui->documentTable->resizeRowsToContents();
    ui->documentTable->resizeColumnsToContents();
    ui->documentTable->horizontalHeader()->setSectionResizeMode(3, QHeaderView::Stretch);
    connect(engine, &PosCore::documentChanged, this, &Retail::setDocument);
    connect(engine, &PosCore::busyChanged, this, &Retail::setBusy);
    connect(engine, &PosCore::storeIdChanged, this, &Retail::repaintLocation);
    connect(engine, &PosCore::fiscalReceiptCompleted, this, &Retail::defaultFocus);
    connect(engine, &PosCore::unfiscalisedCountChanged, m_messages, &RetailMessages::showUnfiscalised);
    // Attaches the key to the screen itself and not to a field, so it works wherever the focus is
    // in the window.
    const auto key = [this](const QKeySequence &sequence, void (Retail::*slot)()) {
        auto *shortcut = new QAction(this);
        shortcut->setShortcut(sequence);
        connect(shortcut, &QAction::triggered, this, slot);
        addAction(shortcut);
    };
    key(QKeySequence(Qt::Key_F9), &Retail::payCash);
    key(QKeySequence(Qt::Key_F12), &Retail::nextTab);
    key(QKeySequence(Qt::SHIFT + Qt::Key_F12), &Retail::previousTab);
    // The connections above report later changes only, so the document and the count that the
    // engine already holds are fetched once by hand, after connecting.
    setDocument(engine->document());
    m_messages->showUnfiscalised(engine->unfiscalisedCount());
    if (m_document)
        m_document->validate();
    repaintDocument();
}

Retail::~Retail()
{
    // The jobs go before the form they reach: closing the widget still sends its events through their filters.
    delete m_closing;
    // The rest goes in reverse order of construction, so a helper is gone before the m_messages or
    // m_limits it was given. ui is last because the helpers hold it too.
    delete m_forms;
    delete m_icons;
    delete m_layout;
    delete m_commands;
    delete m_lines;
    delete m_entry;
    delete m_limits;
    delete m_messages;
    delete ui;
}

// Creates nothing: the caller gets this screen itself, not a separate widget to delete.
QWidget *Retail::newWidget()
{
    return this;
}

bool Retail::event(QEvent *event)
{
    // The screen is polished before the widgets it holds.
    if (event->type() == QEvent::Polish && !m_styled) {
        // Set before the call, since applying style sheets can send more events through here; the
        // flag keeps the set-up from running twice.
        m_styled = true;
        ui->setUpStyleSheets();
    }
    const bool painted = QWidget::event(event);
    // The hidden tabs' forms are made once the screen is on show, not before its first paint.
    if (event->type() == QEvent::Paint && !m_tabFormsAsked && !ui->tabFormsMade()) {
        // Paint events come again and again; the flag lets one request through. Being queued, it
        // runs after this paint event has returned, so no widgets are made in the middle of
        // painting.
        m_tabFormsAsked = true;
        QMetaObject::invokeMethod(this, &Retail::makeTabForms, Qt::QueuedConnection);
    }
    return painted;
}

// Reached from the queued call after the first paint and from a tab change, whichever comes first.
// The check on tabFormsMade turns the later call into a no-op.
void Retail::makeTabForms()
{
    if (ui->tabFormsMade())
        return;
    // The forms have to exist before m_forms sets them up and m_layout compacts them.
    ui->setUpTabForms();
    m_forms->setUpTabForms();
    m_layout->compactTabForms();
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
    // A null result is not kept, so a call made before the engine exists does not stop a later one
    // from finding it. Code that reads m_pos directly sees null until then.
    if (!m_pos)
        m_pos = PosCore::instance();
    return m_pos;
}

bool Retail::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->printDocument && event->type() == QEvent::Shortcut) {
        // Returns true even for an ambiguous shortcut, so the button does not go on to its own
        // animated click; an ambiguous one is dropped without closing the sale.
        if (!static_cast<QShortcutEvent *>(event)->isAmbiguous())
            on_printDocument_clicked();
        return true;
    }
    if (watched == ui->itemsTable && event->type() == QEvent::Gesture) {
        auto *gestures = static_cast<QGestureEvent *>(event);
        const QList<QGesture *> active = gestures->activeGestures();
        // A hold goes through several states. Reacting to the start alone opens one menu per hold,
        // not another on each update or at the end. The event is not consumed and still goes on to
        // the table.
        if (!active.isEmpty() && active.first()->state() == Qt::GestureStarted) {
            const QPointF at = active.first()->hotSpot();
            // The hot spot is in global coordinates, as the menu's exec expects. Halves round up:
            // 120.5 becomes 121 and 80.4 becomes 80.
            emit tapAndHoldItemEvent(QPoint(int(std::floor(at.x() + 0.5)), int(std::floor(at.y() + 0.5))));
        }
    }
    return QWidget::eventFilter(watched, event);
}

QString Retail::getFiscalPrinterId() const
{
    // A const method cannot call pos(), which stores the pointer, so it asks for the instance
    // without keeping it. With no engine the result is an empty string.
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
    // Like the similar setters below, this one returns early on an equal value, so the signal
    // means a real change and a slot that sets the same value again ends the round there.
    if (m_itemLowWarning == itemLowWarning)
        return;
    m_itemLowWarning = itemLowWarning;
    emit itemLowWarningChanged(m_itemLowWarning);
}

void Retail::setCompanyId(QString companyId)
{
    // Without an engine the id is refused and not stored, so the same id can be set again later
    // and still reach the engine.
    if (!pos()) {
        qCWarning(lcScreens) << objectName() << "Nema PosCore, preduzece nije postavljeno" << companyId;
        return;
    }
    if (m_companyId == companyId)
        return;
    m_companyId = companyId;
    emit companyIdChanged(m_companyId);
    // The engine gets the id after companyIdChanged has gone out, so a directly connected slot
    // runs before the engine knows the new company.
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
    // A null document is refused and the former one stays current, with its connections and its
    // display.
    if (!document) {
        qCCritical(lcScreens) << objectName() << "Nije postavljen tekuci dokument";
        return;
    }
    // What the message line says of another document no longer holds.
    if (m_document != document)
        m_messages->clear();
    m_document = document;
    m_icons->follow(document);
    // The same document can be set more than once; unique connections keep its signals from
    // arriving twice. They are made before validate() below, so a documentReady sent from there
    // already reaches the button, the F10 action and the messages.
    connect(document, &Document::documentReady, ui->printDocument, &QWidget::setEnabled, Qt::UniqueConnection);
    connect(document, &Document::documentReady, m_printKey, &QAction::setDisabled, Qt::UniqueConnection);
    connect(document, &Document::documentReady, m_messages, &RetailMessages::documentReadyChanged,
            Qt::UniqueConnection);

    // Comes before the forms are shown and the document is validated, so both meet a document
    // whose type has been settled if one could be found.
    ensureDocumentType();
    m_forms->show(document);

    ui->searchString->clear();
    ui->searchString->setFocus();
    document->validate();
    repaintDocument();
    defaultFocus();
    setReadOnly(RetailDocumentCommands::closed(document));
}

void Retail::repaintDocument()
{
    if (!m_document) {
        qCCritical(lcScreens) << "Zatrazen repain bez dokumenta";
        return;
    }
    ensureDocumentType();
    repaintLocation();

    m_layout->showLines(m_document->items);

    const double received = m_document->paymentReceivedTotal();
    const double total = m_document->total();
    showText(ui->payed, RetailMessages::amount(received));
    // Change appears only when more was received than is due: 50.00 against 42.30 shows 7.70,
    // while an exact or short payment leaves the field empty.
    showText(ui->change, received > total ? RetailMessages::amount(received - total) : QString());
    showText(ui->ukupno, RetailMessages::amount(total));

    repaintCustomer();
    repaintPayment();
    repaintContact();
    repaintDelivery();
    repaintNote();
    // The lists, whose lines may have changed without a model signal; the other fields repaint themselves when
    // their text changes. Repainting the whole screen would draw every tab and field again on each entry.
    ui->itemsTable->viewport()->update();
    ui->deliveryItems->viewport()->update();
    // Repeated on each repaint because a document can become closed while it stays the current
    // one, without setDocument being called.
    setReadOnly(RetailDocumentCommands::closed(m_document));
}

void Retail::repaintCustomer()
{
    Subject *customer = m_document ? m_document->customer() : nullptr;
    if (customer) {
        ui->customer->setText(customer->name());
        // setChecked(true) is ignored on a button that is not checkable, so checkable comes first
        // here. The other branch goes in the opposite order, unchecking while the button still
        // accepts it.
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
    m_forms->repaintDelivery();
}

void Retail::repaintNote()
{
    m_commands->showNote();
}

void Retail::repaintLocation()
{
    // Also runs when the engine's store changes. Without an engine or a store the field is
    // emptied, so no former name stays on view.
    Subject *store = m_pos ? m_pos->store() : nullptr;
    ui->store->setText(store ? store->name() : QString());
}

void Retail::repaintContact() { }

void Retail::formAdjust() { }

void Retail::setNoteAndDescription() { }

void Retail::descriptionOrNoteChanged() { }

// Keeps document and combo box in step, in either direction. A document that has a type moves the
// combo box to it; one with type id 0 takes the type of the row now chosen.
void Retail::ensureDocumentType()
{
    if (!m_document)
        return;
    DocumentTypeModel *types = DocumentTypeModel::instance();
    if (m_document->typeId() != 0) {
        DocumentType *type = m_document->documentType();
        // Index -1 leaves the combo box without a choice, which is also what indexOf gives for a
        // type that is not among the rows.
        ui->type->setCurrentIndex(type ? int(types->rows.indexOf(type)) : -1);
        return;
    }
    // No choice (-1) counts as row 0, so a new document gets the first type. With an empty model
    // even row 0 fails the check below, and the document keeps type id 0.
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
    // Page and tab are switched first because a tab change moves the focus itself; the search
    // field has to be last to keep it. Its text is selected so the next scan or typed code
    // replaces what was left there.
    ui->stackedWidget->setCurrentIndex(0);
    ui->documentTab->setCurrentWidget(ui->basket);
    ui->searchString->selectAll();
    ui->searchString->setFocus();
}

void Retail::setBusy(bool busy)
{
    // Disabling the screen takes the focus from its fields, and a disabled field cannot take it
    // back. So the screen is enabled first and the focus restored after.
    setEnabled(!busy);
    if (!busy)
        defaultFocus();
}

void Retail::nextTab()
{
    const int count = ui->documentTab->count();
    // Wraps round: with 5 tabs, index 4 leads to 0. The check on count avoids a division by zero.
    if (count > 0)
        ui->documentTab->setCurrentIndex((ui->documentTab->currentIndex() + 1) % count);
}

void Retail::previousTab()
{
    const int count = ui->documentTab->count();
    // Adding count before subtracting keeps the value from going negative: with 5 tabs, index 0
    // gives (0 + 5 - 1) % 5 = 4, the last tab.
    if (count > 0)
        ui->documentTab->setCurrentIndex((ui->documentTab->currentIndex() + count - 1) % count);
}

void Retail::on_documentTab_currentChanged(int index)
{
    // A tab opened before its form was made.
    makeTabForms();
    if (index == 0) {
        ui->searchString->setFocus();
    } else if (index == 2) {
        ui->description->setFocus();
    } else if (ui->documentTab->widget(index) == ui->payment) {
        // However the tab was opened, typing goes to the amount and Enter adds it.
        ui->paymentsForm->received->setFocus();
        ui->paymentsForm->received->selectAll();
    } else if (QWidget *page = ui->documentTab->widget(index)) {
        // For other tabs the page takes the focus first, then passes it to the next widget in the
        // focus chain, so typing can start without a tap on a field.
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
    m_commands->selectReceipt();
}

void Retail::errorSound()
{
    SoundEffect::error();
}

void Retail::responsive()
{
    setUserConfirm(true);
    m_layout->compact();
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
    // The order here is also the order of the buttons in the tap-and-hold menu. Texts are read as
    // UTF-8 because of letters such as č; the icon paths are plain ASCII.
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
        auto *action
            = new QAction(Gui::resourceIcon(QLatin1String(entry.icon)), QString::fromUtf8(entry.text), ui->itemsTable);
        action->setShortcut(entry.key);
        connect(action, &QAction::triggered, this, entry.slot);
        // Serves two ends: it makes the shortcut live and puts the action in the list from which
        // itemsTableMenu builds its buttons.
        ui->itemsTable->addAction(action);
        itemActions.append(action);
    }
}

void Retail::itemsTableMenu(QPoint position)
{
    // The menu lives on the stack and owns the buttons and their holders, so they go when this
    // method returns. The actions belong to the table and remain.
    QMenu menu(this);
    KeyFit::keepWhole(&menu);
    for (QAction *action : ui->itemsTable->actions()) {
        auto *button = new QToolButton(&menu);
        button->setDefaultAction(action);
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        // A button inside a widget action does not close the menu when clicked, as a plain menu
        // entry would, so it is closed here.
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
    // Repaints whether or not the save succeeded, so the screen shows the state the document is in
    // afterwards. The caller learns the outcome from the result.
    repaintDocument();
    return saved;
}

void Retail::payCash()
{
    // The tab is opened first, so that what payDefaultCash shows, such as the reason for a
    // refusal, is on view.
    ui->documentTab->setCurrentIndex(1);
    ui->paymentsForm->payDefaultCash();
}

void Retail::selectLastItem()
{
    if (!m_document || !m_document->items)
        return;
    const int rows = m_document->items->rowCount();
    // Rows count from 0, so the last of 3 lines is row 2; an empty document leaves the selection
    // alone.
    if (rows > 0)
        ui->itemsTable->selectRow(rows - 1);
}

void Retail::on_searchString_returnPressed()
{
    m_entry->searchFieldEntered();
}

void Retail::on_searchString_textChanged(const QString &text)
{
    m_entry->searchFieldChanged(text);
}

void Retail::on_searchAll_clicked()
{
    qCDebug(lcScreens) << objectName() << "Postavljena kombinovana pretraga ";
    // The type is a string of switches: the first stands for the barcode ("100"), the second for
    // the code ("010"), and "111" turns on the combined search.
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
    m_entry->searchItem(text);
}

void Retail::addItem(Item *item)
{
    addItem(item, 1);
}

void Retail::addItem(Item *item, double quantity)
{
    m_entry->addItem(item, quantity);
}

void Retail::addDocumentItem(DocumentItem *line)
{
    m_entry->addDocumentItem(line);
}

void Retail::selectSizeColor(DocumentItem *line)
{
    m_entry->selectSizeColor(line);
}

void Retail::addItemBarcode(QString barcode)
{
    addItemBarcode(barcode, 0);
}

void Retail::addItemBarcode(QString barcode, int itemId)
{
    m_entry->addItemBarcode(barcode, itemId);
}

void Retail::searchItemForm()
{
    m_entry->searchItemForm();
}

void Retail::completeQuickSale()
{
    // Payment has to be entered before closing; the two steps are the same as F9 followed by the
    // close button.
    payCash();
    on_printDocument_clicked();
}

void Retail::addReceiptItem(ReceiptItem *line)
{
    m_entry->addReceiptItem(line);
}

// Closing and printing, the document commands and the shift check.

void Retail::on_printDocument_clicked()
{
    // Serves the button's click, its shortcut caught in eventFilter and completeQuickSale. F10
    // pressed while the button is off goes to closeKey instead.
    m_closing->close();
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
    // A combo box also signals changes made in code, so ensureDocumentType can lead here without a
    // choice by the user.
    m_commands->chooseType(index);
}

void Retail::on_customerSearch_clicked()
{
    m_commands->chooseCustomer();
}

void Retail::on_description_textChanged(const QString &text)
{
    // textChanged also follows text set in code, so this is not limited to what the user types.
    m_commands->descriptionEdited(text);
}

void Retail::on_noteText_textChanged()
{
    m_commands->noteEdited();
}

void Retail::saveNote()
{
    m_commands->saveNote();
}

void Retail::on_save_clicked()
{
    // The constructor hides this button; the save icon in the description field calls the same
    // saveDocument.
    saveDocument();
}

void Retail::on_insert_clicked()
{
    m_commands->newDocument();
}

void Retail::on_clear_clicked()
{
    m_commands->cancelDocument();
}

void Retail::on_selectDocument_clicked()
{
    m_commands->selectOpenDocument();
}

void Retail::on_printOpenDocument_clicked()
{
    m_commands->printOpenDocument();
}

void Retail::changeUser()
{
    // Also run by the constructor, before it looks for the engine, so the check cannot count on a
    // current document.
    RetailShiftCheck::ensureOpen(objectName());
}

// Line editing and item information.

void Retail::on_itemsTable_clicked(const QModelIndex &index)
{
    m_lines->cellClicked(index);
}

void Retail::editItemQuantity(int row)
{
    // The methods that take a row work on the line the caller names; the item actions, such as
    // editQuantity below, pass none and leave the choice of line to m_lines.
    m_lines->editItemQuantity(row);
}

void Retail::editItemDiscountPercent(int row)
{
    m_lines->editItemDiscountPercent(row);
}

void Retail::editQuantity()
{
    m_lines->editQuantity();
}

void Retail::editItemPrice(int row)
{
    m_lines->editItemPrice(row);
}

void Retail::editItemTotal(int row)
{
    m_lines->editItemTotal(row);
}

void Retail::selectDiscount()
{
    m_lines->selectDiscount();
}

void Retail::deleteItem()
{
    m_lines->deleteItem();
}

void Retail::selectSizeColorStock()
{
    m_lines->selectSizeColorStock();
}

void Retail::editBarcode()
{
    m_lines->editBarcode();
}

void Retail::selectAllItems()
{
    m_lines->selectAllItems();
}

void Retail::showRemoteStock()
{
    // Reached by F4 or as the first button of the tap-and-hold menu, like the other item actions
    // set up in createItemActions.
    m_lines->showRemoteStock();
}
