#pragma once

#include <QSqlRecord>
#include <QString>

#include <optional>

class QObject;

// The subject that holds the card (its subject property "kartica"), looked up for `who`, whose name the log lines
// carry; nothing when the search fails or no subject holds the card (each logged).
std::optional<QSqlRecord> cardOwner(const QObject &who, const QString &card);
