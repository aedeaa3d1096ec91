// Saves pictures of the login dialog and the user forms over a small user table.
#include "database/baza.h"
#include "scriptedprompt.h"
#include "users/korisnici.h"
#include "users/korisnik.h"
#include "users/prijava.h"
#include "users/promjenalozinke.h"
#include "users/shiftform.h"
#include "users/user.h"

#include "screenshot.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QSqlQuery>
#include <QTemporaryDir>

// Returns 1 when the database cannot be opened, before any form is built.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("screenshots");
    QDir().mkpath(out);
    QFile style(QStringLiteral(":/style/pos.qss"));
    if (style.open(QIODevice::ReadOnly))
        app.setStyleSheet(QString::fromUtf8(style.readAll()));

    QTemporaryDir folder;
    // Both settings are made before dbConnect() so that it opens a file in the temporary folder,
    // which is removed when folder goes out of scope.
    Baza::dbType = QStringLiteral("QSQLITE");
    Baza::dbName = QDir(folder.path()).filePath(QStringLiteral("kasa.db"));
    {
        // The prompt lives for this block only: the answer "none" is there for dbConnect() and
        // gone before a form opens.
        ScriptedPrompt prompt;
        prompt.answer(QStringLiteral("none"));
        if (!Baza::instance()->dbConnect())
            return 1;
    }
    QSqlQuery query;
    // One arg() call replaces all three %1 marks, so ana, bojan and marija share the digest of
    // "x".
    query.exec(QStringLiteral("INSERT INTO user (username, password_hash) VALUES ('ana', '%1'), ('bojan', '%1'), "
                              "('marija', '%1')")
                   .arg(User::passwordDigest(QStringLiteral("x"))));

    // No `end` is given, so the shift stays open while the forms are drawn.
    query.exec(QStringLiteral("INSERT INTO shift (user_id, `start`) VALUES (1, '2026-12-17 08:00:00')"));
    query.exec(QStringLiteral("INSERT INTO shift_user (shift_id, user_id) VALUES (1, 2)"));

    Korisnici users;
    users.show();
    Screenshot::settle();
    Screenshot::save(&users, QDir(out).filePath(QStringLiteral("korisnici.png")));

    Korisnik current;
    current.load(1);
    PromjenaLozinke password(nullptr);
    // The form is on the stack, so Qt must not delete it when it closes.
    password.setAttribute(Qt::WA_DeleteOnClose, false);
    password.setKorisnik(&current);
    password.show();
    Screenshot::settle();
    Screenshot::save(&password, QDir(out).filePath(QStringLiteral("promjena-lozinke.png")));

    ShiftForm staff;
    staff.show();
    Screenshot::settle();
    Screenshot::save(&staff, QDir(out).filePath(QStringLiteral("smjena.png")));

    Prijava dialog;
    dialog.findChild<QLineEdit *>(QStringLiteral("Korisnik"))->setText(QStringLiteral("ana"));
    // The stored password is "x", so this one does not match and the picture shows a refused
    // login.
    dialog.findChild<QLineEdit *>(QStringLiteral("Lozinka"))->setText(QStringLiteral("pogresna"));
    dialog.show();
    // The slot is called by name and runs directly in this thread, so its effect is there before
    // the picture is saved.
    QMetaObject::invokeMethod(&dialog, "on_Prijavi_clicked");
    Screenshot::settle();
    Screenshot::save(&dialog, QDir(out).filePath(QStringLiteral("prijava.png")));
    return 0;
}
