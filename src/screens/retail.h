#pragma once

#include "gui/responsivewidget.h"
#include "gui/widgetinterface.h"

#include <QList>
#include <QModelIndex>
#include <QPointer>
#include <QString>
#include <QWidget>

class ActiveIcon;
class Document;
class DocumentItem;
class Item;
class PosCore;
class QAction;
class QMenu;
class ReceiptItem;
class RetailClosing;
class RetailDocumentCommands;
class RetailItemEntry;
class RetailLayout;
class RetailLimits;
class RetailLineEditing;
class RetailMessages;
class RetailStateIcons;
class RetailSubForms;

namespace Ui {
class Retail;
}

// The cashier's sales screen: shows and edits the point-of-sale engine's current document, saves it on every
// change and takes payments; driven from the keyboard. The screen shell keeps the configured interface and the
// display; item entry, line editing, the document commands, the closing and the message line are classes of
// their own behind its slots.
class Retail : public QWidget, public WidgetInterface, public ResponsiveWidget
{
    Q_OBJECT
    Q_INTERFACES(WidgetInterface)
    Q_PROPERTY(QString fiscalPrinterId READ getFiscalPrinterId WRITE setFiscalPrinterId NOTIFY fiscalPrinterIdChanged)
    Q_PROPERTY(bool itemLowWarning READ getItemLowWarning WRITE setItemLowWarning NOTIFY itemLowWarningChanged)
    Q_PROPERTY(QString companyId READ companyId WRITE setCompanyId NOTIFY companyIdChanged)
    Q_PROPERTY(bool printEmpty READ printEmpty WRITE setPrintEmpty NOTIFY printEmptyChanged)
    Q_PROPERTY(bool totalEditable READ totalEditable WRITE setTotalEditable NOTIFY totalEditableChanged)
    Q_PROPERTY(bool priceEditable READ priceEditable WRITE setPriceEditable NOTIFY priceEditableChanged)
    Q_PROPERTY(bool printFreeItem READ printFreeItem WRITE setPrintFreeItem NOTIFY printFreeItemChanged)
    Q_PROPERTY(QString searchType READ searchType WRITE setSearchType NOTIFY searchTypeChanged)
    Q_PROPERTY(bool readOnly READ readOnly WRITE setReadOnly NOTIFY readOnlyChanged)
    Q_PROPERTY(bool userConfirm READ userConfirm WRITE setUserConfirm NOTIFY userConfirmChanged)

public:
    Q_INVOKABLE explicit Retail(QWidget *parent = nullptr);
    ~Retail() override;

    // Back-office shortcuts (retailbackoffice.cpp): a new menu of the windows below, titled with the object name.
    QMenu *newMenu();

public slots:
    // Separate windows without parent, one more on every call; the sales view serves the engine's store.
    void showSalesView();
    void showItemHistory();
    void showItemsStock();
    void showDocumentSearch();
    void showSalesDocument();

public:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void responsive() override;

    QString getFiscalPrinterId() const;
    bool getItemLowWarning() const { return m_itemLowWarning; }
    QString companyId() const { return m_companyId; }
    bool printEmpty() const { return m_printEmpty; }
    bool totalEditable() const { return m_totalEditable; }
    bool priceEditable() const { return m_priceEditable; }
    bool printFreeItem() const { return m_printFreeItem; }
    QString searchType() const { return m_searchType; }
    bool readOnly() const { return m_readOnly; }
    bool userConfirm() const { return m_userConfirm; }

    // The engine, taken from PosCore::instance() on first use; null while there is none.
    PosCore *pos();
    Document *document() const;

    // The state icons: items, payments, note, instalments, customer, contact, delivery, subject.
    ActiveIcon *itemsIcon = nullptr;
    ActiveIcon *paymentsIcon = nullptr;
    ActiveIcon *noteIcon = nullptr;
    ActiveIcon *installmentIcon = nullptr;
    ActiveIcon *customerIcon = nullptr;
    ActiveIcon *contactIcon = nullptr;
    ActiveIcon *deliveryIcon = nullptr;
    ActiveIcon *subjectIcon = nullptr;
    // The item list's actions, in menu order.
    QList<QAction *> itemActions;

signals:
    void fiscalPrinterIdChanged(QString fiscalPrinterId);
    void itemLowWarningChanged(bool itemLowWarning);
    void companyIdChanged(QString companyId);
    void printEmptyChanged(bool printEmpty);
    void totalEditableChanged(bool totalEditable);
    void priceEditableChanged(bool priceEditable);
    void printFreeItemChanged(bool printFreeItem);
    void searchTypeChanged(QString searchType);
    void readOnlyChanged(bool readOnly);
    void userConfirmChanged(bool userConfirm);
    void tapAndHoldItemEvent(QPoint position);
    void itemAdded(const ReceiptItem &item);
    void newReceipt();

public slots:
    void setFiscalPrinterId(QString fiscalPrinterId);
    void setItemLowWarning(bool itemLowWarning);
    void setCompanyId(QString companyId);
    void setPrintEmpty(bool printEmpty);
    void setTotalEditable(bool totalEditable);
    void setPriceEditable(bool priceEditable);
    void setPrintFreeItem(bool printFreeItem);
    void setSearchType(QString searchType);
    void setReadOnly(bool readOnly);
    void setUserConfirm(bool userConfirm);

