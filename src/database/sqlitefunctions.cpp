/*
 * Adds now, lower, upper, like and md5 to an SQLite connection as SQL functions. install() takes
 * the raw handle from the Qt driver and registers them, and s_installed, guarded by s_mutex,
 * remembers which handles are done. SQLite then calls the functions while it runs statements. When
 * it drops now, it calls forget, which removes the handle, so a later connection at the same
 * address gets the functions again.
 */
#include "sqlitefunctions.h"
#include "database/databaselog.h"

#include "core/clock.h"

#include <QCryptographicHash>
#include <QMutex>
#include <QSet>
#include <QSqlDriver>
#include <QVector>

#include <sqlite3.h>

namespace {

QMutex s_mutex;
// Handles that carry the functions; a handle leaves the set when SQLite closes it.
QSet<sqlite3 *> s_installed;

// The text is asked for before its length: sqlite3_value_text may convert the value to UTF-8, and
// the byte count has to be that of the converted form.
QString textOf(sqlite3_value *value)
{
    const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(value));
    return QString::fromUtf8(text, sqlite3_value_bytes(value));
}

void resultText(sqlite3_context *context, const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes at once; utf8 is gone when this function
    // returns.
    sqlite3_result_text(context, utf8.constData(), utf8.size(), SQLITE_TRANSIENT);
}

// Local time to the second as text, such as 2024-03-05 10:20:30. It is registered without
// SQLITE_DETERMINISTIC, unlike the others, because its result changes between calls.
void now(sqlite3_context *context, int, sqlite3_value **)
{
    resultText(context, Clock::now().toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
}

// Qt also converts letters beyond ASCII, such as Č to č, which SQLite's own lower leaves alone by
// default.
void lower(sqlite3_context *context, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return sqlite3_result_null(context);
    resultText(context, textOf(argv[0]).toLower());
}

void upper(sqlite3_context *context, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return sqlite3_result_null(context);
    resultText(context, textOf(argv[0]).toUpper());
}

// Whether text from at matches pattern from p: "%" any run, "_" one character, escape makes the next one literal.
bool matches(const QVector<uint> &pattern, int p, const QVector<uint> &text, int at, uint escape)
{
    while (p < pattern.size()) {
        const uint c = pattern.at(p);
        // Tested before the wildcards, so an escaped % stands for itself: with ! as escape, 50!%
        // matches 50% but not 50x. An escape that ends the pattern matches nothing.
        if (c == escape) {
            if (p + 1 >= pattern.size() || at >= text.size() || text.at(at) != pattern.at(p + 1))
                return false;
            p += 2;
            ++at;
        } else if (c == '%') {
            // A run of % means the same as one; skipping it here saves a level of recursion for
            // each.
            while (p < pattern.size() && pattern.at(p) == '%')
                ++p;
            if (p == pattern.size())
                return true;
            // Tries the rest of the pattern at each later position. For %na on banana, position 2
            // matches na but leaves text over, so it fails; position 4 reaches the end and
            // succeeds.
            for (int from = at; from <= text.size(); ++from) {
                if (matches(pattern, p, text, from, escape))
                    return true;
            }
            return false;
        } else if (c == '_') {
            if (at >= text.size())
                return false;
            ++p;
            ++at;
        } else {
            if (at >= text.size() || text.at(at) != c)
                return false;
            ++p;
            ++at;
        }
    }
    // The pattern is used up, so the text must be too: ab does not match abc.
    return at == text.size();
}

// like(pattern, text[, escape]): what "text LIKE pattern [ESCAPE escape]" runs.
void like(sqlite3_context *context, int argc, sqlite3_value **argv)
{
    // As in SQL, a NULL argument makes the result NULL, not false.
    for (int i = 0; i < argc; ++i) {
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL)
            return sqlite3_result_null(context);
    }
    // No Unicode character has this value, so with two arguments nothing in the pattern counts as
    // an escape.
    uint escape = 0xFFFFFFFF;
    if (argc == 3) {
        const QVector<uint> given = textOf(argv[2]).toUcs4();
        if (given.size() != 1) {
            sqlite3_result_error(context, "ESCAPE expression must be a single character", -1);
            return;
        }
        // Lowered because the pattern is lowered too; an escape given as X would otherwise not be
        // found in it.
        escape = QString::fromUcs4(&given.first(), 1).toLower().toUcs4().value(0, given.first());
    }
    // Lowering both sides makes the match ignore case. UCS-4 gives one element per code point, so
    // _ also takes a character that QString holds as a surrogate pair.
    const QVector<uint> pattern = textOf(argv[0]).toLower().toUcs4();
    const QVector<uint> text = textOf(argv[1]).toLower().toUcs4();
    sqlite3_result_int(context, matches(pattern, 0, text, 0, escape) ? 1 : 0);
}

