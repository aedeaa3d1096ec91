#pragma once

#include "database/synctabletemplate.h"
#include "pos/card.h"

#include <QJsonArray>

// The process-wide list of cards, in id order; loaded once, on first use.
class CardModel : public SyncTableTemplate<Card>
{
    Q_OBJECT

public:
    explicit CardModel(QObject *parent = nullptr);
    ~CardModel() override;

    // Created and loaded on first use, on the application's thread; lives until the process ends.
    static CardModel *instance();
    static CardModel *one;

    // Reads the whole table; a failed query changes nothing.
    void load();

    // Columns: id, code, type, name.
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

public slots:
    // Merges the server's cards. Called from another thread it runs on the model's own thread and returns
    // when done.
    void update(QJsonArray array);
};
