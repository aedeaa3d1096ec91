#pragma once

#include "documents/deliveryaddressform.h"
#include "documents/documentcontactform.h"
#include "documents/installmentgeneratorform.h"
#include "gui/actionlineedit.h"
#include "screens/paymentsform.h"

#include <QAction>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScrollArea>
#include <QSpacerItem>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>

// The sales screen's form, built in code. Every page goes into its stack or tab, and every scroll area takes its
// contents, before these are made: under the application's style sheet a widget moved to a new parent is polished
// again with all it holds, and a scroll area given a built widget sizes it, which polishes all of it. Nothing is
// polished while the form is built, so that docking the screen in the main window polishes nothing either: the
// whole tree is polished once, when it is first shown.
class Ui_Retail
{
public:
    QAction *actionNewReceipt;
    QVBoxLayout *verticalLayout_2;
    QScrollArea *scrollArea;
    QWidget *scrollAreaWidgetContents;
    QHBoxLayout *horizontalLayout_11;
    QStackedWidget *stackedWidget;
    QWidget *document;
    QVBoxLayout *verticalLayout_6;
    QHBoxLayout *hlDokument;
    QComboBox *type;
    QToolButton *clear;
    QToolButton *insert;
    QToolButton *save;
    QToolButton *tab0to1;
    QHBoxLayout *hlSubjekti;
    QHBoxLayout *horizontalLayout_6;
    QToolButton *storeSearch;
    QLabel *store;
    QHBoxLayout *horizontalLayout_7;
    QToolButton *customerSearch;
    QLabel *customer;
    QTabWidget *documentTab;
    QWidget *basket;
    QHBoxLayout *basketlayout;
    QVBoxLayout *basketLayout;
    QWidget *barcodeSelect;
    QHBoxLayout *horizontalLayout_8;
    QRadioButton *searchAll;
    QRadioButton *searchBarcode;
    QRadioButton *searchCode;
    QSpacerItem *horizontalSpacer_2;
    ActionLineEdit *searchString;
    QLabel *searchStringMessage;
    QScrollArea *saArtikli;
    QWidget *scrollAreaWidgetContents_2;
    QVBoxLayout *verticalLayout_3;
    QHBoxLayout *horizontalLayout_5;
    QTableView *itemsTable;
    QWidget *payment;
    QVBoxLayout *verticalLayout_11;
    PaymentsForm *paymentsForm;
    QWidget *note;
    QHBoxLayout *horizontalLayout_4;
    QVBoxLayout *verticalLayout_10;
    QGridLayout *gridLayout;
    ActionLineEdit *description;
    QLabel *label_3;
    QPlainTextEdit *noteText;
    QWidget *installment;
    QVBoxLayout *verticalLayout_9;
    QScrollArea *installmentsFormScroll;
    QWidget *installmentsHolder;
    QVBoxLayout *installmentsLayout;
    InstallmentGeneratorForm *installmentsForm = nullptr;
    QWidget *contact;
    QVBoxLayout *verticalLayout_7;
    QScrollArea *scrollArea_3;
    QWidget *scrollAreaWidgetContents_3;
    QVBoxLayout *verticalLayout_12;
    DocumentContactForm *contactForm = nullptr;
    QWidget *delivery;
    QVBoxLayout *verticalLayout_16;
    QScrollArea *tabWidgetScroll;
    QTabWidget *tabWidget;
    QWidget *items;
    QVBoxLayout *verticalLayout;
    QTableView *deliveryItems;
    QWidget *address;
    QHBoxLayout *horizontalLayout_10;
    DeliveryAddressForm *deliveryForm = nullptr;
    QWidget *loyalty;
    QVBoxLayout *verticalLayout_8;
    QVBoxLayout *hlZakljuci;
    QGridLayout *summary;
    ActionLineEdit *change;
    ActionLineEdit *payed;
    ActionLineEdit *ukupno;
    QHBoxLayout *bottomButtons;
    QToolButton *setDebit;
    QToolButton *setVirman;
    QToolButton *setCash;
    QToolButton *printDocument;
    QWidget *nonFiscalDocuments;
    QVBoxLayout *verticalLayout_5;
    QHBoxLayout *horizontalLayout_3;
    QToolButton *tab1to0;
    QToolButton *sumOpenDocuments;
    QSpacerItem *horizontalSpacer;
    QToolButton *selectReceipt;
    QTableView *receiptTable;
    QWidget *openDocuments;
    QVBoxLayout *verticalLayout_13;
    QHBoxLayout *horizontalLayout_9;
    QToolButton *tab2to0;
    QSpacerItem *horizontalSpacer_3;
    QToolButton *printOpenDocument;
    QToolButton *selectDocument;
    QTableView *documentTable;

    void setupUi(QWidget *Retail);
    // The forms of the instalment, contact and delivery tabs, which no first view of the screen shows: made into
    // their pages once, after the screen is first painted or when something needs them first, each taking in the
    // tab order the place it has in the form.
    void setUpTabForms();
    bool tabFormsMade() const { return deliveryForm != nullptr; }
    // The fields with a style sheet of their own. Every move of such a field or of a widget above it works out
    // its sheet anew for all it holds, so the screen sets them when it is first polished, where it is shown.
    void setUpStyleSheets();
    void retranslateUi(QWidget *Retail);
};

namespace Ui {
class Retail : public Ui_Retail
{
};
} // namespace Ui
