/*
 * Turns the argument list into a CommandLine in one pass from left to right; main then applies the
 * result to the database and registry settings. Text that matches no option, the program name
 * included, is echoed and otherwise ignored.
 */
#include "commandline.h"

CommandLine CommandLine::parse(const QStringList &arguments)
{
    CommandLine line;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        line.echoed.append(argument);
        const bool hasValue = i + 1 < arguments.size();
        // Moves i itself, so a value is neither read as an option nor echoed: of "--db-password x"
        // only the option reaches standard output. An option that ends the line keeps its default.
        auto take = [&](QString &setting) {
            if (hasValue)
                setting = arguments.at(++i);
        };
        if (argument == QLatin1String("--help")) {
            // The rest of the line is not read: "--help --no-gui" leaves noGui false.
            line.help = true;
            return line;
        } else if (argument == QLatin1String("--db-init")) {
            line.dbInit = true;
        } else if (argument == QLatin1String("--single")) {
            line.single = true;
        } else if (argument == QLatin1String("--multiple")) {
            line.single = false;
        } else if (argument == QLatin1String("--no-gui")) {
            line.noGui = true;
        } else if (argument == QLatin1String("--db-type")) {
            take(line.dbType);
            line.dbType = line.dbType.toUpper();
        } else if (argument == QLatin1String("--db-name")) {
            take(line.dbName);
        } else if (argument == QLatin1String("--db-host")) {
            take(line.dbHost);
        } else if (argument == QLatin1String("--db-username")) {
            take(line.dbUsername);
        } else if (argument == QLatin1String("--db-password")) {
            take(line.dbPassword);
        } else if (argument == QLatin1String("--qss")) {
            take(line.qss);
        } else if (argument == QLatin1String("--active")) {
            take(line.active);
        } else if (argument == QLatin1String("--property")) {
            if (hasValue)
                line.properties.append(property(arguments.at(++i)));
        }
    }
    return line;
}

QPair<QString, QString> CommandLine::property(const QString &text)
{
    // "id:7" gives the pair id and 7; text without a colon is a single part and becomes both name
    // and value.
    const QStringList parts = text.split(QLatin1Char(':'));
    return qMakePair(parts.first(), parts.last());
}
