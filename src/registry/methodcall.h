#pragma once

#include <QMetaObject>
#include <QObject>
#include <QString>
#include <QStringList>

// A method call written as text, "name(argument,argument)": which of an object's methods it means, and the
// call itself with the argument texts converted to that method's parameter types.
class MethodCall
{
public:
    // call: the text after any "::" steps. Text after the first ")" is not part of the call.
    explicit MethodCall(const QString &call);

    // "(" comes before ")"; a text without either is no call.
    bool recognized() const { return m_open < m_close; }
    QString name() const { return m_name; }
    // Percent-decoded, neither quoted nor trimmed; "f()" has one empty argument.
    QStringList arguments() const { return m_arguments; }
    // The signatures of the methods the call can mean, in the meta-object's order, each once: exactly the
    // call for "f()", else the name with as many parameters as there are arguments.
    QStringList candidates(const QMetaObject *meta) const;

    // Walks the "::" steps of text from object and calls the one method the rest names. False, with a
    // critical line, when there is no such object or method, an argument is no value of its type, or Qt
    // refuses the call; true once the call is made or queued to the object's thread.
    static bool invoke(QObject *object, const QString &text);
    // One step of a "::" walk: the object itself when it is of the class, else its companion, else null.
    static QObject *walkStep(QObject *from, const QString &name);

private:
    QString m_call;
    int m_open;
    int m_close;
    QString m_name;
    QStringList m_arguments;
};
