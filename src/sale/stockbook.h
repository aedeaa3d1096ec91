#pragma once

#include <QList>
#include <QString>

class Document;
class ItemStockModel;
class QObject;
class Record;
class SaveSnapshot;

// The store stock a sale moves: checks that the stock rows cover a document's lines, moves them by the
// document type's stock effect and saves them, and takes a close's movement back.
class StockBook
{
public:
    // Log lines start with the owner's name, read when they are written.
    StockBook(ItemStockModel *model, const QObject *owner);
    StockBook(const StockBook &) = delete;
    StockBook &operator=(const StockBook &) = delete;

    // True when the rows hold what the document's lines need; every shortage is logged.
    bool available(Document *d) const;
    // Moves the rows of the document's lines by its type and saves the rows. Inside a close's transaction the
    // rows are kept as they were in its snapshot and the rows made here are remembered, so that a failed commit
    // can undo both.
    void update(Document *d, SaveSnapshot *closeSnapshot = nullptr);
    // Undoes what closing the document moved (goods out come back, goods in go out); a stock count, which sets
    // quantities, is not taken back.
    void takeBack(Document *d);

    // Takes the rows the last close made out of the model again.
    void dropNewRows();
    void forgetNewRows() { m_newRows.clear(); }

private:
    void move(Document *d, int sign, SaveSnapshot *closeSnapshot);
    QString ownerName() const;

    ItemStockModel *m_model = nullptr;
    const QObject *m_owner = nullptr;
    QList<Record *> m_newRows;
};
