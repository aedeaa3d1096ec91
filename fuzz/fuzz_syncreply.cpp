// Synchronisation replies: any bytes, as the reply to any command, are applied without a crash; the result
// counts failures, a reply that is not a JSON object gives -1 and applies nothing, and no
// confirmation makes up a pending entry.
#include "database/baza.h"
#include "fiscal/fiscalprinter.h"
#include "harness.h"
#include "sale/possync.h"

#include <QGuiApplication>
#include <QJsonDocument>
#include <QSqlDatabase>

namespace {

// One engine for the whole run, on an empty database: nothing is pending, so every confirmation is a failure.
PosSync *engine()
{
    static PosSync *sync = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "fuzz_syncreply";
        static char *argv[] = { name, nullptr };
        new QGuiApplication(argc, argv);
        Baza::dbType = QStringLiteral("QSQLITE");
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
        db.setDatabaseName(QStringLiteral(":memory:"));
        db.open();
        return new PosSync();
    }();
    return sync;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = fuzzInput(data, size);
    PosSync *sync = engine();
    const bool object = QJsonDocument::fromJson(input).isObject();
    for (const char *command : { "push", "pull", "clone", "checkout" }) {
        const int result = sync->simulateResponse(input, QString::fromLatin1(command));
        // -1 only for a reply that is no JSON object, which applies nothing.
        require(object ? result >= 0 : result == -1, "a failure count that does not fit the reply");
        require(sync->pendingShiftIds().isEmpty() && sync->pendingDocumentIds().isEmpty(),
                "a pending entry made up by a reply");
        require(sync->autoPrintId() == 0, "a print made up by a reply");
    }
    return 0;
}
