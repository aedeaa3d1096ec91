/*
 * Turns a stay into document lines. Configuration first adds items through setItemId, each with an
 * optional time window; appendItemsTo then steps from the document's receipt date to the present,
 * asks itemIndex for the item at each step and sets the due date to where the stepping ended. The
 * first item added serves as the default and as the penalty item.
 */
#include "tariff.h"
#include "parking/parkinglog.h"

#include "catalogue/item.h"
#include "core/clock.h"
#include "documents/document.h"
#include "documents/documentitemmodel.h"
#include "registry/objectmodel.h"

namespace {

// A time of day as HH:mm:ss or HH:mm; invalid when it reads as neither.
QTime timeOfDay(const QString &text)
{
    const QString trimmed = text.trimmed();
    // "08:30" fails the format with seconds and is read by the second one.
    const QTime full = QTime::fromString(trimmed, QStringLiteral("HH:mm:ss"));
    return full.isValid() ? full : QTime::fromString(trimmed, QStringLiteral("HH:mm"));
}

} // namespace

Tariff::Tariff(QObject *parent)
    : QObject(parent)
{
}

Tariff::~Tariff() = default;

int Tariff::itemIdAt(int position) const
{
    if (position < 0 || position >= itemCount())
        return 0;
    return m_items.at(size_t(position))->id();
}

void Tariff::setItemId(QString itemId)
{
    // Each call adds one item: "12-08:00-16:00" gives item 12 a window, while "12" adds it without
    // one.
    const QStringList parts = itemId.split(QLatin1Char('-'));
    const QString idText = parts.first();
    auto item = std::make_unique<Item>();
    item->dbSelect(idText.trimmed().toInt());
    // Leaves before anything is stored, so items, texts and windows stay in step.
    if (item->isEmpty()) {
        qCCritical(lcParking) << "Nije pronadjena artikal " << idText << "za tarifu " << objectName();
        return;
    }
    m_items.push_back(std::move(item));
    m_itemIds.append(itemId);
    const int position = itemCount() - 1;
    if (parts.size() > 2) {
        // An unreadable start opens the window at midnight; an unreadable end never lets it match.
        QTime start = timeOfDay(parts.at(1));
        if (!start.isValid())
            start = QTime(0, 0);
        // The window keeps the item's position, which stays valid because items are only appended.
        m_windows.append({ position, start, timeOfDay(parts.at(2)) });
    }
}

void Tariff::setInterval(int interval)
{
    if (m_interval == interval)
        return;
    m_interval = interval;
    emit intervalChanged(interval);
}

void Tariff::setPenalty(bool penalty)
{
    if (m_penalty == penalty)
        return;
    m_penalty = penalty;
    emit penaltyChanged(penalty);
}

void Tariff::setOffset(int offset)
{
    if (m_offset == offset)
        return;
    m_offset = offset;
    emit offsetChanged(offset);
}

void Tariff::setRemainTarrif(QString remainTarrif)
{
    if (remainTarrif == m_remainTarrifPath)
        return;
    // The path is stored only after the lookup succeeds, so a failed one keeps the old tariff and
    // can be tried again.
    auto *tariff = ObjectModel::instance()->findAs<Tariff>(remainTarrif);
    if (!tariff)
        return;
    m_remainTariff = tariff;
    m_remainTarrifPath = remainTarrif;
    emit remainTarrifChanged(remainTarrif);
}

int Tariff::itemIndex(QDateTime moment) const
{
    const QTime time = moment.time();
    // The first matching window in order of adding wins. The end is exclusive: 08:00 to 16:00
    // covers 08:00 but not 16:00.
    for (const Window &window : m_windows) {
        if (window.end.isValid() && window.start <= time && time < window.end)
            return window.position;
    }
    return 0;
}

void Tariff::appendItemsTo(Document *document)
{
    if (!document || !document->items) {
        qCCritical(lcParking) << objectName() << "Nema dokumenta za obracun";
        return;
    }
    QDateTime t = document->receiptDate();
    if (m_items.empty()) {
        qCCritical(lcParking) << objectName() << "Nijesu dodati artikli";
        return;
    }
    qCDebug(lcParking) << objectName() << " Dodajem artikle racunu, za period od " << t;
    // Comes before the interval and date checks because a penalty needs neither; it leaves the due
    // date alone.
    if (m_penalty) {
        document->items->addItemId(m_items.front()->id(), 1);
        return;
    }
    // Stepping from an invalid start or by a step of no length would never reach the present.
    if (m_interval <= 0) {
        qCCritical(lcParking) << objectName() << " Interval tarife mora biti veci od nule, a ne " << m_interval;
        return;
    }
    if (!t.isValid()) {
        qCCritical(lcParking) << objectName() << " Dokument nema vazeci datum ulaza, obracun nije moguc";
        return;
    }
    // Read once, so the end of the stay doesn't move while lines are added.
    const QDateTime now = Clock::now();
    t = t.addSecs(m_offset);
    // With entry at 10:00, an offset of 600, an interval of 3600 and now 12:00, lines are added
    // for 10:10 and 11:10 and the due date becomes 12:10. If the offset reaches past now, no line
    // is added and the due date is entry plus offset.
    while (t < now) {
        document->items->addItemId(m_items.at(size_t(itemIndex(t)))->id(), 1);
        t = t.addSecs(m_interval);
    }
    document->setDueDate(t);
}