    void setDocument(Document *document);
    void repaintDocument();
    void repaintCustomer();
    void repaintPayment();
    void repaintDelivery();
    void repaintNote();
    void repaintLocation();
    void repaintContact();
    void formAdjust();
    void setNoteAndDescription();
    void descriptionOrNoteChanged();
    void ensureDocumentType();
    void defaultFocus();
    void setBusy(bool busy);
    void nextTab();
    void previousTab();
    void errorSound();
    void createItemActions();
    void itemsTableMenu(QPoint position);
    bool saveDocument();
    void payCash();
    void selectLastItem();

    // Item entry (RetailItemEntry): the search field's grammar, lines from the catalogue, the stock variant,
    // unknown barcodes.
    void searchItem(QString text);
    void addItem(Item *item, double quantity);
    void addItem(Item *item);
    void addDocumentItem(DocumentItem *line);
    void selectSizeColor(DocumentItem *line);
    void addItemBarcode(QString barcode, int itemId);
    void addItemBarcode(QString barcode);
    void searchItemForm();
    // The end of a quick sale ("+"): the rest in cash, then the closing command.
    void completeQuickSale();

    // The item entry panel's hand-over: takes the line (deleted here), refused as addItem refuses, and adds its
    // item, quantity and price to the document.
    void addReceiptItem(ReceiptItem *line);

    // Commands of the line list's actions (RetailLineEditing).
    void showRemoteStock();
    void selectSizeColorStock();
    void selectDiscount();
    void editQuantity();
    void deleteItem();
    void selectAllItems();
    void editBarcode();

    void on_searchString_returnPressed();
    void on_searchString_textChanged(const QString &text);
    void on_searchAll_clicked();
    void on_searchBarcode_clicked();
    void on_searchCode_clicked();
    // Closing and printing the sale (RetailClosing).
    void on_printDocument_clicked();
    void on_documentTab_currentChanged(int index);
    void on_tab0to1_clicked();
    void on_tab1to0_clicked();
    void on_tab2to0_clicked();
    void on_sumOpenDocuments_clicked();
    void on_selectReceipt_clicked();

    // The payment keys; type, customer, note and the document commands (RetailDocumentCommands).
    void on_setCash_clicked();
    void on_setDebit_clicked();
    void on_setVirman_clicked();
    void on_type_currentIndexChanged(int index);
    void on_customerSearch_clicked();
    void on_description_textChanged(const QString &text);
    void on_noteText_textChanged();
    void saveNote();
    void on_save_clicked();
    void on_insert_clicked();
    void on_clear_clicked();
    void on_selectDocument_clicked();
    void on_printOpenDocument_clicked();
    // Makes sure a shift is open; asks for a login when none is, and ends the program when it is refused
    // (RetailShiftCheck).
    void changeUser();

    // Line editing from the cells of the item list (RetailLineEditing).
    void on_itemsTable_clicked(const QModelIndex &index);
    void editItemQuantity(int row);
    void editItemPrice(int row);
    void editItemTotal(int row);
    void editItemDiscountPercent(int row);

    // Makes the forms of the delivery, contact and instalment tabs, which follow the screen's first paint, now.
    void makeTabForms();

protected:
    QWidget *newWidget() override;
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    Ui::Retail *ui = nullptr;
    PosCore *m_pos = nullptr;
    QPointer<Document> m_document;
    // F10 while the close button is disabled.
    QAction *m_printKey = nullptr;
    // The jobs behind the slots, children of the screen; made before the form, whose building may run slots.
    RetailMessages *m_messages = nullptr;
    RetailLimits *m_limits = nullptr;
    RetailItemEntry *m_entry = nullptr;
    RetailLineEditing *m_lines = nullptr;
    RetailDocumentCommands *m_commands = nullptr;
    RetailLayout *m_layout = nullptr;
    RetailStateIcons *m_icons = nullptr;
    RetailSubForms *m_forms = nullptr;
    RetailClosing *m_closing = nullptr;

    QString m_companyId;
    QString m_searchType = QStringLiteral("110");
    bool m_itemLowWarning = false;
    bool m_printEmpty = true;
    bool m_totalEditable = true;
    bool m_priceEditable = false;
    bool m_printFreeItem = false;
    bool m_readOnly = false;
    bool m_userConfirm = false;

    bool m_shownOnce = false;
    bool m_tabFormsAsked = false;
    bool m_styled = false;
};
