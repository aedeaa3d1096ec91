/*
 * Works on script text by plain searching and cutting, without parsing the SQL. placeholders()
 * gives the keys, which go back unchanged into substitute() or substituteSecret(), and
 * statements() cuts the text into pieces that cutInQuotes() can test. Nothing is kept between
 * calls.
 */
#include "sqlscript.h"
#include "database/databaselog.h"

#include "core/secret.h"

#include <QDebug>
#include <QRegularExpression>

QList<SqlScript::Placeholder> SqlScript::placeholders(const QString &text)
{
    // The shortest match is taken, so "{{a}} {{b}}" gives a and b, not one long key. The dot
    // matches no line break: a placeholder must stand on one line.
    static const QRegularExpression pattern(QStringLiteral("\\{\\{(.*?)\\}\\}"));
    QList<Placeholder> found;
    QStringList keys;
    auto matches = pattern.globalMatch(text);
    while (matches.hasNext()) {
        const QString key = matches.next().captured(1);
        if (keys.contains(key))
            continue;
        keys.append(key);
        Placeholder placeholder;
        placeholder.key = key;
        placeholder.label = key;
        if (key.contains(QLatin1Char('~'))) {
            const QStringList parts = key.split(QLatin1Char('~'));
            placeholder.label = parts.at(0);
            placeholder.value = parts.at(1);
        }
        // The star is looked for before the exclamation mark, so a label with both must begin
        // "*!". "{{*Pin~12}}" gives the label Pin, the value 12 and secret set, while the key
        // stays "*Pin~12".
        if (placeholder.label.startsWith(QLatin1Char('*'))) {
            placeholder.label.remove(0, 1);
            placeholder.secret = true;
        }
        if (placeholder.label.startsWith(QLatin1Char('!')))
            placeholder.label.remove(0, 1);
        found.append(placeholder);
    }
    return found;
}

// The key must be whole, with its marks and default: "{{Size~5}}" is found by "Size~5", not by
// "Size".
QString SqlScript::substitute(const QString &text, const QString &key, const QString &value)
{
    QString result = text;
    return result.replace(QStringLiteral("{{") + key + QStringLiteral("}}"), value, Qt::CaseSensitive);
}

QString SqlScript::substituteSecret(const QString &text, const QString &key, const QString &value)
{
    QString result = text;
    // The quoted form must go first; substitute() would otherwise put the plain value between the
    // quotes.
    result.replace(QStringLiteral("'{{") + key + QStringLiteral("}}'"), secretLiteral(value), Qt::CaseSensitive);
    return substitute(result, key, value);
}

QString SqlScript::secretLiteral(const QString &value)
{
    // The value ab' has the bytes 61 62 27 and becomes X'616227'.
    return QStringLiteral("X'") + QString::fromLatin1(value.toUtf8().toHex()) + QLatin1Char('\'');
}

// Blank pieces are kept for the caller to skip: "a;DELIMITER //", a line break and "b//" give "a",
// an empty piece, a blank, "b" after its line break, and an empty piece.
QStringList SqlScript::statements(const QString &text, const QString &delimiter)
{
    static const QRegularExpression lineBreaks(QStringLiteral("[\\r\\n]"));
    const QStringList sections = text.split(QStringLiteral("DELIMITER"), Qt::KeepEmptyParts, Qt::CaseSensitive);
    QStringList result;
    QString current = delimiter;
    for (int i = 0; i < sections.size(); ++i) {
        const QString &section = sections.at(i);
        // Splitting at an empty string would cut between all characters, so the section stays
        // whole.
        if (current.isEmpty())
            result.append(section);
        else
            result.append(section.split(current, Qt::KeepEmptyParts, Qt::CaseSensitive));
        if (i + 1 >= sections.size())
            break;
        // The next section's first non-empty line names its delimiter; the line itself stays in the
        // section, where cutting at the new delimiter leaves only blanks of it.
        QString next;
        const QStringList lines = sections.at(i + 1).split(lineBreaks, Qt::SkipEmptyParts);
        for (const QString &line : lines) {
            if (!line.trimmed().isEmpty()) {
                next = line.trimmed();
                break;
            }
        }
        if (next.isEmpty())
            qCWarning(lcDatabase) << "DELIMITER bez novog granicnika, ostaje" << current;
        else
            current = next;
    }
    return result;
}

bool SqlScript::cutInQuotes(const QByteArray &statement)
{
    // A doubled quote keeps the count even: 'it''s' has four.
    return statement.count('"') % 2 != 0 || statement.count('\'') % 2 != 0;
}

QString SqlScript::masked(QString text, const QStringList &secrets)
{
    for (const QString &secret : secrets) {
        // An empty search text matches at every position, and the mask would be inserted
        // throughout.
        if (!secret.isEmpty())
            text.replace(secret, maskedSecret(secret));
    }
    return text;
}
