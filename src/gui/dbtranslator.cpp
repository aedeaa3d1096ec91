/*
 * Looks texts up in a map in memory that loadDb fills from the database. translate marks a text
 * that has no translation; on the first miss it also stores an empty entry, logs the text and has
 * append write a row, directly or queued to the translator's thread. m_mutex guards the map and is
 * not recursive, so it must be free before anything that may translate or log.
 */
#include "dbtranslator.h"

#include "gui/guilog.h"

#include <QMetaObject>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlRecord>
#include <QSqlTableModel>
#include <QThread>

DBTranslator::DBTranslator(QObject *parent)
    : QTranslator(parent)
{
    loadDb(QStringLiteral("en"));
}

// Merges the table into the map: a row replaces the entry with the same context, comment and text,
// and entries without a row stay.
void DBTranslator::loadDb(QString language)
{
    Q_UNUSED(language)
    QSqlTableModel model(nullptr, QSqlDatabase::database());
    model.setTable(QStringLiteral("translation"));
    if (!model.select()) {
        qCWarning(lcGui).noquote() << tr("translation table not found");
        return;
    }
    // An SQL model may fetch its rows in batches, and rowCount counts only those fetched, so all
    // are loaded before the loop.
    while (model.canFetchMore())
        model.fetchMore();
    for (int row = 0; row < model.rowCount(); ++row) {
        const QSqlRecord record = model.record(row);
        const QString context = record.value(QStringLiteral("context")).toString();
        const QString comment = record.value(QStringLiteral("comment")).toString();
        const QString text = record.value(QStringLiteral("text")).toString();
        const QString translation = record.value(QStringLiteral("translation")).toString();
        {
            QMutexLocker lock(&m_mutex);
            m_texts[context][comment][text] = translation;
        }
        qCWarning(lcGui).noquote() << context << comment << text << translation;
    }
}

void DBTranslator::insertTranslation(QString c, QString d, QString t, QString value)
{
    QMutexLocker lock(&m_mutex);
    m_texts[c][d][t] = value;
}

// Works on its own copy of the text. "Save" becomes "Sâvê"; placeholders such as %1 hold no vowel
// and survive for arg.
QString DBTranslator::marked(QString text)
{
    return text.replace(QLatin1Char('a'), QChar(0x00E2))
        .replace(QLatin1Char('e'), QChar(0x00EA))
        .replace(QLatin1Char('i'), QChar(0x00EE))
        .replace(QLatin1Char('o'), QChar(0x00F4))
        .replace(QLatin1Char('u'), QChar(0x00FB));
}

QString DBTranslator::translate(const char *context, const char *sourceText, const char *disambiguation, int) const
{
    // A missing text counts as an empty one, not a null one, also in the row appended for it.
    const QString c = QString::fromUtf8(context ? context : "");
    const QString t = QString::fromUtf8(sourceText ? sourceText : "");
    const QString d = QString::fromUtf8(disambiguation ? disambiguation : "");
    QString result;
    bool miss = false;
    {
        QMutexLocker lock(&m_mutex);
        // operator[] makes the inner maps when they are missing, which is why a const lookup still
        // writes to m_texts.
        QMap<QString, QString> &texts = m_texts[c][d];
        const auto found = texts.constFind(t);
        if (found != texts.cend()) {
            result = found.value();
        } else {
            // Stored before anything else, so that translating the warning below cannot come back here.
            texts.insert(t, QString());
            miss = true;
        }
    }
    if (miss) {
        // The lock is free again: the warning's own text is translated through this translator too.
        qCWarning(lcGui).noquote() << tr("Translation needed %1 %2 %3").arg(c, d, t);
        // A queued call carries copies of the three strings, and with self as its context it is
        // dropped if the translator is destroyed first.
        auto *self = const_cast<DBTranslator *>(this);
        if (QThread::currentThread() == thread())
            self->append(c, d, t);
        else
            QMetaObject::invokeMethod(
                self, [self, c, d, t] { self->append(c, d, t); }, Qt::QueuedConnection);
    }
    // Known texts with an empty translation end here too: they are shown marked but cause no new
    // row.
    if (!result.isEmpty())
        return result;
    return marked(t);
}

void DBTranslator::append(const QString &context, const QString &disambiguation, const QString &sourceText)
{
    QSqlTableModel model(nullptr, QSqlDatabase::database());
    model.setTable(QStringLiteral("translation"));
    model.setEditStrategy(QSqlTableModel::OnManualSubmit);
    model.select();
    QSqlRecord record = model.record();
    record.setValue(QStringLiteral("language"), QStringLiteral("en"));
    record.setValue(QStringLiteral("context"), context);
    record.setValue(QStringLiteral("comment"), disambiguation);
    record.setValue(QStringLiteral("text"), sourceText);
    record.setValue(QStringLiteral("translation"), QLatin1String(""));
    // Columns left unset keep their defaults, the id among them.
    for (int i = 0; i < record.count(); ++i)
        record.setGenerated(i, !record.isNull(i));
    if (!model.insertRecord(-1, record) || !model.submitAll())
        qCWarning(lcGui).noquote() << model.lastError().text();
}
