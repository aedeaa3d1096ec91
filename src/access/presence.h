#pragma once

#include "documents/document.h"

#include <QObject>
#include <QString>

class Subject;

// One visit of a vehicle to the site: a document with its company, driver, vehicle, trailer and location.
class Presence : public Document
{
    Q_OBJECT

public:
    explicit Presence(QObject *parent = nullptr);

    // The subjects of the fields, or null when the field is empty or names no known subject.
    Subject *driver() const;
    Subject *vehicle() const;
    Subject *trailer() const;
    // Their texts, empty when the subject is not known.
    QString driverName() const;
    QString vehicleCode() const;
    QString trailerCode() const;
    QString vehicleName() const;
    QString trailerName() const;

private:
    Subject *subjectOf(const QString &field) const;
};
