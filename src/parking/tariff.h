#pragma once

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QVector>

#include <memory>
#include <vector>

class Document;
class Item;

// A parking tariff: the lines of a stay on a document, one per started interval priced by the item whose time
// window holds the interval's start, and the paid-until time; or, as a penalty, one line of a fixed item.
class Tariff : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int interval READ interval WRITE setInterval NOTIFY intervalChanged)
    Q_PROPERTY(QString itemId READ itemId WRITE setItemId NOTIFY itemIdChanged)
    Q_PROPERTY(bool penalty READ penalty WRITE setPenalty NOTIFY penaltyChanged)
    Q_PROPERTY(int offset READ offset WRITE setOffset NOTIFY offsetChanged)
    Q_PROPERTY(QString remainTarrif READ remainTarrif WRITE setRemainTarrif NOTIFY remainTarrifChanged)

public:
    Q_INVOKABLE explicit Tariff(QObject *parent = nullptr);
    ~Tariff() override;

    // The accepted itemId values, joined by ';'.
    QString itemId() const { return m_itemIds.join(QLatin1Char(';')); }
    int offset() const { return m_offset; }
    QString remainTarrif() const { return m_remainTarrifPath; }
    // The number of items accepted, the first being the default one.
    int itemCount() const { return int(m_items.size()); }
    // The catalogue id of the item at a position; 0 when there is none.
    int itemIdAt(int position) const;
    Tariff *remainTariff() const { return m_remainTariff; }

signals:
    void intervalChanged(int interval);
    void itemIdChanged(QString itemId);
    void penaltyChanged(bool penalty);
    void offsetChanged(int offset);
    void remainTarrifChanged(QString remainTarrif);

public slots:
    void setItemId(QString itemId);
    void setInterval(int interval);
    void setPenalty(bool penalty);
    void setOffset(int offset);
    void setRemainTarrif(QString remainTarrif);
    int interval() const { return int(m_interval); }
    bool penalty() const { return m_penalty; }
    int itemIndex(QDateTime moment) const;
    void appendItemsTo(Document *document);

private:
    struct Window
    {
        int position;
        QTime start;
        QTime end;
    };

    std::vector<std::unique_ptr<Item>> m_items;
    qint64 m_interval = 3600;
    bool m_penalty = false;
    QVector<Window> m_windows;
    int m_offset = 0;
    QPointer<Tariff> m_remainTariff;
    QString m_remainTarrifPath;
    QStringList m_itemIds;
};
