/*
 * Builds the sales screen's widgets and sets their texts, shortcuts and styles. setupUi comes
 * first and once: it makes the three stacked pages, the tabs and the focus order, calls
 * retranslateUi and binds the screen's slots by object name. Later setUpTabForms puts the
 * delivery, instalment and contact forms into layouts that setupUi left empty, and
 * setUpStyleSheets colours three widgets; both work on pointers that setupUi has set. The focus
 * chain links the steps: forms that come late are moved to places in it that setupUi has prepared.
 */
#include "screens/retailform.h"

#include "gui/elidedlabel.h"
#include "gui/resourceicon.h"

#include <QCoreApplication>
#include <QFrame>
#include <QMetaObject>

namespace {

// A frameless scroll area for a tall tab page, so that the tabs need no more room than the basket.
QScrollArea *tabScrollArea(QWidget *page, const QString &name)
{
    // Resizable content is stretched to the viewport, so the page looks as if it were laid out
    // directly, and scroll bars come up only when its minimum size does not fit. The caller still
    // has to add the area to a layout and give it a widget.
    auto *area = new QScrollArea(page);
    area->setObjectName(name);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    return area;
}

// A form made after the screen comes last in its focus chain: its fields, in their own order, move in front of
// `before`, where they stand when the form is made with the screen.
void moveFocusBefore(QWidget *form, QWidget *before)
{
    // The chain is a ring, so this walk back ends at the latest at the given widget itself,
    // provided that it takes focus. Widgets without a focus policy are passed over because
    // setTabOrder ignores a call that names one, and the fields would stay where they are.
    QWidget *at = before->previousInFocusChain();
    while (at->focusPolicy() == Qt::NoFocus)
        at = at->previousInFocusChain();
    QList<QWidget *> fields;
    QWidget *field = form;
    do {
        // One round of the ring passes the other widgets of the window too, so the form's own are
        // picked out by ancestry; the form itself counts when it takes focus. They are collected
        // before any is moved, since setTabOrder relinks the very chain this loop follows.
        if (field->focusPolicy() != Qt::NoFocus && (field == form || form->isAncestorOf(field)))
            fields << field;
        field = field->nextInFocusChain();
    } while (field != form);
    for (QWidget *next : qAsConst(fields)) {
        // Each field goes behind the one moved before it, which keeps their order. With note, list
        // in the chain and the fields street and city to go before list, the chain becomes note,
        // street, list and then note, street, city, list.
        QWidget::setTabOrder(at, next);
        at = next;
    }
}

} // namespace

