#pragma once

#include <QCoreApplication>
#include <QStringList>

// The program and arguments that run this test class again, in a child process. A folder's test
// classes share one program, which takes the class's name first.
namespace testprogram {

inline QString program()
{
    return QCoreApplication::applicationFilePath();
}

inline QStringList arguments(const QStringList &testArguments)
{
    const QString testClass = qEnvironmentVariable("KASA_TEST_CLASS");
    if (testClass.isEmpty())
        return testArguments;
    return QStringList { testClass } + testArguments;
}

} // namespace testprogram
