#pragma once

#include "cash/banknotemap.h"
#include "catalogue/itemstockmodel.h"
#include "core/money.h"
#include "io/stock.h"

#include <QPointer>
#include <QRecursiveMutex>
#include <QString>

// One place where cash lies: pieces per denomination over the counters of a Stock, persisted as the item_stock
// rows of a subject. The map is changed and read under a lock, so a driver thread may book while the GUI reads.
class SaveSnapshot;

class BanknoteStock : public Stock
{
    Q_OBJECT
    Q_PROPERTY(QString banknote READ banknote WRITE setBanknote NOTIFY banknoteChanged)
    Q_PROPERTY(QString dbStock READ dbStock WRITE setDbStock NOTIFY dbStockChanged)
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)
    Q_PROPERTY(QString lastError READ lastError WRITE setLastError NOTIFY lastErrorChanged)

public:
    Q_INVOKABLE explicit BanknoteStock(QObject *parent = nullptr);
    ~BanknoteStock() override;

    // Bits: 1 cash box, 2 escrow, 4 recycler; 0 for a customer or supplier stock.
    int role = 0;

    QString banknote() const;
    QString dbStock() const;
    bool active() const;
    QString lastError() const;
    Banknote defaultBanknote() const;

    // Matched by value in cents; 0 without an entry.
    int count(const Banknote &banknote) const;
    double value() const;
    Money money() const;
    // A copy, consistent at one moment whichever thread changes the stock.
    BanknoteMap banknoteMap() const;
    void clear();
    // As saveStock, inside the caller's transaction: every row is put in the snapshot before it is written, so
    // that a rolled back transaction can restore the rows and the next save writes them again.
    bool saveStock(SaveSnapshot &snapshot);
    // The subject's rows as last loaded and saved; belongs to the stock's thread.
    ItemStockModel *stockModel() const { return m_model; }

signals:
    void banknoteChanged(QString banknote);
    void dbStockChanged(QString dbStock);
    void activeChanged(bool active);
    void lastErrorChanged(QString lastError);
    void valueChanged(double value);

public slots:
    void setBanknote(QString banknote);
    void addDefaultBanknote(int count);
    void addDefaultBanknote() { addDefaultBanknote(1); }
    void setDefaultBanknoteCount(int count);
    void addBanknote(Banknote banknote, int count);
    void addBanknote(Banknote banknote) { addBanknote(banknote, 1); }
    // Takes back count pieces booked by a move the database refused. A denomination left with no pieces and no
    // row that is not the stock's own is dropped, so that no row is made for it.
    void takeBack(Banknote banknote, int count);
    void setDbStock(QString dbStock);
    // One row per denomination on the calling thread's connection; false when a row could not be written.
    bool saveStock();
    void showTable();
    void setActive(bool active);
    void setLastError(QString lastError);

private:
    // Adds to the counter and the map under the lock; gives the new total, emits nothing.
    double book(const Banknote &banknote, int count);
    bool saveRows(SaveSnapshot *snapshot);

    mutable QRecursiveMutex m_lock;
    // One save or load at a time: they find and add the rows of the stock model. Recursive: a slot on
    // valueChanged during a load may save.
    QRecursiveMutex m_saveLock;
    BanknoteMap m_map;
    QString m_banknote;
    Banknote m_defaultBanknote;
    QString m_dbStock;
    bool m_active = false;
    QString m_lastError;
    QPointer<ItemStockModel> m_model;
};