// Runs once on a bare screen, since it installs the screen's layout and makes the member widgets
// anew. The object names matter at run time: connectSlotsByName at the end looks them up, so
// renaming one without its slot in Retail cuts the slot off with no compile error.
void Ui_Retail::setupUi(QWidget *Retail)
{
    // A name given before the call is kept. Retail::newMenu uses the object name as the menu's
    // title, and the log lines of the document commands begin with it.
    if (Retail->objectName().isEmpty())
        Retail->setObjectName(QString::fromUtf8("Retail"));
    Retail->resize(589, 426);
    const QIcon icon = Gui::resourceIcon(QStringLiteral(":/RES/Basket.png"));
    Retail->setWindowIcon(icon);
    actionNewReceipt = new QAction(Retail);
    actionNewReceipt->setObjectName(QString::fromUtf8("actionNewReceipt"));
    verticalLayout_2 = new QVBoxLayout(Retail);
    verticalLayout_2->setSpacing(0);
    verticalLayout_2->setObjectName(QString::fromUtf8("verticalLayout_2"));
    verticalLayout_2->setContentsMargins(0, 0, 0, 0);
    scrollArea = new QScrollArea(Retail);
    scrollArea->setObjectName(QString::fromUtf8("scrollArea"));
    scrollArea->setFocusPolicy(Qt::NoFocus);
    // The screen fills the area it is given and shrinks to its minimum: the word-wrapped labels would have the
    // scroll area size it by preferred heights, which pushes the total and F10 off a 768 pixel screen. Only a
    // smaller area than the minimum scrolls.
    scrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // With this off the scroll area does not make its content follow the viewport: the content has
    // to be resized from outside this function.
    scrollArea->setWidgetResizable(false);
    scrollAreaWidgetContents = new QWidget();
    scrollAreaWidgetContents->setObjectName(QString::fromUtf8("scrollAreaWidgetContents"));
    // The content is made without a parent and belongs to the scroll area from here on. The pages
    // made without a parent are taken over in the same way by addWidget and addTab.
    scrollArea->setWidget(scrollAreaWidgetContents);
    horizontalLayout_11 = new QHBoxLayout(scrollAreaWidgetContents);
    horizontalLayout_11->setObjectName(QString::fromUtf8("horizontalLayout_11"));
    horizontalLayout_11->setContentsMargins(0, 0, 0, 0);
    // Pages are numbered by the order of addWidget: document is 0, nonFiscalDocuments 1 and
    // openDocuments 2. The setCurrentIndex call near the end relies on it, so a new page belongs
    // behind these.
    stackedWidget = new QStackedWidget(scrollAreaWidgetContents);
    stackedWidget->setObjectName(QString::fromUtf8("stackedWidget"));
    // This member is the page widget, not the sale; the sale is what Retail::document() returns.
    document = new QWidget();
    document->setObjectName(QString::fromUtf8("document"));
    stackedWidget->addWidget(document);
    verticalLayout_6 = new QVBoxLayout(document);
    verticalLayout_6->setObjectName(QString::fromUtf8("verticalLayout_6"));
    // Made without a parent: addLayout below hands it to the page's layout. The buttons name the
    // page as their parent themselves, so they belong to it from the start.
    hlDokument = new QHBoxLayout();
    hlDokument->setSpacing(3);
    hlDokument->setObjectName(QString::fromUtf8("hlDokument"));
    type = new QComboBox(document);
    // Three blank rows, because setItemText in retranslateUi can only change rows that exist. The
    // texts there go by row number, 0 to 2, so a row and its text have to be added together.
    type->addItem(QString());
    type->addItem(QString());
    type->addItem(QString());
    type->setObjectName(QString::fromUtf8("type"));
    // The box and the buttons around it take no focus, so a click on one leaves the keyboard with
    // the field the cashier types in. A new button needs the same policy to keep that so; its key
    // comes from a shortcut in retranslateUi.
    type->setFocusPolicy(Qt::NoFocus);
    type->setIconSize(QSize(48, 48));

    hlDokument->addWidget(type);

    clear = new QToolButton(document);
    clear->setObjectName(QString::fromUtf8("clear"));
    clear->setFocusPolicy(Qt::NoFocus);
    const QIcon icon1 = Gui::resourceIcon(QStringLiteral(":/RES/broom.png"));
    clear->setIcon(icon1);
    clear->setIconSize(QSize(48, 48));
    clear->setAutoRaise(true);

    hlDokument->addWidget(clear);

    insert = new QToolButton(document);
    insert->setObjectName(QString::fromUtf8("insert"));
    insert->setFocusPolicy(Qt::NoFocus);
    const QIcon icon2 = Gui::resourceIcon(QStringLiteral(":/RES/file_add.png"));
    insert->setIcon(icon2);
    insert->setIconSize(QSize(48, 48));
    insert->setAutoRaise(true);

    hlDokument->addWidget(insert);

    save = new QToolButton(document);
    save->setObjectName(QString::fromUtf8("save"));
    save->setFocusPolicy(Qt::NoFocus);
    const QIcon icon3 = Gui::resourceIcon(QStringLiteral(":/RES/Save.png"));
    save->setIcon(icon3);
    save->setIconSize(QSize(48, 48));
    save->setAutoRaise(true);

    hlDokument->addWidget(save);

    tab0to1 = new QToolButton(document);
    tab0to1->setObjectName(QString::fromUtf8("tab0to1"));
    tab0to1->setFocusPolicy(Qt::NoFocus);
    const QIcon icon4 = Gui::resourceIcon(QStringLiteral(":/RES/file_swap.png"));
    tab0to1->setIcon(icon4);
    tab0to1->setIconSize(QSize(48, 48));
    tab0to1->setAutoRaise(true);

    hlDokument->addWidget(tab0to1);

    // Spare width is shared by these parts: 300 of 304 go to the type box and 1 to each of the
    // four buttons. The first number is the position in the layout, so a widget put in between
    // shifts those behind it and the list has to be renumbered.
    hlDokument->setStretch(0, 300);
    hlDokument->setStretch(1, 1);
    hlDokument->setStretch(2, 1);
    hlDokument->setStretch(3, 1);
    hlDokument->setStretch(4, 1);

    verticalLayout_6->addLayout(hlDokument);

    hlSubjekti = new QHBoxLayout();
    hlSubjekti->setSpacing(12);
    hlSubjekti->setObjectName(QString::fromUtf8("hlSubjekti"));
    horizontalLayout_6 = new QHBoxLayout();
    horizontalLayout_6->setObjectName(QString::fromUtf8("horizontalLayout_6"));
    storeSearch = new QToolButton(document);
    storeSearch->setObjectName(QString::fromUtf8("storeSearch"));
    storeSearch->setFocusPolicy(Qt::NoFocus);
    const QIcon icon5 = Gui::resourceIcon(QStringLiteral(":/RES/store.png"));
    storeSearch->setIcon(icon5);
    storeSearch->setIconSize(QSize(32, 32));
    storeSearch->setAutoRaise(true);

    horizontalLayout_6->addWidget(storeSearch);

    store = new QLabel(document);
    store->setObjectName(QString::fromUtf8("store"));
    // A long text wraps onto more lines instead of widening the screen; the customer's label below
    // does the same.
    store->setWordWrap(true);

    horizontalLayout_6->addWidget(store);

    horizontalLayout_6->setStretch(0, 1);
    horizontalLayout_6->setStretch(1, 100);

    hlSubjekti->addLayout(horizontalLayout_6);

    horizontalLayout_7 = new QHBoxLayout();
    horizontalLayout_7->setObjectName(QString::fromUtf8("horizontalLayout_7"));
    customerSearch = new QToolButton(document);
    customerSearch->setObjectName(QString::fromUtf8("customerSearch"));
    customerSearch->setFocusPolicy(Qt::NoFocus);
    const QIcon icon6 = Gui::resourceIcon(QStringLiteral(":/RES/Admin.png"));
    customerSearch->setIcon(icon6);
    customerSearch->setIconSize(QSize(32, 32));
    customerSearch->setAutoRaise(true);

    horizontalLayout_7->addWidget(customerSearch);

    customer = new QLabel(document);
    customer->setObjectName(QString::fromUtf8("customer"));
    customer->setWordWrap(true);

    horizontalLayout_7->addWidget(customer);

    horizontalLayout_7->setStretch(0, 1);
    horizontalLayout_7->setStretch(1, 100);

    hlSubjekti->addLayout(horizontalLayout_7);

    // The store and the customer share the spare width equally. Within each half the button has 1
    // part and the label 100.
    hlSubjekti->setStretch(0, 100);
    hlSubjekti->setStretch(1, 100);

    verticalLayout_6->addLayout(hlSubjekti);

    documentTab = new QTabWidget(document);
    // Tabs are numbered by the order of addTab: basket 0, payment 1, note 2, installment 3,
    // contact 4, delivery 5 and loyalty 6. Icons and texts find their tab through indexOf and
    // would follow a reordering; the setCurrentIndex(0) below and the index given to
    // Retail::on_documentTab_currentChanged would not.
    documentTab->setObjectName(QString::fromUtf8("documentTab"));
    documentTab->setFocusPolicy(Qt::NoFocus);
    basket = new QWidget();
    basket->setObjectName(QString::fromUtf8("basket"));
    documentTab->addTab(basket, QString());
    // Two layouts differ only in a capital letter: basketlayout belongs to the page and sets its
    // margins, while basketLayout is the column inside it with the search and the list. Rows and
    // their stretch go to the second.
    basketlayout = new QHBoxLayout(basket);
    basketlayout->setObjectName(QString::fromUtf8("basketlayout"));
    basketlayout->setContentsMargins(3, 3, 3, 3);
    basketLayout = new QVBoxLayout();
    basketLayout->setSpacing(2);
    basketLayout->setObjectName(QString::fromUtf8("basketLayout"));
    barcodeSelect = new QWidget(basket);
    barcodeSelect->setObjectName(QString::fromUtf8("barcodeSelect"));
    horizontalLayout_8 = new QHBoxLayout(barcodeSelect);
    horizontalLayout_8->setObjectName(QString::fromUtf8("horizontalLayout_8"));
    horizontalLayout_8->setContentsMargins(0, 0, 0, 0);
    searchAll = new QRadioButton(barcodeSelect);
    searchAll->setObjectName(QString::fromUtf8("searchAll"));
    searchAll->setFocusPolicy(Qt::NoFocus);
    // The three radio buttons exclude each other because they share barcodeSelect as their parent;
    // a further group needs a parent of its own. The check is set before the slots are bound by
    // name, so it runs none of them.
    searchAll->setChecked(true);

    horizontalLayout_8->addWidget(searchAll);

    searchBarcode = new QRadioButton(barcodeSelect);
    searchBarcode->setObjectName(QString::fromUtf8("searchBarcode"));
    searchBarcode->setFocusPolicy(Qt::NoFocus);

    horizontalLayout_8->addWidget(searchBarcode);

    searchCode = new QRadioButton(barcodeSelect);
    searchCode->setObjectName(QString::fromUtf8("searchCode"));
    searchCode->setFocusPolicy(Qt::NoFocus);

    horizontalLayout_8->addWidget(searchCode);

    horizontalSpacer_2 = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);

    horizontalLayout_8->addItem(horizontalSpacer_2);

    basketLayout->addWidget(barcodeSelect);

    searchString = new ActionLineEdit(basket);
    // Unlike the widgets around it, the search field keeps its own focus policy, so it can hold
    // the keyboard while the list and the buttons are clicked.
    searchString->setObjectName(QString::fromUtf8("searchString"));
    searchString->setInputMethodHints(Qt::ImhNone);
    searchString->setAlignment(Qt::AlignCenter);

    basketLayout->addWidget(searchString);

    // Refusals can be long (a quantity, a whole scanned line): one line, cut short, whole in the tool tip.
    searchStringMessage = new ElidedLabel(basket);
    searchStringMessage->setObjectName(QString::fromUtf8("searchStringMessage"));
    searchStringMessage->setAlignment(Qt::AlignCenter);

    basketLayout->addWidget(searchStringMessage);

    saArtikli = new QScrollArea(basket);
    saArtikli->setObjectName(QString::fromUtf8("saArtikli"));
    saArtikli->setFocusPolicy(Qt::NoFocus);
    // Both bars stay off because the table fills this area and scrolls by itself: bars here would
    // be a second pair around the table's own.
    saArtikli->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    saArtikli->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    saArtikli->setWidgetResizable(true);
    scrollAreaWidgetContents_2 = new QWidget();
    scrollAreaWidgetContents_2->setObjectName(QString::fromUtf8("scrollAreaWidgetContents_2"));
    verticalLayout_3 = new QVBoxLayout(scrollAreaWidgetContents_2);
    verticalLayout_3->setObjectName(QString::fromUtf8("verticalLayout_3"));
    horizontalLayout_5 = new QHBoxLayout();
    horizontalLayout_5->setObjectName(QString::fromUtf8("horizontalLayout_5"));
    itemsTable = new QTableView(scrollAreaWidgetContents_2);
    itemsTable->setObjectName(QString::fromUtf8("itemsTable"));
    itemsTable->setFocusPolicy(Qt::NoFocus);
    // The view only emits customContextMenuRequested for a right click. No slot of Retail is named
    // after that signal, so binding by name does not reach it and it needs a connection of its
    // own.
    itemsTable->setContextMenuPolicy(Qt::CustomContextMenu);
    // The cells open no editor of their own, so a change of a line has to come from outside the
    // view, for example from Retail::on_itemsTable_clicked.
    itemsTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    itemsTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    itemsTable->setIconSize(QSize(32, 32));
    itemsTable->setWordWrap(true);
    itemsTable->verticalHeader()->setVisible(false);

    horizontalLayout_5->addWidget(itemsTable);

    verticalLayout_3->addLayout(horizontalLayout_5);

    saArtikli->setWidget(scrollAreaWidgetContents_2);
    basketLayout->addWidget(saArtikli);

    // Row 3 is the item list, after the radio buttons, the search field and the message line. It
    // takes the spare height, as the rows above it have no stretch.
    basketLayout->setStretch(3, 100);

    basketlayout->addLayout(basketLayout);

    documentTab->setTabIcon(documentTab->indexOf(basket), icon);
    payment = new QWidget();
    payment->setObjectName(QString::fromUtf8("payment"));
    documentTab->addTab(payment, QString());
    verticalLayout_11 = new QVBoxLayout(payment);
    verticalLayout_11->setObjectName(QString::fromUtf8("verticalLayout_11"));
    // A negative margin leaves the style's own value in force: the top keeps its distance from the
    // tab bar while the other three sides are flush.
    verticalLayout_11->setContentsMargins(0, -1, 0, 0);
    // Made together with the screen, so it can be used as soon as setupUi returns, while the
    // instalment, contact and delivery forms wait for setUpTabForms.
    paymentsForm = new PaymentsForm(payment);
    paymentsForm->setObjectName(QString::fromUtf8("paymentsForm"));

    verticalLayout_11->addWidget(paymentsForm);

    const QIcon icon7 = Gui::resourceIcon(QStringLiteral(":/RES/Wallet.png"));
    documentTab->setTabIcon(documentTab->indexOf(payment), icon7);
    note = new QWidget();
    note->setObjectName(QString::fromUtf8("note"));
    documentTab->addTab(note, QString());
    horizontalLayout_4 = new QHBoxLayout(note);
    horizontalLayout_4->setObjectName(QString::fromUtf8("horizontalLayout_4"));
    verticalLayout_10 = new QVBoxLayout();
    verticalLayout_10->setObjectName(QString::fromUtf8("verticalLayout_10"));
    gridLayout = new QGridLayout();
    gridLayout->setObjectName(QString::fromUtf8("gridLayout"));
    description = new ActionLineEdit(note);
    description->setObjectName(QString::fromUtf8("description"));

    gridLayout->addWidget(description, 0, 0, 1, 1);

    label_3 = new QLabel(note);
    label_3->setObjectName(QString::fromUtf8("label_3"));

    gridLayout->addWidget(label_3, 1, 0, 1, 1);

    noteText = new QPlainTextEdit(note);
    noteText->setObjectName(QString::fromUtf8("noteText"));
    // Tab moves on to the next field, so a cashier at the keyboard can leave the note; in return
    // the key cannot put a tab character into the text.
    noteText->setTabChangesFocus(true);

    gridLayout->addWidget(noteText, 2, 0, 1, 1);

    verticalLayout_10->addLayout(gridLayout);

    horizontalLayout_4->addLayout(verticalLayout_10);

    const QIcon icon8 = Gui::resourceIcon(QStringLiteral(":/RES/Note.png"));
    documentTab->setTabIcon(documentTab->indexOf(note), icon8);
    installment = new QWidget();
    installment->setObjectName(QString::fromUtf8("installment"));
    documentTab->addTab(installment, QString());
    verticalLayout_9 = new QVBoxLayout(installment);
    verticalLayout_9->setObjectName(QString::fromUtf8("verticalLayout_9"));
    verticalLayout_9->setContentsMargins(0, 0, 0, 0);
    installmentsFormScroll = tabScrollArea(installment, QStringLiteral("installmentsFormScroll"));
    verticalLayout_9->addWidget(installmentsFormScroll);
    // The form builds its fields as it is made: the area is given an empty holder to size instead.
    installmentsHolder = new QWidget();
    installmentsFormScroll->setWidget(installmentsHolder);
    // Stays empty until setUpTabForms adds the instalment form. It is a member for that reason,
    // like verticalLayout_12 on the contact page and horizontalLayout_10 on the address page.
    installmentsLayout = new QVBoxLayout(installmentsHolder);
    installmentsLayout->setContentsMargins(0, 0, 0, 0);

    const QIcon icon9 = Gui::resourceIcon(QStringLiteral(":/RES/Plan.png"));
    documentTab->setTabIcon(documentTab->indexOf(installment), icon9);
    contact = new QWidget();
    contact->setObjectName(QString::fromUtf8("contact"));
    documentTab->addTab(contact, QString());
    verticalLayout_7 = new QVBoxLayout(contact);
    verticalLayout_7->setObjectName(QString::fromUtf8("verticalLayout_7"));
    // This area is not made by tabScrollArea and so keeps the style's frame. Its content has a
    // layout without margins and nothing in it until the contact form arrives.
    scrollArea_3 = new QScrollArea(contact);
    scrollArea_3->setObjectName(QString::fromUtf8("scrollArea_3"));
    scrollArea_3->setWidgetResizable(true);
    scrollAreaWidgetContents_3 = new QWidget();
    scrollAreaWidgetContents_3->setObjectName(QString::fromUtf8("scrollAreaWidgetContents_3"));
    scrollArea_3->setWidget(scrollAreaWidgetContents_3);
    verticalLayout_12 = new QVBoxLayout(scrollAreaWidgetContents_3);
    verticalLayout_12->setObjectName(QString::fromUtf8("verticalLayout_12"));
    verticalLayout_12->setContentsMargins(0, 0, 0, 0);
    verticalLayout_7->addWidget(scrollArea_3);

    const QIcon icon10 = Gui::resourceIcon(QStringLiteral(":/RES/Contact.png"));
    documentTab->setTabIcon(documentTab->indexOf(contact), icon10);
    delivery = new QWidget();
    delivery->setObjectName(QString::fromUtf8("delivery"));
    documentTab->addTab(delivery, QString());
    verticalLayout_16 = new QVBoxLayout(delivery);
    verticalLayout_16->setObjectName(QString::fromUtf8("verticalLayout_16"));
    tabWidgetScroll = tabScrollArea(delivery, QStringLiteral("tabWidgetScroll"));
    // The delivery's inner tabs, items 0 and address 1. The widget goes to the scroll area and not
    // straight to the page, so on a low screen the two tabs scroll as a whole.
    tabWidget = new QTabWidget();
    tabWidget->setObjectName(QString::fromUtf8("tabWidget"));
    tabWidgetScroll->setWidget(tabWidget);
    tabWidget->setIconSize(QSize(32, 32));
    items = new QWidget();
    items->setObjectName(QString::fromUtf8("items"));
    tabWidget->addTab(items, QString());
    verticalLayout = new QVBoxLayout(items);
    verticalLayout->setObjectName(QString::fromUtf8("verticalLayout"));
    deliveryItems = new QTableView(items);
    deliveryItems->setObjectName(QString::fromUtf8("deliveryItems"));
    // In contrast to the basket, this list is edited in its cells: moving to a cell is enough to
    // open an editor, where the model's flags allow one.
    deliveryItems->setEditTriggers(QAbstractItemView::AllEditTriggers);
    deliveryItems->setSelectionBehavior(QAbstractItemView::SelectRows);
    deliveryItems->setIconSize(QSize(32, 32));
    deliveryItems->horizontalHeader()->setMinimumSectionSize(80);
    deliveryItems->horizontalHeader()->setDefaultSectionSize(160);
    deliveryItems->verticalHeader()->setMinimumSectionSize(30);
    // A row of 45 pixels leaves 13 around a 32 pixel icon. The limits above keep rows from going
    // under 30 pixels and columns from going under 80.
    deliveryItems->verticalHeader()->setDefaultSectionSize(45);

    verticalLayout->addWidget(deliveryItems);

    const QIcon icon11 = Gui::resourceIcon(QStringLiteral(":/RES/Product.png"));
    tabWidget->setTabIcon(tabWidget->indexOf(items), icon11);
    address = new QWidget();
    address->setObjectName(QString::fromUtf8("address"));
    tabWidget->addTab(address, QString());
    horizontalLayout_10 = new QHBoxLayout(address);
    horizontalLayout_10->setObjectName(QString::fromUtf8("horizontalLayout_10"));
    const QIcon icon12 = Gui::resourceIcon(QStringLiteral(":/RES/map.png"));
    tabWidget->setTabIcon(tabWidget->indexOf(address), icon12);

    verticalLayout_16->addWidget(tabWidgetScroll);

    const QIcon icon13 = Gui::resourceIcon(QStringLiteral(":/RES/Delivery.png"));
    documentTab->setTabIcon(documentTab->indexOf(delivery), icon13);
    loyalty = new QWidget();
    loyalty->setObjectName(QString::fromUtf8("loyalty"));
    documentTab->addTab(loyalty, QString());
    verticalLayout_8 = new QVBoxLayout(loyalty);
    verticalLayout_8->setObjectName(QString::fromUtf8("verticalLayout_8"));
    const QIcon icon14 = Gui::resourceIcon(QStringLiteral(":/RES/badge.png"));
    documentTab->setTabIcon(documentTab->indexOf(loyalty), icon14);

    verticalLayout_6->addWidget(documentTab);

    // The foot of the page is a column: the amounts first, the payment and closing keys under
    // them.
    hlZakljuci = new QVBoxLayout();
    hlZakljuci->setObjectName(QString::fromUtf8("hlZakljuci"));
    summary = new QGridLayout();
    summary->setObjectName(QString::fromUtf8("summary"));
    change = new ActionLineEdit(document);
    change->setObjectName(QString::fromUtf8("change"));
    change->setFocusPolicy(Qt::NoFocus);
    change->setAlignment(Qt::AlignRight | Qt::AlignTrailing | Qt::AlignVCenter);
    // The change and the paid amount are for display: read-only and without focus. The total below
    // also takes no focus but is not made read-only here.
    change->setReadOnly(true);

    summary->addWidget(change, 0, 0, 1, 1);

    payed = new ActionLineEdit(document);
    payed->setObjectName(QString::fromUtf8("payed"));
    payed->setFocusPolicy(Qt::NoFocus);
    payed->setAlignment(Qt::AlignRight | Qt::AlignTrailing | Qt::AlignVCenter);
    payed->setReadOnly(true);

    summary->addWidget(payed, 0, 1, 1, 1);

    ukupno = new ActionLineEdit(document);
    ukupno->setObjectName(QString::fromUtf8("ukupno"));
    ukupno->setFocusPolicy(Qt::NoFocus);
    ukupno->setAlignment(Qt::AlignRight | Qt::AlignTrailing | Qt::AlignVCenter);
    QFont font;
    font.setPointSize(16);
    font.setBold(true);
    font.setWeight(75);
    ukupno->setFont(font);

    // The total has the second row to itself, one row high and two columns wide, under the two
    // amounts that share the width 40 to 60.
    summary->addWidget(ukupno, 1, 0, 1, 2);

    summary->setColumnStretch(0, 40);
    summary->setColumnStretch(1, 60);

    hlZakljuci->addLayout(summary);

    bottomButtons = new QHBoxLayout();
    bottomButtons->setSpacing(3);
    bottomButtons->setObjectName(QString::fromUtf8("bottomButtons"));
    setDebit = new QToolButton(document);
    setDebit->setObjectName(QString::fromUtf8("setDebit"));
    setDebit->setFocusPolicy(Qt::NoFocus);
    const QIcon icon15 = Gui::resourceIcon(QStringLiteral(":/RES/Visa.png"));
    setDebit->setIcon(icon15);
    setDebit->setIconSize(QSize(48, 48));
    // A tool button shows its icon alone unless told otherwise. The four buttons of this row show
    // their text as well, because it names the function key to press.
    setDebit->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    setDebit->setAutoRaise(true);

    bottomButtons->addWidget(setDebit);

    setVirman = new QToolButton(document);
    setVirman->setObjectName(QString::fromUtf8("setVirman"));
    setVirman->setFocusPolicy(Qt::NoFocus);
    const QIcon icon16 = Gui::resourceIcon(QStringLiteral(":/RES/Stamp.png"));
    setVirman->setIcon(icon16);
    setVirman->setIconSize(QSize(48, 48));
    setVirman->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    setVirman->setAutoRaise(true);

    bottomButtons->addWidget(setVirman);

    setCash = new QToolButton(document);
    setCash->setObjectName(QString::fromUtf8("setCash"));
    setCash->setFocusPolicy(Qt::NoFocus);
    const QIcon icon17 = Gui::resourceIcon(QStringLiteral(":/RES/Money.png"));
    setCash->setIcon(icon17);
    setCash->setIconSize(QSize(48, 48));
    setCash->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    setCash->setAutoRaise(true);

    bottomButtons->addWidget(setCash);

    printDocument = new QToolButton(document);
    printDocument->setObjectName(QString::fromUtf8("printDocument"));
    printDocument->setFocusPolicy(Qt::NoFocus);
    // icon18 is used again for the choosing buttons of the other two pages, and icon19 serves both
    // back buttons, so a changed picture shows in each of those places.
    const QIcon icon18 = Gui::resourceIcon(QStringLiteral(":/RES/Apply.png"));
    printDocument->setIcon(icon18);
    printDocument->setIconSize(QSize(48, 48));
    printDocument->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    printDocument->setAutoRaise(true);

    bottomButtons->addWidget(printDocument);

    hlZakljuci->addLayout(bottomButtons);

    verticalLayout_6->addLayout(hlZakljuci);

    // Row 2, the tabs, gets 100 of 103 parts of the spare height. The type row, the store and
    // customer row and the foot get 1 each, so a taller window lengthens the basket.
    verticalLayout_6->setStretch(0, 1);
    verticalLayout_6->setStretch(1, 1);
    verticalLayout_6->setStretch(2, 100);
    verticalLayout_6->setStretch(3, 1);
    nonFiscalDocuments = new QWidget();
    nonFiscalDocuments->setObjectName(QString::fromUtf8("nonFiscalDocuments"));
    stackedWidget->addWidget(nonFiscalDocuments);
    verticalLayout_5 = new QVBoxLayout(nonFiscalDocuments);
    verticalLayout_5->setObjectName(QString::fromUtf8("verticalLayout_5"));
    horizontalLayout_3 = new QHBoxLayout();
    horizontalLayout_3->setObjectName(QString::fromUtf8("horizontalLayout_3"));
    tab1to0 = new QToolButton(nonFiscalDocuments);
    tab1to0->setObjectName(QString::fromUtf8("tab1to0"));
    tab1to0->setFocusPolicy(Qt::NoFocus);
    const QIcon icon19 = Gui::resourceIcon(QStringLiteral(":/RES/Back.png"));
    tab1to0->setIcon(icon19);
    tab1to0->setIconSize(QSize(48, 48));

    horizontalLayout_3->addWidget(tab1to0);

    sumOpenDocuments = new QToolButton(nonFiscalDocuments);
    sumOpenDocuments->setObjectName(QString::fromUtf8("sumOpenDocuments"));
    sumOpenDocuments->setFocusPolicy(Qt::NoFocus);
    const QIcon icon20 = Gui::resourceIcon(QStringLiteral(":/RES/Sum.png"));
    sumOpenDocuments->setIcon(icon20);
    sumOpenDocuments->setIconSize(QSize(48, 48));

    horizontalLayout_3->addWidget(sumOpenDocuments);

    horizontalSpacer = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);

    horizontalLayout_3->addItem(horizontalSpacer);

    selectReceipt = new QToolButton(nonFiscalDocuments);
    selectReceipt->setObjectName(QString::fromUtf8("selectReceipt"));
    selectReceipt->setFocusPolicy(Qt::NoFocus);
    selectReceipt->setIcon(icon18);
    selectReceipt->setIconSize(QSize(48, 48));

    horizontalLayout_3->addWidget(selectReceipt);

    verticalLayout_5->addLayout(horizontalLayout_3);

    receiptTable = new QTableView(nonFiscalDocuments);
    receiptTable->setObjectName(QString::fromUtf8("receiptTable"));
    receiptTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    receiptTable->setAlternatingRowColors(true);
    // At most one whole row can be selected. RetailDocumentCommands::selectReceipt depends on both
    // settings: it acts on exactly one entry of selectedRows, which lists a row only when all its
    // cells are selected.
    receiptTable->setSelectionMode(QAbstractItemView::SingleSelection);
    receiptTable->setSelectionBehavior(QAbstractItemView::SelectRows);

    verticalLayout_5->addWidget(receiptTable);

    openDocuments = new QWidget();
    openDocuments->setObjectName(QString::fromUtf8("openDocuments"));
    stackedWidget->addWidget(openDocuments);
    verticalLayout_13 = new QVBoxLayout(openDocuments);
    verticalLayout_13->setObjectName(QString::fromUtf8("verticalLayout_13"));
    horizontalLayout_9 = new QHBoxLayout();
    horizontalLayout_9->setObjectName(QString::fromUtf8("horizontalLayout_9"));
    tab2to0 = new QToolButton(openDocuments);
    tab2to0->setObjectName(QString::fromUtf8("tab2to0"));
    tab2to0->setFocusPolicy(Qt::NoFocus);
    tab2to0->setIcon(icon19);
    tab2to0->setIconSize(QSize(48, 48));
    tab2to0->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);

    horizontalLayout_9->addWidget(tab2to0);

    horizontalSpacer_3 = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);

    horizontalLayout_9->addItem(horizontalSpacer_3);

    printOpenDocument = new QToolButton(openDocuments);
    printOpenDocument->setObjectName(QString::fromUtf8("printOpenDocument"));
    printOpenDocument->setFocusPolicy(Qt::NoFocus);
    const QIcon icon21 = Gui::resourceIcon(QStringLiteral(":/RES/printer.png"));
    printOpenDocument->setIcon(icon21);
    printOpenDocument->setIconSize(QSize(48, 48));
    printOpenDocument->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);

    horizontalLayout_9->addWidget(printOpenDocument);

    selectDocument = new QToolButton(openDocuments);
    selectDocument->setObjectName(QString::fromUtf8("selectDocument"));
    selectDocument->setFocusPolicy(Qt::NoFocus);
    selectDocument->setIcon(icon18);
    selectDocument->setIconSize(QSize(48, 48));
    selectDocument->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);

    horizontalLayout_9->addWidget(selectDocument);

    verticalLayout_13->addLayout(horizontalLayout_9);

    documentTable = new QTableView(openDocuments);
    documentTable->setObjectName(QString::fromUtf8("documentTable"));
    documentTable->setAlternatingRowColors(true);
    // Leaves chosenOpenRow two cases, one row or none. With a mode that allows several rows,
    // choosing and printing would be refused whenever more than one is marked.
    documentTable->setSelectionMode(QAbstractItemView::SingleSelection);
    documentTable->setSelectionBehavior(QAbstractItemView::SelectRows);

    verticalLayout_13->addWidget(documentTable);

    horizontalLayout_11->addWidget(stackedWidget);

    verticalLayout_2->addWidget(scrollArea);

    QWidget::setTabOrder(saArtikli, scrollArea);
    QWidget::setTabOrder(scrollArea, noteText);
    // Each call puts its second widget right behind its first, and together they build one run:
    // note, inner delivery tabs, delivery items, receipts, open documents, contact area. The order
    // of the calls matters, as each starts from the widget that the one before has just placed.
    QWidget::setTabOrder(noteText, tabWidget);
    QWidget::setTabOrder(tabWidget, deliveryItems);
    QWidget::setTabOrder(deliveryItems, receiptTable);
    QWidget::setTabOrder(receiptTable, documentTable);
    QWidget::setTabOrder(documentTable, scrollArea_3);
    // The tab scroll areas come last in the chain, after every field they hold.
    QWidget *last = Retail->previousInFocusChain();
    // The walk goes backwards from the screen, whose predecessor in the ring is the last widget.
    // It passes over widgets without a focus policy, which setTabOrder would ignore, and the test
    // for the screen itself ends it after one round when nothing takes focus.
    while (last != Retail && last->focusPolicy() == Qt::NoFocus)
        last = last->previousInFocusChain();
    QWidget::setTabOrder(last, tabWidgetScroll);
    // tabWidgetScroll stands in front of installmentsFormScroll, and setUpTabForms relies on that:
    // placing a late form before the first puts it in front of both.
    QWidget::setTabOrder(tabWidgetScroll, installmentsFormScroll);

    retranslateUi(Retail);

    stackedWidget->setCurrentIndex(0);
    documentTab->setCurrentIndex(0);
    tabWidget->setCurrentIndex(0);

    // Binds the Retail slots named after an object and its signal, such as on_setCash_clicked to
    // the clicked signal of setCash. It comes last so that the texts and indexes set above run
    // none of them. It finds only children that exist now: the forms made later by setUpTabForms
    // need explicit connections.
    QMetaObject::connectSlotsByName(Retail);
}

