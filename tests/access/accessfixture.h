#pragma once

#include "catalogue/subjectmodel.h"
#include "core/serviceowner.h"
#include "database/subject.h"
#include "documents/documenttypemodel.h"
#include "testdatabase.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <memory>

// Subjects of a site as JSON rows: the own company, a customer, a driver, a vehicle, a trailer and four
// locations, three of them with a colour property.
inline QJsonArray siteSubjects()
{
    return QJsonDocument::fromJson(R"([
        {"id": 1, "type": "company", "name": "Luka Bar", "code": "LB"},
        {"id": 10, "type": "company", "name": "Transport AD", "code": "TR"},
        {"id": 20, "type": "driver", "name": "Petar Petrović", "code": "PP"},
        {"id": 30, "type": "vehicle", "name": "Kamion MAN", "code": "PG123AB"},
        {"id": 31, "type": "trailer", "name": "Prikolica Krone", "code": "PG-T-9"},
        {"id": 40, "type": "location", "name": "Parking A", "code": "A1", "property": "{\"color\": \"red\"}"},
        {"id": 41, "type": "location", "name": "Skladište B", "code": "B3", "property": "{}"},
        {"id": 42, "type": "location", "name": "Vaga C", "code": "C7", "property": ""},
        {"id": 43, "type": "location", "name": "Rampa D", "code": "D2", "property": "{\"color\": \"blue\"}"}
    ])")
        .array();
}

// A subject model of the site's subjects installed as the process-wide one; nothing is read from a database.
inline void installSiteSubjects()
{
    ServiceOwner::install(SubjectModel::one, new SubjectModel(), ServiceOwner::Table);
    QMap<int, Record *> map;
    for (const QJsonValue &element : siteSubjects()) {
        auto *subject = new Subject();
        subject->loadJsonObject(element.toObject());
        map.insert(subject->id(), subject);
    }
    SubjectModel::one->setMap(map);
}

// The same subjects as rows of table subject (the property is not a column there).
inline bool storeSiteSubjects()
{
    for (const QJsonValue &element : siteSubjects()) {
        const QJsonObject subject = element.toObject();
        if (!TestDatabase::exec(
                QStringLiteral("INSERT INTO subject (id, type, name, code) VALUES (%1, '%2', '%3', '%4')")
                    .arg(subject.value(QStringLiteral("id")).toInt())
                    .arg(subject.value(QStringLiteral("type")).toString(),
                         subject.value(QStringLiteral("name")).toString(),
                         subject.value(QStringLiteral("code")).toString())))
            return false;
    }
    return true;
}

// Forgets the process-wide models a document reaches, so that the next test starts from none.
inline void resetSharedModels()
{
    ServiceOwner::resetTables();
}

// Whether the database of the driver in the current row's column "driver" can be had. When it cannot (no
// MariaDB test server) the row is skipped, and the test returns before it prepares anything, so that nothing
// after the skip reports a failure.
inline bool accessDriverAvailable()
{
    QFETCH(QString, driver);
    if (TestDatabase::available(driver))
        return true;
    QTest::qSkip(TestDatabase::skipReason(), __FILE__, __LINE__);
    return false;
}

// A fresh, open database of the driver in the current row's column "driver". Null when the row is skipped
// (no MariaDB test server) or has failed; the test then returns.
inline std::unique_ptr<TestDatabase> openAccessDatabase()
{
    return TestDatabase::openForRow(&resetSharedModels);
}
