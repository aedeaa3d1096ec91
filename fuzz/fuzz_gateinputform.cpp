// Gate entry form, the centre's JSON replies to its requests: whatever the reply, the form is enabled again after
// it; a reply with an error or one that is no JSON object creates nothing; a created document is announced once,
// with the reply's id; and a subject in a reply is held once, under its id, however often it comes back.
#include "access/gateinputform.h"
#include "catalogue/subjectmodel.h"
#include "database/subject.h"
#include "harness.h"
#include "io/command.h"
#include "io/commanddevice.h"

#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

GateInputForm *&made()
{
    static GateInputForm *form = nullptr;
    return form;
}

GateInputForm *form()
{
    if (made())
        return made();
    made() = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "fuzz_gateinputform";
        static char *argv[] = { name, nullptr };
        new QApplication(argc, argv);
        return new GateInputForm();
    }();
    return made();
}

} // namespace

// The form and the application go before exit: the font configuration they hold is freed only with them.
extern "C" void kasaFuzzCleanup()
{
    delete made();
    made() = nullptr;
    delete qApp;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = fuzzInput(data, size);
    GateInputForm *gate = form();
    QList<int> created;
    const QMetaObject::Connection connection
        = QObject::connect(gate, &GateInputForm::documentCreated, gate, [&created](int id) { created.append(id); });
    SubjectModel *subjects = SubjectModel::instance();
    const int held = subjects->rowCount();
    Command *command = gate->commandDevice()->command;
    command->responseHeader.clear();
    command->responseBody = input;
    gate->setDisabled(true);
    gate->commandFinished();
    QObject::disconnect(connection);

    require(gate->isEnabled(), "the form stays disabled after a reply");
    QJsonParseError error;
    const QJsonDocument parsed = QJsonDocument::fromJson(input, &error);
    const QJsonObject reply = parsed.object();
    const bool taken = !input.isEmpty() && error.error == QJsonParseError::NoError && parsed.isObject()
        && !reply.contains(QStringLiteral("error"));
    if (taken && reply.contains(QStringLiteral("presence"))) {
        const int id = reply.value(QStringLiteral("presence")).toObject().value(QStringLiteral("id")).toInt();
        require(created == QList<int> { id }, "a created document not announced once with its id");
    } else {
        require(created.isEmpty(), "a document announced without one in the reply");
    }
    if (taken && reply.contains(QStringLiteral("subject"))) {
        require(subjects->rowCount() <= held + 1, "one subject in a reply added more than one");
        Subject probe;
        probe.loadJsonObject(reply.value(QStringLiteral("subject")).toObject());
        if (probe.id() != 0) {
            int rows = 0;
            for (int row = 0; row < subjects->rowCount(); ++row)
                rows += subjects->at(row)->id() == probe.id() ? 1 : 0;
            require(rows == 1, "a subject of the reply is not held once under its id");
        }
    } else {
        require(subjects->rowCount() == held, "a reply without a subject changed the subjects");
    }
    return 0;
}
