/*
 * Turns codes read by a device into cards and tells when cards and their owners come and go.
 * checkCode() finds or creates the card and passes it to checkCard(), which files it as seen and
 * in the field and announces it. updateList() is the other half: it takes out cards not seen since
 * its last run whose retention time has passed. The maps share one key, and the reader holds the
 * cards in them until letGo() finds no map that needs them. Both entry points call followModel()
 * first, so that cards the model dropped or replaced are settled before use.
 */
#include "cardreader.h"

#include "core/clock.h"
#include "database/subject.h"
#include "documents/card.h"
#include "documents/cardmodel.h"
#include "registry/objectmodel.h"
#include "rfid/rfidlog.h"

#include <QSet>

#include <algorithm>
#include <tuple>

// Orders the maps by id, then type, then code. Saved cards have the last two empty and so sort by
// id alone.
bool CardReader::Key::operator<(const Key &other) const
{
    return std::tie(id, type, code) < std::tie(other.id, other.type, other.code);
}

bool CardReader::Key::operator==(const Key &other) const
{
    return id == other.id && type == other.type && code == other.code;
}

// A saved card with id 12 is filed as 12 with empty texts, so a changed code does not move it.
// Without an id, type and code tell cards apart.
CardReader::Key CardReader::keyOf(const Card *card)
{
    if (card->id() != 0)
        return Key { card->id(), QString(), QString() };
    return Key { 0, card->type(), card->code() };
}

CardReader::CardReader(QObject *parent)
    : CommandDevice(parent)
{
    // Queued connections and signal spies carry the pointers by these names.
    qRegisterMetaType<Card *>();
    qRegisterMetaType<Subject *>("Subject*");
}

CardReader::~CardReader()
{
    // One card can be in several maps, but this reader is one holder of it: duplicates go, so that
    // each card is released once.
    QList<Card *> held = m_inField.values() + m_seen.values() + m_unsaved.values();
    m_inField.clear();
    m_seen.clear();
    m_unsaved.clear();
    // std::unique drops equal neighbours only, hence the sort.
    std::sort(held.begin(), held.end());
    held.erase(std::unique(held.begin(), held.end()), held.end());
    // The cards nobody else holds go with the reader: its own unsaved ones, and those the model let go of.
    for (Card *card : qAsConst(held))
        releaseShared(card, static_cast<void *>(this));
}

void CardReader::setAddress(uchar address)
{
    if (address == m_address)
        return;
    m_address = address;
    emit addressChanged(address);
}

void CardReader::setType(QString type)
{
    if (type == m_type)
        return;
    m_type = type;
    emit typeChanged(type);
}

// Milliseconds added to the time of a sighting. A new value counts from the next sighting; times
// already filed stay.
void CardReader::setRetention(int retention)
{
    if (retention == m_retention)
        return;
    m_retention = retention;
    emit retentionChanged(retention);
}

void CardReader::setRepeat(int repeat)
{
    if (repeat == m_repeat)
        return;
    m_repeat = repeat;
    emit repeatChanged(repeat);
}

// Announces the raw code before any lookup, so codeDetected() also comes for a card that an
// inhibitor then holds back.
void CardReader::checkCode(QString code)
{
    emit codeDetected(code);
    CardModel *model = CardModel::instance();
    followModel(model);
    Card *card = model->findCard(code, m_type);
    if (!card)
        card = newCard(model, code);
    // A card nobody owns stays valid: its window starts again at every sighting.
    if (card->subjectId() == 0) {
        const QDateTime now = Clock::now();
        card->setValidFrom(now);
        card->setValidUntil(now.addYears(50));
        card->dbSave();
        // A card whose earlier save failed may be stored by the save just above; it then moves
        // from the reader's own cards to the model.
        if (isMine(card) && card->dbState() != Record::NotInDatabase)
            adopt(model, card);
    }
    checkCard(card);
}

// Makes one card per type and code, however often it is read: while saving fails, the card waits
// in m_unsaved, and the next sighting reuses it and tries again.
Card *CardReader::newCard(CardModel *model, const QString &code)
{
    const QPair<QString, QString> own(m_type, code);
    Card *card = m_unsaved.value(own);
    if (!card) {
        card = new Card();
        card->setCode(code);
        card->setType(m_type);
        card->setName(QStringLiteral("NEPOZNATO"));
        card->registerObserver(this);
        m_unsaved.insert(own, card);
    }
    const QDateTime now = Clock::now();
    card->setValidFrom(now);
    card->setValidUntil(now.addYears(50));
    if (card->dbSave())
        adopt(model, card);
    else
        qCCritical(lcRfid) << objectName() << "Greska cuvanja nove kartice" << code;
    return card;
}

