// Saves pictures of the card view of a card in a reader's field, the card editor and the card reader panel
// after three cards came, on a file database.
#include "core/clock.h"
#include "documents/card.h"
#include "documents/cardmodel.h"
#include "rfid/cardeditform.h"
#include "rfid/cardform.h"
#include "rfid/cardreader.h"
#include "rfid/cardreaderform.h"

#include "screenshot.h"
#include "testdatabase.h"

#include <QApplication>
#include <QDir>

using Screenshot::save;
using Screenshot::settle;

// Each form is built on the heap, filled, shown, settled, saved and deleted before the next one,
// so only one is open at a time. The exit code is 1 when the database does not open.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // Without an argument the pictures go to "screenshots" under the working directory.
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("screenshots");
    QDir().mkpath(out);

    TestDatabase database(QStringLiteral("QSQLITE"));
    if (!database.open())
        return 1;
    // The ids matter: the card below names subject 1 as its issuer and subject 2 as its owner.
    TestDatabase::exec(QStringLiteral("INSERT INTO subject (id, type, name) VALUES (1, 'vendor', 'Parking d.o.o.'), "
                                      "(2, 'person', 'Marko Marković')"));
    TestDatabase::exec(QStringLiteral(
        "INSERT INTO card (id, vendor_id, subject_id, code, type, name, pin, valid_from, valid_until) VALUES "
        "(1, 1, 2, '04A1B2C3D4E5F6', 'mifare', 'Markova kartica', '4321', '2023-11-02 17:05:09', "
        "'2024-11-02 17:05:09')"));
    // The clock is set to the second the card's validity starts, a year before it ends, so the
    // pictures do not depend on the day of the run.
    Clock::setNow(QDateTime(QDate(2023, 11, 2), QTime(17, 5, 9)));

    Card *card = CardModel::instance()->findCard(QStringLiteral("04A1B2C3D4E5F6"), QStringLiteral("mifare"));
    // Set before the view gets the card, since the view greys out a card that is out of the field.
    card->inField = true;
    auto *view = new CardForm;
    view->setCard(card);
    view->show();
    settle();
    save(view, out + QStringLiteral("/card-form.png"));
    delete view;

    auto *editor = new CardEditForm;
    editor->setWindowTitle(QStringLiteral("Izmjena podataka o kartici"));
    editor->setCard(card);
    editor->show();
    settle();
    save(editor, out + QStringLiteral("/card-edit-form.png"));
    delete editor;

    auto *reader = Screenshot::add<CardReader>(QStringLiteral("/rfid-ulaz"), QStringLiteral("rfid-ulaz"));
    reader->setType(QStringLiteral("mifare"));
    auto *panel = new CardReaderForm;
    panel->setViewee(QStringLiteral("/rfid-ulaz"));
    panel->show();
    // The first two codes have no row in the card table; the stored card comes last.
    reader->checkCode(QStringLiteral("DEADBEEF"));
    reader->checkCode(QStringLiteral("0A0B0C0D"));
    reader->checkCode(QStringLiteral("04A1B2C3D4E5F6"));
    settle();
    save(panel, out + QStringLiteral("/card-reader-form.png"));
    // The panel goes before the reader it views.
    delete panel;
    delete reader;
    return 0;
}
