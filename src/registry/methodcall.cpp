/*
 * Turns a text such as "move(3,4)" into a call on a live object, with the target method chosen at
 * run time from the meta-object. invoke() walks the steps before the last "::", parses the last
 * one into a MethodCall, and asks candidates() which signatures fit. It goes on only with exactly
 * one, whose parameter types then decide how each argument text is converted. Nothing is called
 * until every argument has converted, so a refused argument leaves the target untouched.
 */
#include "methodcall.h"
#include "registry/registrylog.h"
#include "registry/textvalue.h"

#include "core/object.h"
#include "core/secret.h"

#include <QByteArray>
#include <QDebug>
#include <QGenericArgument>
#include <QList>
#include <QMetaMethod>
#include <QMetaType>
#include <QVariant>

namespace {

// One less than the slots of the array in invoke(), so its last slot stays empty.
constexpr int kMaxArguments = 9;

} // namespace

MethodCall::MethodCall(const QString &call)
    : m_call(call)
    , m_open(call.indexOf(QLatin1Char('(')))
    , m_close(call.indexOf(QLatin1Char(')')))
{
    // Name and arguments stay empty here, so callers test recognized() before using them.
    if (!recognized())
        return;
    m_name = m_open < 0 ? call : call.left(m_open);
    // For "move(3,4)" the parentheses are at 4 and 8, so mid(5, 3) gives "3,4" and two arguments.
    // Decoding comes after the split: a comma written as %2C stays inside its argument, and %29
    // does not end the call.
    m_arguments = call.mid(m_open + 1, m_close - m_open - 1).split(QLatin1Char(','));
    for (QString &argument : m_arguments)
        argument = TextValue::percentDecoded(argument);
}

QStringList MethodCall::candidates(const QMetaObject *meta) const
{
    // "f()" splits into one empty argument, so counting alone would also accept f(int); the whole
    // signature is compared instead.
    const bool noArguments = m_call.endsWith(QLatin1String("()"));
    const QByteArray call = m_call.toLatin1();
    const QByteArray prefix = (m_name + QLatin1Char('(')).toLatin1();
    QStringList found;
    for (int i = 0; i < meta->methodCount(); ++i) {
        const QByteArray signature = meta->method(i).methodSignature();
        bool qualifies;
        if (noArguments)
            qualifies = signature == call;
        else
            qualifies = signature.startsWith(prefix) && signature.count(',') + 1 == m_arguments.size();
        // methodCount() includes inherited methods, so a slot declared again in a subclass shows
        // up twice with one signature. Counted twice, it would make invoke() refuse the call as
        // ambiguous.
        if (qualifies && !found.contains(QString::fromLatin1(signature)))
            found.append(QString::fromLatin1(signature));
    }
    return found;
}

// A null from one step passes through the following ones, so invoke() needs to check only once,
// after the walk.
QObject *MethodCall::walkStep(QObject *from, const QString &name)
{
    if (!from)
        return nullptr;
    if (auto *object = qobject_cast<Object *>(from))
        return object->as(name);
    return from->qt_metacast(name.toUtf8().constData()) ? from : nullptr;
}

