// Access-control client reader: any message text leaves the replicas consistent, finishes the command in
// flight only with its own index, and keeps no closed document after a notification.
#include "access/accessclient.h"
#include "access/accessmessage.h"
#include "access/presencemodel.h"
#include "access/subjectgraphmodel.h"
#include "database/subjectgraph.h"
#include "documents/document.h"
#include "harness.h"
#include "io/command.h"

#include <QCoreApplication>
#include <QJsonObject>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // QCoreApplication keeps references to argc and argv, so both must live as long as it does.
    // One static instance serves every input, as a process may hold only one at a time.
    static int argc = 1;
    static char name[] = "fuzz_accessclient";
    static char *argv[] = { name, nullptr };
    static QCoreApplication app(argc, argv);
    silenceMessages();
    const QByteArray input = fuzzInput(data, size);

    AccessClient client;
    Command command;
    // The header is the index of the command in flight, which the check further down compares with
    // the number 5.
    command.requestHeader = "5";
    command.requestBody = "{}";
    client.current = &command;
    client.read(input);

    const QJsonObject message = AccessMessage::fromText(input);
    const QString kind = message.value(QStringLiteral("command")).toString();
    if (command.state() == Command::Finished) {
        require(kind != QLatin1String("clone") && kind != QLatin1String("notify"),
                "a clone or notification finished a command");
        // Going through QVariant takes the index as the number 5 or the string "5"; a missing
        // index converts to 0 and so matches nothing.
        require(message.value(QStringLiteral("index")).toVariant().toLongLong() == 5,
                "another index finished the command");
        require(client.current.isNull(), "a finished command stays in flight");
    } else {
        require(client.current.data() == &command, "an unmatched message took the command out of flight");
    }
    if (kind == QLatin1String("clone"))
        require(client.isCloned(), "a clone left the client not cloned");
    if (kind == QLatin1String("notify")) {
        for (int row = 0; row < client.presences()->rowCount(); ++row)
            require(client.presences()->at(row)->status() == QLatin1String("open"), "a closed document stayed");
    }
    // The location table names the ends of the route rows, nothing else.
    QList<int> ends;
    // The cast is unchecked, so it relies on the route holding only SubjectGraph rows.
    for (const Record *row : qAsConst(client.route()->rows)) {
        const auto *link = static_cast<const SubjectGraph *>(row);
        ends << link->parentId() << link->childId();
    }
    // Checked one way only: a route end without a location passes, a location without a route end
    // fails.
    for (const int id : client.locations().keys())
        require(ends.contains(id), "the location table holds an id no route row names");
    // Locals go in reverse order, command before client, so the client lets go of it first.
    client.current = nullptr;
    return 0;
}
