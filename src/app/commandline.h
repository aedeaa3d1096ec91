#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// What the command line asks of this start. Options that are not given keep these defaults.
struct CommandLine
{
    bool help = false;
    bool single = true;
    bool noGui = false;
    bool dbInit = false;
    QString qss = QStringLiteral(":/style/pos.qss");
    // Database and loader settings; a null text means the option was not given.
    QString dbType;
    QString dbName;
    QString dbHost;
    QString dbUsername;
    QString dbPassword;
    QString active;
    QList<QPair<QString, QString>> properties;
    // Arguments that began a step of the scan, as they are echoed on standard output.
    QStringList echoed;

    static CommandLine parse(const QStringList &arguments);
    static QPair<QString, QString> property(const QString &text);
};
