#pragma once

#include "readerdatabase.h"
#include "testdatabase.h"

#include <QApplication>
#include <QObject>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>

// Runs f on the first visible top-level widget of the class once it shows, from inside the event loop that
// shows it (a modal dialog's own).
template<class T> void whenShown(std::function<void(T *)> f)
{
    auto *timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, f] {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            auto *shown = qobject_cast<T *>(widget);
            if (shown && shown->isVisible()) {
                timer->stop();
                timer->deleteLater();
                f(shown);
                return;
            }
        }
    });
    timer->start();
}

// The database of a card form test on SQLite: the issuers "Firma" (1, vendor) and "Druga firma" (3, Vendor
// shop), the person "Marko" (2), Marko's card "A1" (1, mifare, with a pin) and the ownerless card "F1" (2, uhf).
inline bool openFormDatabase(ReaderDatabase &database)
{
    if (!database.open(QStringLiteral("QSQLITE")))
        return false;
    const bool filled
        = TestDatabase::exec(QStringLiteral("INSERT INTO subject (id, type, name) VALUES (1, 'vendor', 'Firma'), "
                                            "(2, 'person', 'Marko'), (3, 'Vendor shop', 'Druga firma')"))
        && TestDatabase::exec(QStringLiteral(
            "INSERT INTO card (id, vendor_id, subject_id, code, type, name, pin, valid_from, valid_until) VALUES "
            "(1, 1, 2, 'A1', 'mifare', 'Markova', '4321', '2023-11-02 17:05:09', NULL), "
            "(2, NULL, NULL, 'F1', 'uhf', 'Slobodna', NULL, NULL, NULL)"));
    if (!filled)
        QTest::qFail("the cards were not stored", __FILE__, __LINE__);
    return filled;
}
