#pragma once

#include "fiscal/fpitem.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// What a Tremol reply says: the status rows by bit, the texts of the two error digits of an ACK, and the
// fields of the article, operator and report replies. Reply data are fields separated by ';'.
class TremolReply
{
    // The texts belong to the driver that shows them.
    Q_DECLARE_TR_FUNCTIONS(Tremol)

public:
    // The status rows: id (8 × status byte + bit) and name; bits without a row are not listed.
    static const QList<QPair<int, QString>> &statusRows();
    // The text of a printer (FPR) or command (CMD) error digit; an unknown one above 0 is "FPR error: ?".
    static QString fprText(int code);
    static QString cmdText(int code);

    static QList<QByteArray> fields(const QByteArray &data) { return data.split(';'); }
    // A missing one is empty.
    static QByteArray field(const QList<QByteArray> &list, int index)
    {
        return index >= 0 && index < list.size() ? list.at(index) : QByteArray();
    }

    // The article of an article-read reply: the name in two parts, the price and the tax group letter.
    static FPItem article(const QByteArray &data);

    struct Operator
    {
        int number = 0;
        QString name;
        QString password;
    };
    // An operator-read reply; a missing name is "?", a missing password the one given.
    static Operator user(const QByteArray &data, const QString &defaultPassword);

private:
    // A digit past the table reads as the printer's unknown error, whichever digit it is.
    static QString errorText(const QStringList &texts, int code);
};
