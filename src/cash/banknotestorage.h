#pragma once

#include "cash/banknotemap.h"

#include <QObject>

// A banknote map with its money total as a property.
class BanknoteStorage : public QObject
{
    Q_OBJECT
    Q_PROPERTY(double value READ value NOTIFY valueChanged)

public:
    explicit BanknoteStorage(QObject *parent = nullptr);

    bool contains(const Banknote &banknote) const { return m_map.contains(banknote); }
    // Creates the entry when absent; emits nothing.
    void addRemove(const Banknote &banknote, int count) { m_map.addBanknote(banknote, count); }
    double value() const { return m_map.value(); }
    const BanknoteMap &map() const { return m_map; }

signals:
    void valueChanged(double value);

private:
    BanknoteMap m_map;
};
