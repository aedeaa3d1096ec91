#pragma once

#include "gui/layout.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QVector>
#include <QWidget>

class Document;
class QDateTime;
class DocumentPayment;
class FiscalPrinter;
class ParkingAccessControl;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;
class SelectPaymentTypeForm;
class Subject;
class Tariff;

// The cashier's screen at the exit pay point: a ticket loaded by number and charged by the chosen tariff, paid
// on one key as an invoice with a fiscal receipt, and let out through the exit's access control; a lost ticket
// is paid by a penalty tariff; a card owner can be linked to the ticket.
class ParkingPaymentForm : public QWidget, public Layout
{
    Q_OBJECT
    Q_PROPERTY(QString fiscalPrinterId READ getFiscalPrinterId WRITE setFiscalPrinterId NOTIFY fiscalPrinterIdChanged)
    Q_PROPERTY(QString tariffId READ getTariffId WRITE setTariffId NOTIFY tariffIdChanged)
    Q_PROPERTY(int homeId READ getHomeId WRITE setHomeId NOTIFY homeIdChanged)
    Q_PROPERTY(QString parkingAccessControlId READ parkingAccessControlId WRITE setParkingAccessControlId NOTIFY
                   parkingAccessControlIdChanged)
    Q_PROPERTY(QString cardReaderId READ cardReaderId WRITE setCardReaderId NOTIFY cardReaderIdChanged)
    Q_PROPERTY(bool printEmpty READ printEmpty WRITE setPrintEmpty NOTIFY printEmptyChanged)
    Q_PROPERTY(int exitTime READ exitTime WRITE setExitTime NOTIFY exitTimeChanged)
    Q_PROPERTY(int documentTypeId READ documentTypeId WRITE setDocumentTypeId NOTIFY documentTypeIdChanged)

public:
    Q_INVOKABLE explicit ParkingPaymentForm(QWidget *parent = nullptr);
    ~ParkingPaymentForm() override;

    QString getFiscalPrinterId() const { return m_fiscalPrinterId; }
    // The ids of the tariffs listed, joined by ';'.
    QString getTariffId() const;
    int getHomeId() const { return m_homeId; }
    QString parkingAccessControlId() const { return m_parkingAccessControlId; }
    QString cardReaderId() const { return m_cardReaderId; }
    bool printEmpty() const { return m_printEmpty; }
    int exitTime() const { return m_exitTime; }
    int documentTypeId() const { return m_documentTypeId; }

    // The ticket on screen; an empty document when none is loaded.
    Document *document() const { return m_document; }
    // The tariff selected in the list; null without tariffs.
    Tariff *currentTariff() const;
    QList<Tariff *> tariffs() const;

signals:
    void fiscalPrinterIdChanged(QString fiscalPrinterId);
    void tariffIdChanged(QString arg);
    void homeIdChanged(int arg);
    void parkingAccessControlIdChanged(QString arg);
    void cardReaderIdChanged(QString cardReaderId);
    void printEmptyChanged(bool printEmpty);
    void exitTimeChanged(int exitTime);
    void documentTypeIdChanged(int documentTypeId);

public slots:
    void displayRecord();
    void timerEvent(QTimerEvent *event) override;
    void onReceiptCompleted();
    void printReceipt();
    void setFiscalPrinterId(QString fiscalPrinterId);
    void setTariffId(QString arg);
    void setHomeId(int arg);
    void setParkingAccessControlId(QString arg);
    void setCardReaderId(QString cardReaderId);
    void setPrintEmpty(bool printEmpty);
    void setExitTime(int exitTime);
    void setDocumentTypeId(int documentTypeId);
    void loadRecord(QString id);
    void nextTariff();
    void nextPayment();
    void linkCustomer(int id);
    void linkCustomer(Subject *s);
    void linkCard(QString code);
    void add(QString object, int location) override;
    void add(QString object) { add(object, 0); }

private slots:
    void on_id_returnPressed();
    void on_newTicket_clicked();
    void on_tariff_currentIndexChanged(int index);
    void on_pass_clicked();
    void on_printReceipt_clicked();

private:
    struct PaymentUndo
    {
        int rows = 0;
        QVector<QPair<DocumentPayment *, double>> received;
    };

    void buildForm();
    // Lets the current document go (deleted when no one else observes it) and makes a new empty one current.
    void replaceDocument();
    bool documentEmpty() const;
    void showMessage(const QString &text);
    // Takes the payment the last attempt merged back out of the document.
    void undoPayment(const PaymentUndo &undo);
    // A paid ticket that overstayed: the lines added since its payment are paid on an invoice of their own, and
    // the ticket's time runs from now.
    void payOverstay(Tariff *tariff);
    // The overstay's invoice and the ticket's new payment and due time, all stored or none.
    bool saveOverstay(Document *charge, int ticketId, const QDateTime &now, const QDateTime &due);
    // Hands a stored document to the fiscal printer: a receipt for an amount, a ticket for none when so set.
    void printFiscal(Document *document, double total);

    QVector<QPointer<Tariff>> m_tariffs;
    QStringList m_tariffIds;
    QPointer<ParkingAccessControl> m_accessControl;
    QString m_fiscalPrinterId;
    QPointer<FiscalPrinter> m_fiscalPrinter;

    QLabel *m_message = nullptr;
    QToolButton *m_newTicket = nullptr;
    QLineEdit *m_id = nullptr;
    QLineEdit *m_issueDate = nullptr;
    QLineEdit *m_paymentDate = nullptr;
    QLineEdit *m_dueDate = nullptr;
    QLineEdit *m_date = nullptr;
    QLineEdit *m_duration = nullptr;
    QComboBox *m_tariff = nullptr;
    QLabel *m_selectPaymentLabel = nullptr;
    SelectPaymentTypeForm *m_selectPaymentTypeForm = nullptr;
    QLineEdit *m_payed = nullptr;
    QToolButton *m_printReceipt = nullptr;
    QLineEdit *m_remainig = nullptr;
    QPushButton *m_pass = nullptr;
    QVBoxLayout *m_container = nullptr;

    Document *m_document = nullptr;
    int m_timer = 0;
    int m_homeId = 1;
    QString m_parkingAccessControlId;
    QString m_cardReaderId;
    bool m_printEmpty = false;
    int m_exitTime = 600000;
    int m_documentTypeId = 1;
    // Set while a ticket is (re)loaded: an expired ticket found then is shown as it is, not loaded again.
    bool m_loading = false;
};