void CardReader::adopt(CardModel *model, Card *card)
{
    qCDebug(lcRfid) << objectName() << "Detektovana nova kartica" << card->code();
    // Has to leave m_unsaved first, since letGo() keeps any card still found there.
    for (auto it = m_unsaved.begin(); it != m_unsaved.end();) {
        if (it.value() == card)
            it = m_unsaved.erase(it);
        else
            ++it;
    }
    // Filed by type and code until now; by its id from here on.
    const Key before { 0, card->type(), card->code() };
    // The save gave the card an id, so its key changes, say from 0 with "barcode" and its code to
    // 12 with empty texts. Entries left under the old key would no longer be found, and the card
    // would arrive a second time.
    const Key after = keyOf(card);
    if (m_inField.contains(before))
        m_inField.insert(after, m_inField.take(before));
    if (m_seen.contains(before))
        m_seen.insert(after, m_seen.take(before));
    if (m_retentionTimes.contains(before))
        m_retentionTimes.insert(after, m_retentionTimes.take(before));
    if (m_repeatTimes.contains(before))
        m_repeatTimes.insert(after, m_repeatTimes.take(before));
    // The model gets the card before the reader lets go; the other way round, the last hold could
    // end while the card is still needed.
    model->add(card, false);
    letGo(card);
}

void CardReader::checkCard(Card *card)
{
    if (!card)
        return;
    // A card an inhibitor has seen recently is not filed here at all, so it neither arrives nor
    // has its retention renewed.
    if (isInhibited(card)) {
        qCDebug(lcRfid) << objectName() << "Card inhibited, allready on another reader ";
        return;
    }
    const QDateTime now = Clock::now();
    const Key key = keyOf(card);
    file(m_seen, key, card);
    // Each sighting moves the end of the retention on; the repeat time moves only when the card is
    // announced.
    m_retentionTimes.insert(key, now.addMSecs(m_retention));
    if (m_inField.contains(key)) {
        // The key may now stand for another card object, so the entry is renewed even though the
        // card is already in the field.
        file(m_inField, key, card);
        const QDateTime due = m_repeatTimes.value(key);
        // With a repeat of 5000 ms and an announcement at 0, sightings at 2000 and 5000 stay
        // silent and one at 5001 announces the card again.
        if (due.isValid() && now <= due)
            return;
        qCDebug(lcRfid) << objectName() << "Ponavljam prisustvo kartice " << card->name();
        m_repeatTimes.insert(key, now.addMSecs(m_repeat));
        card->inField = true;
        emit cardIn(card);
        Subject *owner = card->subject();
        // cardIn() goes out for an inactive card too; subjectIn() needs an active card with an
        // owner.
        if (owner && card->active())
            emit subjectIn(owner);
        return;
    }
    qCDebug(lcRfid) << objectName() << "Detektovana kartica: " << card->name();
    file(m_inField, key, card);
    m_repeatTimes.insert(key, now.addMSecs(m_repeat));
    emit inRangeChanged(m_inField.size());
    card->inField = true;
    emit cardIn(card);
    if (card->active()) {
        if (Subject *owner = card->subject())
            emit subjectIn(owner);
    } else {
        qCDebug(lcRfid) << objectName() << "Kartica nije aktivna: " << card->name();
    }
}

void CardReader::updateList()
{
    followModel(CardModel::instance());
    const QDateTime now = Clock::now();
    // A copy of the keys, as entries are removed on the way and slots may change the map as well;
    // a key without a card by then is skipped.
    const QList<Key> keys = m_inField.keys();
    for (int at = keys.size() - 1; at >= 0; --at) {
        const Key &key = keys.at(at);
        if (m_seen.contains(key))
            continue;
        Card *card = m_inField.value(key);
        if (!card)
            continue;
        // A retention time the inhibition test removed had passed as well.
        const auto due = m_retentionTimes.constFind(key);
        // With a retention of 3000 ms and a last sighting at 10000, the card stays up to and
        // including 13000 and leaves at the first call after that.
        if (due != m_retentionTimes.constEnd() && now <= due.value())
            continue;
        qCDebug(lcRfid) << objectName() << "Kartica vise nije u polju " << card->name();
        // Out of the map before the signals, so that slots see the new count, but released only
        // after them, so that the card stays valid while they run.
        m_inField.remove(key);
        m_retentionTimes.remove(key);
        emit inRangeChanged(m_inField.size());
        card->inField = false;
        emit cardOut(card);
        if (Subject *owner = card->subject())
            emit subjectOut(owner);
        letGo(card);
    }
    // Emptied before the releases: letGo() searches m_seen and would keep each card it still found
    // there. From here on, sightings count for the next call.
    const QList<Card *> seen = m_seen.values();
    m_seen.clear();
    for (Card *card : seen)
        letGo(card);
}

