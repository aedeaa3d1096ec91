/*
 * Holds the parts of one exchange and signals changes of its state and name.
 */
#include "command.h"

namespace {

// State changes reach receivers in other threads as queued calls.
void registerStateType()
{
    // The static local makes the registration run once, however many commands are created.
    static const int type = qRegisterMetaType<Command::State>();
    Q_UNUSED(type)
}

} // namespace

Command::Command(QObject *parent)
    : QObject(parent)
{
    registerStateType();
}

Command::Command(QByteArray body, QObject *parent)
    : QObject(parent)
    , requestBody(body)
{
    registerStateType();
}

QByteArray Command::request()
{
    return requestHeader + requestBody;
}

QByteArray Command::response()
{
    return responseHeader + responseBody;
}

void Command::clear()
{
    maxRetries = 0;
    timeout = 0;
    requestHeader.clear();
    requestBody.clear();
    responseHeader.clear();
    responseBody.clear();
    setName(QString());
    // Comes last, so a receiver of stateChanged finds the fields already emptied.
    setState(Init);
}

void Command::setState(Command::State state)
{
    if (state == m_state)
        return;
    // Stored before the signal, so receivers that ask state() see the new value. The argument is
    // tested for finished, which therefore follows even if a receiver has changed the state again.
    m_state = state;
    emit stateChanged(state);
    if (state == Finished)
        emit finished();
}

void Command::setName(QString name)
{
    if (name == m_name)
        return;
    m_name = name;
    emit nameChanged(name);
}
