#pragma once

#include "database/sqlrecord.h"
#include "fiscal/fiscalprinter.h"
#include "gui/menuinterface.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class FiscalPrinter;
class QWidget;
class Receipt;

// A light point of sale: one receipt that a stored document can be loaded into and sent to a fiscal printer,
// and a sales menu of back-office forms for the home store.
class PointOfSale : public QObject, public MenuInterface
{
    Q_OBJECT
    Q_INTERFACES(MenuInterface)
    Q_PROPERTY(QString fiscalPrinterId READ getFiscalPrinterId WRITE setFiscalPrinterId NOTIFY fiscalPrinterIdChanged)
    Q_PROPERTY(int userId READ getUserId WRITE setUserId NOTIFY userIdChanged)
    Q_PROPERTY(int homeId READ getHomeId WRITE setHomeId NOTIFY homeIdChanged)

public:
    // Makes the window of a menu entry for a store; the forms register theirs under their class name.
    using FormFactory = std::function<QWidget *(int storeId)>;
    static void setFormFactory(const QString &form, FormFactory factory);

    Q_INVOKABLE explicit PointOfSale(QObject *parent = nullptr);
    ~PointOfSale() override;

    QString getFiscalPrinterId() const { return m_fiscalPrinterId; }
    int getUserId() const { return m_userId; }
    int getHomeId() const { return m_homeId; }
    Receipt *receipt() const { return m_receipt; }
    FiscalPrinter *fiscalPrinter() const { return m_printer; }

signals:
    void fiscalPrinterIdChanged(const QString &fiscalPrinterId);
    void userIdChanged(int userId);
    void homeIdChanged(int homeId);
    void busy(bool busy);
    void documentChanged();

public slots:
    void setFiscalPrinterId(const QString &fiscalPrinterId);
    void setUserId(int userId);
    void setHomeId(int homeId);
    void loadDocument(int id);
    void saveDocument();
    void createDocument();
    void finishDocument();
    void printFiscalReceipt();

protected:
    QMenu *newMenu() override;

private:
    void openForm(const QString &form, int storeId);

    Receipt *m_receipt = nullptr;
    QPointer<FiscalPrinter> m_printer;
    QString m_fiscalPrinterId;
    int m_userId = 0;
    int m_homeId = 0;
    SqlRecord m_user;
    SqlRecord m_home;
};
