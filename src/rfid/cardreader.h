#pragma once

#include "io/commanddevice.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QPair>
#include <QPointer>
#include <QString>

class Card;
class CardModel;
class Subject;

// The card detection every reader driver ends in: each code becomes a known card (a new one is made and saved),
// whose arrivals and departures are announced once, debounced by the repeat and retention times; readers can
// ignore the cards another reader has just accepted. Drivers derive from it and hand it each code they read.
class CardReader : public CommandDevice
{
    Q_OBJECT
    Q_PROPERTY(uchar address READ getAddress WRITE setAddress NOTIFY addressChanged)
    Q_PROPERTY(QString type READ type WRITE setType NOTIFY typeChanged)
    Q_PROPERTY(int inRange READ inRange NOTIFY inRangeChanged)
    Q_PROPERTY(int retention READ retention WRITE setRetention NOTIFY retentionChanged)
    Q_PROPERTY(int repeat READ repeat WRITE setRepeat NOTIFY repeatChanged)

public:
    // Not invokable: the object table creates only the drivers.
    explicit CardReader(QObject *parent = nullptr);
    ~CardReader() override;

    uchar getAddress() const { return m_address; }
    QString type() const { return m_type; }
    int inRange() const { return m_inField.size(); }
    int retention() const { return m_retention; }
    int repeat() const { return m_repeat; }

    // The decision on a card just looked up: ignored, kept, announced again or arrived.
    void checkCard(Card *card);
    // Once per poll round of a device that reports every tag in its field: takes out the cards not seen since
    // the last round whose retention time has passed.
    void updateList();
    // Whether one of the inhibitors accepted the card less than its retention time ago.
    bool isInhibited(Card *card);

signals:
    void codeDetected(QString code);
    void addressChanged(uchar address);
    void typeChanged(QString type);
    void cardIn(Card *card);
    void cardOut(Card *card);
    void subjectIn(Subject *subject);
    void subjectOut(Subject *subject);
    void inRangeChanged(int inRange);
    void retentionChanged(int retention);
    void repeatChanged(int repeat);

public slots:
    void setAddress(uchar address);
    void setType(QString type);
    void checkCode(QString code);
    void setRetention(int retention);
    void setRepeat(int repeat);
    // Adds the reader at the path as an inhibitor.
    void setInhibitor(QString path);
    // Forgets the retention times that have passed.
    void refreshRecent();

private:
    // A stored card by its id; one that could not be stored (id 0) by its type and code.
    struct Key
    {
        int id = 0;
        QString type;
        QString code;
        bool operator<(const Key &other) const;
        bool operator==(const Key &other) const;
    };
    static Key keyOf(const Card *card);

    // A card for a code the model does not know: made and saved, or the one this reader made before that is
    // not saved yet, saved again.
    Card *newCard(CardModel *model, const QString &code);
    // A card of this reader that is now stored: into the model, and filed under its id.
    void adopt(CardModel *model, Card *card);
    // Cards the model has let go of leave the maps; one it replaced by a card of the same id gives way to it.
    void followModel(CardModel *model);
    // Files the card in a map under the key, holding it; the card filed there before is let go.
    void file(QMap<Key, Card *> &map, const Key &key, Card *card);
    // Stops holding the card unless a map or the unsaved cards still have it.
    void letGo(Card *card);
    bool isMine(const Card *card) const;

    uchar m_address = 0;
    QString m_type = QStringLiteral("barcode");
    int m_retention = 30000;
    int m_repeat = 5000;

    QMap<Key, Card *> m_inField;
    QMap<Key, QDateTime> m_retentionTimes;
    QMap<Key, QDateTime> m_repeatTimes;
    QMap<Key, Card *> m_seen;
    // Guarded: a reader deleted while still an inhibitor is skipped.
    QList<QPointer<CardReader>> m_inhibitors;
    // New cards whose save failed, by type and code; this reader owns them.
    QMap<QPair<QString, QString>, Card *> m_unsaved;
};