void Ui_Retail::setUpTabForms()
{
    // A repeated call ends here. setupUi must have run before the first, since the forms go into
    // its layouts and its focus chain. Below, delivery is the new form and hides the member of
    // that name, which is the tab page.
    if (tabFormsMade())
        return;
    // Each form is made on its own and then laid into its page: a form that puts the focus on one of its fields as
    // it is made does so in its own window, not in the screen the cashier types into. In the chain the delivery
    // address goes before the delivery's item list, the instalments and the contact before the tab scroll areas.
    // The three count as made once all of them are.
    auto *delivery = new DeliveryAddressForm();
    delivery->setObjectName(QString::fromUtf8("deliveryForm"));
    // The form is laid into the page before its fields are moved: addWidget brings it into the
    // screen's window, and setTabOrder works only between widgets of one window.
    horizontalLayout_10->addWidget(delivery);
    moveFocusBefore(delivery, deliveryItems);

    auto *plan = new InstallmentGeneratorForm();
    plan->setObjectName(QString::fromUtf8("installmentsForm"));
    installmentsLayout->addWidget(plan);
    moveFocusBefore(plan, tabWidgetScroll);

    auto *buyer = new DocumentContactForm();
    buyer->setObjectName(QString::fromUtf8("contactForm"));
    verticalLayout_12->addWidget(buyer);
    // Placed directly before the same area as the instalments, the contact fields come behind
    // them: the chain runs instalments, contact, scroll areas. Swapping the two blocks would swap
    // that order.
    moveFocusBefore(buyer, tabWidgetScroll);

    // Set here and not in setupUi: code that uses one of the three has to make sure that
    // setUpTabForms has run.
    installmentsForm = plan;
    contactForm = buyer;
    deliveryForm = delivery;
}

