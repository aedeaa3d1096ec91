/*
 * Declares a widget that joins a form built in Qt Designer, a sales engine and the document being
 * edited. Settings come in as Qt properties, each with a getter, a setter slot and a change
 * signal. A document enters through setDocument, and separate repaint slots cover its parts, so
 * one part can be refreshed without the others. QWidget has to stay the first base class, because
 * moc requires the QObject base to come first.
 */
#pragma once

#include "gui/responsivewidget.h"
#include "gui/widgetinterface.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

class ActiveIcon;
class Document;
class PosCore;
class QAction;
class ReceiptItem;

namespace Ui {
class Retail;
}

// The cashier's sales screen: shows and edits the point-of-sale engine's current document, saves it on every
// change and takes payments; driven from the keyboard.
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
    // Being invokable, the constructor can be called through QMetaObject::newInstance, so a screen
    // can be created without naming its class at compile time.
    Q_INVOKABLE explicit Retail(QWidget *parent = nullptr);
    ~Retail() override;

    // Sees only the events of objects on which this widget was installed as filter; returning true
    // stops the event from reaching its target.
    bool eventFilter(QObject *watched, QEvent *event) override;
    void responsive() override;

    // Unlike the other getters this one is not inline, and the class has no field for the id.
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
    // Const, so it cannot call the non-const pos() to fetch the engine.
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
    // A QPoint does not say which widget it is relative to, so sender and receiver must agree on
    // the coordinate system.
    void tapAndHoldItemEvent(QPoint position);
    // The reference is good only during a direct call; a queued connection copies the item and
    // needs its type registered with Qt.
    void itemAdded(const ReceiptItem &item);
    void newReceipt();

public slots:
    // The property system calls these setters too: setProperty("readOnly", true) ends in
    // setReadOnly(true).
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
    // The result is lost when this runs through a signal; a caller that depends on the outcome
    // must call it directly.
    bool saveDocument();
    void payCash();
    void selectLastItem();

    // Item commands of the list's actions and the search field's F3; filled by the item entry and line editing.
    void searchItemForm();
    void showRemoteStock();
    void selectSizeColorStock();
    void selectDiscount();
    void editQuantity();
    void deleteItem();
    void selectAllItems();
    void editBarcode();

    // Slots named on_object_signal are connected by name at run time, so renaming documentTab in
    // the form breaks the link without a compile error.
    void on_documentTab_currentChanged(int index);
    void on_tab0to1_clicked();
    void on_tab1to0_clicked();
    void on_tab2to0_clicked();
    void on_sumOpenDocuments_clicked();
    void on_selectReceipt_clicked();

protected:
    QWidget *newWidget() override;

private:
    Ui::Retail *ui = nullptr;
    // Read it through pos(): the field stays null until the first call there.
    PosCore *m_pos = nullptr;
    // Does not own the document; it turns null when the document is destroyed, so test it before
    // use.
    QPointer<Document> m_document;

    QString m_companyId;
    // Kept as text, so "011" and "11" would be different types.
    QString m_searchType = QStringLiteral("110");
    // These starting values are set without the setters, so no change signal announces them; a
    // listener must read the property once itself.
    bool m_itemLowWarning = false;
    bool m_printEmpty = true;
    bool m_totalEditable = true;
    bool m_priceEditable = false;
    bool m_printFreeItem = false;
    bool m_readOnly = false;
    bool m_userConfirm = false;
};