bool MethodCall::invoke(QObject *object, const QString &text)
{
    const QStringList steps = text.split(QStringLiteral("::"));
    QObject *target = object;
    // Stops before the last step, which is the call: "A::B::run(1)" walks A, then B. Without "::"
    // the loop does not run and the target is the given object.
    for (int i = 0; i + 1 < steps.size(); ++i)
        target = walkStep(target, steps.at(i));
    if (!target) {
        qCCritical(lcRegistry) << QStringLiteral("Object %1 not found").arg(text);
        return false;
    }
    const MethodCall call(steps.last());
    if (!call.recognized()) {
        qCCritical(lcRegistry) << target->objectName() << QStringLiteral("method %1 not recognized %1 ").arg(text);
        return false;
    }
    const QString &name = call.m_name;
    const QStringList &arguments = call.m_arguments;
    const QStringList candidates = call.candidates(target->metaObject());
    if (candidates.isEmpty()) {
        qCCritical(lcRegistry) << target->objectName() << QStringLiteral("method %1 not found").arg(name);
        return false;
    }
    // Overloads with the same number of parameters, such as set(int) and set(QString), cannot be
    // told apart by the text, so neither is called.
    if (candidates.size() > 1) {
        qCCritical(lcRegistry)
            << target->objectName()
            << QStringLiteral("too many possible methods with name %1").arg(candidates.join(QLatin1Char(',')));
        return false;
    }

    const QString signature = candidates.first();
    const int from = signature.indexOf(QLatin1Char('('));
    const QStringList typeNames
        = signature.mid(from + 1, signature.lastIndexOf(QLatin1Char(')')) - from - 1).split(QLatin1Char(','));
    QList<QByteArray> argumentTypes;
    QList<QVariant> values;
    QList<int> typeIds;
    for (int j = 0; j < typeNames.size(); ++j) {
        // The parameter list of "f()" splits into one empty name, which is no parameter.
        if (typeNames.at(j).isEmpty())
            continue;
        const QByteArray typeName = typeNames.at(j).toLatin1();
        const int typeId = QMetaType::type(typeName.constData());
        const QString argumentText = arguments.value(j);
        const QVariant value = TextValue::converted(argumentText, typeId);
        if (!value.isValid()) {
            qCCritical(lcRegistry) << target->objectName()
                                   << QStringLiteral("method %1 argument %2 refuses `%3`, not a value of type %4")
                                          .arg(name)
                                          .arg(j + 1)
                                          .arg(isSecretName(name) ? maskedSecret(argumentText) : argumentText,
                                               QString::fromLatin1(typeName));
            return false;
        }
        argumentTypes.append(typeName);
        values.append(value);
        typeIds.append(typeId);
    }

    // QGenericArgument holds only pointers to the type name and the data, so argumentTypes and
    // values must stay alive and unchanged until invokeMethod() returns. Slots left default have
    // no type name, which tells Qt where the arguments end.
    QGenericArgument generic[kMaxArguments + 1];
    int count = 0;
    for (int j = 0; j < values.size() && count < kMaxArguments; ++j) {
        if (!values.at(j).isValid()) {
            qCDebug(lcRegistry) << QStringLiteral("QVariant variable %1 is invalid").arg(values.at(j).toString());
            break;
        }
        // A QVariant parameter needs the address of the variant itself; constData() would point at
        // the value inside it.
        const void *data = typeIds.at(j) == QMetaType::QVariant ? static_cast<const void *>(&values.at(j))
                                                                : values.at(j).constData();
        generic[count++] = QGenericArgument(argumentTypes.at(j).constData(), data);
    }
    // A copy, masked for the log only; the call uses the values converted above.
    QStringList shownArguments = arguments;
    if (isSecretName(name)) {
        for (QString &argument : shownArguments)
            argument = maskedSecret(argument);
    }
    qCDebug(lcRegistry) << target->objectName() << QStringLiteral("Invoking method %1").arg(name) << "args "
                        << typeNames << "types " << typeIds << "values " << shownArguments;
    const QByteArray methodName = name.toLatin1();
    // Qt finds the method again from the name and the type names. For a target in another thread
    // the call is queued with copies of the arguments, so true does not mean that the method has
    // run.
    const bool ok = QMetaObject::invokeMethod(target, methodName.constData(), Qt::AutoConnection, generic[0],
                                              generic[1], generic[2], generic[3], generic[4], generic[5], generic[6],
                                              generic[7], generic[8], generic[9]);
    if (!ok) {
        qCCritical(lcRegistry) << target->objectName() << QStringLiteral("Invoke method %1 failed ").arg(signature);
        return false;
    }
    qCDebug(lcRegistry) << "Invoke success";
    return true;
}