// setupUi does not call this, so the screen has to, once the widgets exist. The sheets pass
// through translate like the visible texts: with no entry in the Retail context the source text
// comes back and is used.
void Ui_Retail::setUpStyleSheets()
{
    searchStringMessage->setStyleSheet(QCoreApplication::translate("Retail", "color: rgb(239, 41, 41);", nullptr));
    // The selection colour has an alpha of 100 out of 255, about 39 percent, so the cell's own
    // background shows through, and the text on it is black.
    itemsTable->setStyleSheet(QCoreApplication::translate("Retail",
                                                          "selection-background-color: rgba(135,206,235,100);\n"
                                                          "selection-color: black;",
                                                          nullptr));
    printDocument->setStyleSheet(
        QCoreApplication::translate("Retail", "background-color: rgb(228, 255, 183);", nullptr));
}

// Can run again for another language, but with side effects: it drops the screen's own style
// sheet, empties the store and customer labels and the message line, and renames the first three
// rows of the type box. After a second run the screen has to fill these again.
void Ui_Retail::retranslateUi(QWidget *Retail)
{
    Retail->setWindowTitle(QCoreApplication::translate("Retail", "kasa", nullptr));
    Retail->setStyleSheet(QString());
    actionNewReceipt->setText(QCoreApplication::translate("Retail", "Novi račun", nullptr));
#if QT_CONFIG(tooltip)
    // A Qt built without tool tips lacks this call, hence the guard here and at the tabs; the
    // shortcuts are guarded in the same way.
    actionNewReceipt->setToolTip(QCoreApplication::translate("Retail", "Novi račun", nullptr));
#endif // QT_CONFIG(tooltip)
    type->setItemText(0, QCoreApplication::translate("Retail", "Fiskalni račun", nullptr));
    type->setItemText(1, QCoreApplication::translate("Retail", "Otpremnica", nullptr));
    type->setItemText(2, QCoreApplication::translate("Retail", "Otpis robe", nullptr));

    clear->setText(QCoreApplication::translate("Retail",
                                               "[Ctrl+R]\n"
                                               "Poništi\n"
                                               "dokument",
                                               nullptr));
#if QT_CONFIG(shortcut)
    // Has to follow setText: setting a button's text replaces its shortcut with the one marked by
    // an ampersand in the text, or with none. Code that changes the label of such a button later
    // has to set the shortcut again.
    clear->setShortcut(QCoreApplication::translate("Retail", "Ctrl+R", nullptr));
#endif // QT_CONFIG(shortcut)
    insert->setText(QCoreApplication::translate("Retail",
                                                "[Ctrl+N]\n"
                                                "Novi\n"
                                                "dokument",
                                                nullptr));
#if QT_CONFIG(shortcut)
    insert->setShortcut(QCoreApplication::translate("Retail", "Ctrl+N", nullptr));
#endif // QT_CONFIG(shortcut)
    save->setText(QCoreApplication::translate("Retail",
                                              "[Ctrl+S]\n"
                                              "Sačuvaj\n"
                                              "dokument",
                                              nullptr));
    tab0to1->setText(QCoreApplication::translate("Retail",
                                                 "[Ctrl+O]\n"
                                                 "Otvoreni\n"
                                                 "dokumenti",
                                                 nullptr));
#if QT_CONFIG(shortcut)
    // The label and the shortcut are separate strings for the translator. A language that moves
    // the key must change both, or the button names a key that does something else.
    tab0to1->setShortcut(QCoreApplication::translate("Retail", "Ctrl+O", nullptr));
#endif // QT_CONFIG(shortcut)
    storeSearch->setText(QString());
    store->setText(QString());
    customerSearch->setText(QCoreApplication::translate("Retail",
                                                        "[Ctrl+F]\n"
                                                        "Klijent\n"
                                                        "",
                                                        nullptr));
#if QT_CONFIG(shortcut)
    // RetailClosing::notReadyText tells the cashier to press Ctrl+F for a missing customer, and F6
    // or F7 among the keys for a missing payment. Those texts are written out there and have to
    // follow a change of the keys here.
    customerSearch->setShortcut(QCoreApplication::translate("Retail", "Ctrl+F", nullptr));
#endif // QT_CONFIG(shortcut)
    customer->setText(QString());
    searchAll->setText(QCoreApplication::translate("Retail", "Sve", nullptr));
    searchBarcode->setText(QCoreApplication::translate("Retail", "BarKod", nullptr));
    searchCode->setText(QCoreApplication::translate("Retail", "Šifra", nullptr));
    // The braces mark an optional part: a quantity and an asterisk may stand before the barcode or
    // code. The hint describes the input that Retail::searchItem takes, so the two have to change
    // together.
    searchString->setPlaceholderText(QCoreApplication::translate("Retail", "{količina *} barkod/šifra", nullptr));
    searchStringMessage->setText(QString());
    // The tabs show their icon alone; for the basket, the payments, the note and the instalments a
    // tool tip says what the icon stands for.
    documentTab->setTabText(documentTab->indexOf(basket), QString());
#if QT_CONFIG(tooltip)
    documentTab->setTabToolTip(documentTab->indexOf(basket), QCoreApplication::translate("Retail", "Korpa", nullptr));
#endif // QT_CONFIG(tooltip)
    documentTab->setTabText(documentTab->indexOf(payment), QString());
#if QT_CONFIG(tooltip)
    documentTab->setTabToolTip(documentTab->indexOf(payment),
                               QCoreApplication::translate("Retail", "Plaćanja", nullptr));
#endif // QT_CONFIG(tooltip)
    // The two texts keep the fields apart for the cashier: the description is for internal use,
    // while the note is announced as printed at the bottom of the receipt.
    description->setPlaceholderText(
        QCoreApplication::translate("Retail", "Opis dokumenta (interna upotreba)", nullptr));
    label_3->setText(QCoreApplication::translate("Retail", "Napomena (štampa se na dnu računa)", nullptr));
    noteText->setPlaceholderText(QString());
    documentTab->setTabText(documentTab->indexOf(note), QString());
#if QT_CONFIG(tooltip)
    documentTab->setTabToolTip(documentTab->indexOf(note), QCoreApplication::translate("Retail", "Napomena", nullptr));
#endif // QT_CONFIG(tooltip)
    documentTab->setTabText(documentTab->indexOf(installment), QString());
#if QT_CONFIG(tooltip)
    documentTab->setTabToolTip(documentTab->indexOf(installment),
                               QCoreApplication::translate("Retail", "Plan otplate", nullptr));
#endif // QT_CONFIG(tooltip)
    documentTab->setTabText(documentTab->indexOf(contact), QString());
    // Unlike the outer tabs, the inner ones carry words beside their icons.
    tabWidget->setTabText(tabWidget->indexOf(items),
                          QCoreApplication::translate("Retail", "Artikli za isporuku", nullptr));
    tabWidget->setTabText(tabWidget->indexOf(address), QCoreApplication::translate("Retail", "Adresa", nullptr));
    documentTab->setTabText(documentTab->indexOf(delivery), QString());
    documentTab->setTabText(documentTab->indexOf(loyalty), QString());
    setDebit->setText(QCoreApplication::translate("Retail",
                                                  "[F6]\n"
                                                  "Kartica",
                                                  nullptr));
#if QT_CONFIG(shortcut)
    setDebit->setShortcut(QCoreApplication::translate("Retail", "F6", nullptr));
#endif // QT_CONFIG(shortcut)
    setVirman->setText(QCoreApplication::translate("Retail",
                                                   "[F7]\n"
                                                   "Virman",
                                                   nullptr));
#if QT_CONFIG(shortcut)
    setVirman->setShortcut(QCoreApplication::translate("Retail", "F7", nullptr));
#endif // QT_CONFIG(shortcut)
    setCash->setText(QCoreApplication::translate("Retail",
                                                 "[F8]/[F9]\n"
                                                 "Gotovina",
                                                 nullptr));
#if QT_CONFIG(shortcut)
    // A button holds one shortcut, and this one gets F8. The F9 that the label also names, and
    // that the message in RetailClosing mentions, does not come from this button.
    setCash->setShortcut(QCoreApplication::translate("Retail", "F8", nullptr));
#endif // QT_CONFIG(shortcut)
    printDocument->setText(QCoreApplication::translate("Retail",
                                                       "[F10] Zaključi\n"
                                                       "i odštampaj",
                                                       nullptr));
#if QT_CONFIG(shortcut)
    // Fires only while the button is enabled; for the rest Retail keeps an action on the same key,
    // m_printKey. The two must not be enabled together, because Qt treats a key with two active
    // owners as ambiguous and triggers neither.
    printDocument->setShortcut(QCoreApplication::translate("Retail", "F10", nullptr));
#endif // QT_CONFIG(shortcut)
    tab1to0->setText(QCoreApplication::translate("Retail",
                                                 "[Esc]\n"
                                                 "Nazad",
                                                 nullptr));
#if QT_CONFIG(shortcut)
    // Esc, and Return below, belong to buttons of the nonFiscalDocuments page, and the shortcut of
    // a hidden widget does not fire. On the document page these buttons therefore do not take
    // Return away from the search field.
    tab1to0->setShortcut(QCoreApplication::translate("Retail", "Esc", nullptr));
#endif // QT_CONFIG(shortcut)
    sumOpenDocuments->setText(QCoreApplication::translate("Retail",
                                                          "Sumiraj\n"
                                                          "otvorene fakture",
                                                          nullptr));
    selectReceipt->setText(QCoreApplication::translate("Retail",
                                                       "[Enter]\n"
                                                       "Odaberi",
                                                       nullptr));
#if QT_CONFIG(shortcut)
    // Return is the main Enter key; the Enter of the numeric keypad is a different key for Qt and
    // is not bound by this line.
    selectReceipt->setShortcut(QCoreApplication::translate("Retail", "Return", nullptr));
#endif // QT_CONFIG(shortcut)
    // The buttons of the open documents page get words without a key name and no shortcut in this
    // function.
    tab2to0->setText(QCoreApplication::translate("Retail", "Nazad", nullptr));
    printOpenDocument->setText(QCoreApplication::translate("Retail", "Štampaj", nullptr));
    selectDocument->setText(QCoreApplication::translate("Retail", "Odaberi", nullptr));
}
