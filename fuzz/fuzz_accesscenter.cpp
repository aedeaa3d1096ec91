// Access centre requests: the input is up to sixteen client messages, split at zero bytes, each handled by the
// centre as it comes off the socket and followed by its notification. Whatever the text, the reply is one JSON
// object of the request's command; a request books at most one access row and opens at most one presence
// document, a refused one (a reply with an error or without the document) books none; and after the
// notification the centre holds only open documents, each with an id.
#include "access/accesscenter.h"
#include "access/accessmessage.h"
#include "access/presencemodel.h"
#include "core/prompt.h"
#include "database/baza.h"
#include "documents/document.h"
#include "harness.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVariant>

namespace {

bool exec(const QString &statement)
{
    QSqlQuery query(Baza::instance()->threadConnection());
    return query.exec(statement);
}

int count(const QString &table)
{
    QSqlQuery query(Baza::instance()->threadConnection());
    if (!query.exec(QStringLiteral("SELECT COUNT(*) FROM ") + table) || !query.next())
        return -1;
    return query.value(0).toInt();
}

// A site database of its own, made by the manager's first run, with a company, a driver, a vehicle and two
// locations.
void setUp()
{
    static const bool done = [] {
        static int argc = 1;
        static char name[] = "fuzz_accesscenter";
        static char *argv[] = { name, nullptr };
        new QCoreApplication(argc, argv);
        static QTemporaryDir dir;
        Baza::instance()->setObjectName(QStringLiteral("Database"));
        Baza::dbType = QStringLiteral("QSQLITE");
        Baza::dbName = dir.filePath(QStringLiteral("kasa.db"));
        // The first run asks for the kind of site: one with no script of its own.
        Prompt::setHandler([](const Prompt::Question &) {
            Prompt::Answer answer;
            answer.accepted = true;
            answer.text = QStringLiteral("none");
            return answer;
        });
        require(Baza::instance()->dbConnect(), "the site database did not open");
        static const char *subjects[] = {
            "INSERT INTO subject (id, type, name, code) VALUES (10, 'company', 'Transport AD', 'TR')",
            "INSERT INTO subject (id, type, name, code) VALUES (20, 'driver', 'Petar', 'PP')",
            "INSERT INTO subject (id, type, name, code) VALUES (30, 'vehicle', 'Kamion', 'PG123AB')",
            "INSERT INTO subject (id, type, name, code) VALUES (40, 'location', 'Parking A', 'A1')",
            "INSERT INTO subject (id, type, name, code) VALUES (41, 'location', 'Vaga C', 'C7')",
        };
        for (const char *statement : subjects)
            require(exec(QString::fromLatin1(statement)), "a subject was not stored");
        return true;
    }();
    (void)done;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = fuzzInput(data, size);
    setUp();
    // Every input starts from a site with no vehicle on it.
    exec(QStringLiteral("DELETE FROM access"));
    exec(QStringLiteral("DELETE FROM document"));
    AccessCenter center;
    center.setObjectName(QStringLiteral("centar"));
    const QList<QByteArray> messages = input.split('\0').mid(0, 16);
    for (const QByteArray &message : messages) {
        const int rows = count(QStringLiteral("access"));
        const int open = center.presences()->rowCount();
        const QByteArray text = center.process(message);
        center.notify();

        QJsonParseError error;
        const QJsonDocument parsed = QJsonDocument::fromJson(text, &error);
        require(error.error == QJsonParseError::NoError && parsed.isObject(), "the reply is not one JSON object");
        const QJsonObject reply = parsed.object();
        const QJsonObject request = AccessMessage::fromText(message);
        require(reply.value(QStringLiteral("command")) == request.value(QStringLiteral("command")),
                "the reply is of another command");
        const int booked = count(QStringLiteral("access")) - rows;
        require(booked >= 0 && booked <= 1, "a request booked more than one access row or took one back");
        const bool accepted = reply.contains(QStringLiteral("presence")) && !reply.contains(QStringLiteral("error"));
        require(booked == 0 || accepted, "a refused request booked an access row");
        require(center.presences()->rowCount() <= open + 1, "a request opened more than one document");
        for (int row = 0; row < center.presences()->rowCount(); ++row) {
            const Document *document = center.presences()->at(row);
            require(document->id() != 0, "the centre holds a document without an id");
            require(document->status() == QLatin1String("open"), "the centre holds a closed document");
        }
    }
    return 0;
}
