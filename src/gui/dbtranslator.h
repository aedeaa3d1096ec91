#pragma once

#include <QMap>
#include <QMutex>
#include <QString>
#include <QTranslator>

// Translator fed from table "translation" of the default connection: texts it does not know are appended to
// the table with an empty translation and shown marked, every lower-case vowel with a circumflex.
class DBTranslator : public QTranslator
{
    Q_OBJECT

public:
    explicit DBTranslator(QObject *parent = nullptr);

    void loadDb(QString language);
    // Asked from any thread; the table is written only on the translator's own thread.
    QString translate(const char *context, const char *sourceText, const char *disambiguation = nullptr,
                      int n = -1) const override;

    // The text with every lower-case vowel marked: "Cancel" becomes "Câncêl".
    static QString marked(QString text);

public slots:
    void insertTranslation(QString c, QString d, QString t, QString value);

private:
    void append(const QString &context, const QString &disambiguation, const QString &sourceText);

    // context -> disambiguation -> source text -> translation
    using Texts = QMap<QString, QMap<QString, QMap<QString, QString>>>;
    mutable QMutex m_mutex;
    mutable Texts m_texts;
};
