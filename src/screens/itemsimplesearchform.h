#pragma once

#include <QString>
#include <QWidget>

class Item;
class LineEdit;
class NumpadLineEdit;
class QFormLayout;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSignalMapper;
class ReceiptItem;

// The cashier's item entry panel: finds one item by barcode, code, a configured column or a time ticket,
// prepares its sale line and hands the line over by itemSelected.
class ItemSimpleSearchForm : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString searchFields READ searchFields WRITE setSearchFields NOTIFY searchFieldsChanged)
    Q_PROPERTY(bool priceEditable READ priceEditable WRITE setPriceEditable NOTIFY priceEditableChanged)

public:
    Q_INVOKABLE explicit ItemSimpleSearchForm(QWidget *parent = nullptr);
    ~ItemSimpleSearchForm() override;

    QString searchFields() const { return m_searchFields; }
    bool priceEditable() const { return m_priceEditable; }
    // The line being prepared; replaced after each hand-over.
    ReceiptItem *item() const { return m_item; }

    bool eventFilter(QObject *watched, QEvent *event) override;

    // The check character of a time ticket over the characters between "T" and the check character.
    static QChar ticketCheck(const QString &text);

signals:
    // The receiver owns the line from here on.
    void itemSelected(ReceiptItem *item);
    // The same hand-over for receivers that take a catalogue item (quantity and price are theirs).
    void itemSelected(Item *item);
    void searchFieldsChanged(QString searchFields);
    void reset();
    void priceEditableChanged(bool priceEditable);

public slots:
    void setSearchFields(QString searchFields);
    void searchField(QString name);
    void searchByField(QString field, QString value, bool lastCall);
    void searchByField(QString field, QString value);
    void barcodeInput(QString barcode);
    void itemChanged();
    void selectDiscount();
    void setPriceEditable(bool priceEditable);
    void resetFocus();

private slots:
    void on_barcode_returnPressed();
    void on_code_returnPressed();
    void on_kolicinaLineEdit_textChanged(const QString &text);
    void on_cijenaLineEdit_textChanged(const QString &text);
    void on_popustLineEdit_textChanged(const QString &text);
    void on_itemAdd_clicked();

private:
    void buildForm();
    // Clears the line and loads the item whose column field equals value; false when the statement failed.
    bool lookup(const QString &field, const QString &value);
    // Loads a time ticket's item with its tariff; false when the check character is wrong.
    bool readTicket(const QString &value);
    QStringList tariff(const QString &name, const QString &itemId, const QString &fallback);

    ReceiptItem *m_item = nullptr;
    QString m_searchFields;
    QSignalMapper *m_mapper = nullptr;
    bool m_priceEditable = false;

    QFormLayout *m_formLayout = nullptr;
    LineEdit *m_barcode = nullptr;
    LineEdit *m_code = nullptr;
    QLineEdit *m_name = nullptr;
    QLineEdit *m_measure = nullptr;
    QLineEdit *m_stock = nullptr;
    NumpadLineEdit *m_quantity = nullptr;
    NumpadLineEdit *m_price = nullptr;
    QLineEdit *m_discount = nullptr;
    QLineEdit *m_taxBase = nullptr;
    QLineEdit *m_tax = nullptr;
    QLineEdit *m_total = nullptr;
    QRadioButton *m_keep = nullptr;
    QRadioButton *m_addDefault = nullptr;
    QPushButton *m_discountButton = nullptr;
    QPushButton *m_add = nullptr;
};
