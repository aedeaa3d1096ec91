// Saves a picture of the login dialog over a small user table.
#include "database/baza.h"
#include "scriptedprompt.h"
#include "users/prijava.h"
#include "users/user.h"

#include "screenshot.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QSqlQuery>
#include <QTemporaryDir>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("screenshots");
    QDir().mkpath(out);
    QFile style(QStringLiteral(":/style/pos.qss"));
    if (style.open(QIODevice::ReadOnly))
        app.setStyleSheet(QString::fromUtf8(style.readAll()));

    QTemporaryDir folder;
    Baza::dbType = QStringLiteral("QSQLITE");
    Baza::dbName = QDir(folder.path()).filePath(QStringLiteral("kasa.db"));
    {
        ScriptedPrompt prompt;
        prompt.answer(QStringLiteral("none"));
        if (!Baza::instance()->dbConnect())
            return 1;
    }
    QSqlQuery query;
    query.exec(QStringLiteral("INSERT INTO user (username, password_hash) VALUES ('ana', '%1'), ('bojan', '%1'), "
                              "('marija', '%1')")
                   .arg(User::passwordDigest(QStringLiteral("x"))));

    Prijava dialog;
    dialog.findChild<QLineEdit *>(QStringLiteral("Korisnik"))->setText(QStringLiteral("ana"));
    dialog.findChild<QLineEdit *>(QStringLiteral("Lozinka"))->setText(QStringLiteral("pogresna"));
    dialog.show();
    QMetaObject::invokeMethod(&dialog, "on_Prijavi_clicked");
    Screenshot::settle();
    Screenshot::save(&dialog, QDir(out).filePath(QStringLiteral("prijava.png")));
    return 0;
}