bool CardReader::isInhibited(Card *card)
{
    if (!card)
        return false;
    const Key key = keyOf(card);
    const QList<QPointer<CardReader>> inhibitors = m_inhibitors;
    for (const QPointer<CardReader> &reader : inhibitors) {
        if (!reader)
            continue;
        // Drops expired times first, so that a key still present means a recent sighting. An
        // inhibitor that has been destroyed reads as null and is skipped.
        reader->refreshRecent();
        if (reader->m_retentionTimes.contains(key))
            return true;
    }
    return false;
}

// Removes times only, not cards; updateList() treats a missing time as passed.
void CardReader::refreshRecent()
{
    const QDateTime now = Clock::now();
    for (auto it = m_retentionTimes.begin(); it != m_retentionTimes.end();) {
        if (now > it.value())
            it = m_retentionTimes.erase(it);
        else
            ++it;
    }
}

void CardReader::setInhibitor(QString path)
{
    auto *reader = ObjectModel::instance()->findAs<CardReader>(
        path, [this](QObject *) { qCCritical(lcRfid) << objectName() << "Inhibitor mora biti CardReader"; },
        QStringLiteral("CardReader"));
    if (!reader)
        return;
    // Adds to the inhibitors already set instead of replacing them; one of them is enough to hold
    // a card back.
    m_inhibitors.append(reader);
}

// Brings the maps in line with the model. Cards waiting in m_unsaved are left alone, as the model
// does not have them yet.
void CardReader::followModel(CardModel *model)
{
    bool left = false;
    for (QMap<Key, Card *> *map : { &m_inField, &m_seen }) {
        // Iterates over a copy, because the loop changes the map itself.
        const QMap<Key, Card *> entries = *map;
        for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
            Card *card = it.value();
            if (isMine(card) || model->holds(card))
                continue;
            const Key key = it.key();
            // Another object with the same id takes the card's place and its inField state, so the
            // card stays in the field without a new arrival.
            auto *successor = key.id ? static_cast<Card *>(model->idMap.value(key.id)) : nullptr;
            if (successor) {
                successor->inField = card->inField;
                file(*map, key, successor);
                continue;
            }
            if (map == &m_inField)
                left = true;
            // Removed from both maps before letGo(), which would otherwise find the card and keep
            // it. The card leaves without cardOut().
            m_inField.remove(key);
            m_seen.remove(key);
            m_retentionTimes.remove(key);
            m_repeatTimes.remove(key);
            letGo(card);
        }
    }
    // Times of cards the model no longer has.
    for (QMap<Key, QDateTime> *times : { &m_retentionTimes, &m_repeatTimes }) {
        for (auto it = times->begin(); it != times->end();) {
            // Times under id 0 belong to unsaved cards, which the model's ids cannot vouch for, so
            // they stay.
            if (it.key().id != 0 && !model->idMap.contains(it.key().id))
                it = times->erase(it);
            else
                ++it;
        }
    }
    // Sent once, after all maps are settled, however many cards left.
    if (left)
        emit inRangeChanged(m_inField.size());
}

// Registers the new card and replaces the entry before the old card is let go, so letGo() no
// longer finds the old one under this key.
void CardReader::file(QMap<Key, Card *> &map, const Key &key, Card *card)
{
    Card *before = map.value(key);
    card->registerObserver(this);
    map.insert(key, card);
    if (before && before != card)
        letGo(before);
}

// Releases the card once neither map nor m_unsaved has it, so callers take it out of their map
// first.
void CardReader::letGo(Card *card)
{
    if (!card || isMine(card))
        return;
    for (const QMap<Key, Card *> *map : { &m_inField, &m_seen }) {
        for (Card *held : *map) {
            if (held == card)
                return;
        }
    }
    releaseShared(card, static_cast<void *>(this));
}

// Compares pointers, not keys: a card just saved has a new key but is still listed here under type
// and code.
bool CardReader::isMine(const Card *card) const
{
    for (Card *own : m_unsaved) {
        if (own == card)
            return true;
    }
    return false;
}