// The digest the login compares passwords with, so that a scenario stores its first user's password as MD5()
// does on a server.
void md5(sqlite3_context *context, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return sqlite3_result_null(context);
    const auto *bytes = static_cast<const char *>(sqlite3_value_blob(argv[0]));
    // The value's bytes are hashed as they are, without a detour through QString; the result is 32
    // lower-case hex digits.
    const QByteArray digest
        = QCryptographicHash::hash(QByteArray(bytes, sqlite3_value_bytes(argv[0])), QCryptographicHash::Md5).toHex();
    sqlite3_result_text(context, digest.constData(), digest.size(), SQLITE_TRANSIENT);
}

// SQLite also calls this when now is replaced or its registration fails. The pointer serves only
// as a key and is not followed.
void forget(void *handle)
{
    QMutexLocker lock(&s_mutex);
    s_installed.remove(static_cast<sqlite3 *>(handle));
}

} // namespace

void SqliteFunctions::install(const QSqlDatabase &db)
{
    if (!db.isOpen() || db.driverName() != QLatin1String("QSQLITE") || !db.driver())
        return;
    const QVariant handle = db.driver()->handle();
    // The type name is checked before the cast below, which reads the variant's storage as an
    // sqlite3 pointer.
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return;
    // constData() points at the stored pointer, not at the connection, hence the extra
    // dereference.
    sqlite3 *sqlite = *static_cast<sqlite3 *const *>(handle.constData());
    if (!sqlite)
        return;
    {
        QMutexLocker lock(&s_mutex);
        if (s_installed.contains(sqlite))
            return;
    }
    // Unlocked: replacing a function of an earlier, partial install calls forget. A handle serves one thread.
    const int text = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    // The handle is forgotten when SQLite drops NOW() as it closes the connection.
    const bool installed
        = sqlite3_create_function_v2(sqlite, "now", 0, SQLITE_UTF8, sqlite, now, nullptr, nullptr, forget) == SQLITE_OK
        && sqlite3_create_function_v2(sqlite, "lower", 1, text, nullptr, lower, nullptr, nullptr, nullptr) == SQLITE_OK
        && sqlite3_create_function_v2(sqlite, "upper", 1, text, nullptr, upper, nullptr, nullptr, nullptr) == SQLITE_OK
        && sqlite3_create_function_v2(sqlite, "like", 2, text, nullptr, like, nullptr, nullptr, nullptr) == SQLITE_OK
        && sqlite3_create_function_v2(sqlite, "like", 3, text, nullptr, like, nullptr, nullptr, nullptr) == SQLITE_OK
        && sqlite3_create_function_v2(sqlite, "md5", 1, text, nullptr, md5, nullptr, nullptr, nullptr) == SQLITE_OK;
    // The chain stops at the first failure and the handle stays out of the set, so the next
    // install() registers all of them again.
    if (!installed) {
        qCWarning(lcDatabase) << "SqliteFunctions" << db.connectionName() << "Funkcije nisu dodate"
                              << sqlite3_errmsg(sqlite);
        return;
    }
    QMutexLocker lock(&s_mutex);
    s_installed.insert(sqlite);
}
