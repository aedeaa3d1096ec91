#pragma once

#include "database/synctabletemplate.h"
#include "documents/card.h"

#include <QJsonArray>
#include <QMetaObject>
#include <QMultiHash>

// The process-wide list of cards, in id order, with an index from code to card; loaded once, on first use.
class CardModel : public SyncTableTemplate<Card>
{
    Q_OBJECT

public:
    explicit CardModel(QObject *parent = nullptr);
    ~CardModel() override;

    // Created and loaded on first use, on the application's thread; the service owner deletes it.
    static CardModel *instance();
    static CardModel *one;

    // Reads the whole table; a failed query leaves the model empty.
    void load();

    // Takes a new card in, first or last; it is found by its code at once, before earlier cards of that code.
    void add(Card *card, bool prepend = false);
    // The card of this code and type filed last; null when there is none.
    Card *findCard(const QString &code, const QString &type) const;
    // Whether the card is one of the model's rows.
    bool holds(const Card *card) const;

    // Columns: id, name, type, code, issuer, owner, valid from, valid until.
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    // Edit role only: sets the card's pending values; the editor saves the card.
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

public slots:
    // Merges the server's cards. Called from another thread it runs on the model's own thread and returns
    // when done.
    void update(QJsonArray array);

    // Files every row under its code again: after any change of the rows made by the table itself, so that the
    // index never holds a card the table let go of, and after a card's pending code is reverted.
    void reindex();

private:
    QMultiHash<QString, Card *> m_codes;
    QMetaObject::Connection m_resetConnection;
    QMetaObject::Connection m_removedConnection;
};
