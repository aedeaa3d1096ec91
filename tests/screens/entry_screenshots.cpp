// Saves pictures of the item entry panel (two configured search rows, a looked-up item) and of the touch item
// picker with a chosen group, on the point-of-sale scenario of a file database.
#include "database/baza.h"
#include "fiscal/fiscalprinter.h"
#include "sale/poscore.h"
#include "screens/itempickerform.h"
#include "screens/itemsimplesearchform.h"

#include "screenshot.h"
#include "scriptedprompt.h"
#include "testdatabase.h"

#include <QApplication>
#include <QDir>
#include <QRadioButton>

using Screenshot::save;
using Screenshot::settle;

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("screenshots");
    QDir().mkpath(out);

    TestDatabase database(QStringLiteral("QSQLITE"));
    // Without a database there is nothing to draw, so the program ends with code 1 and saves no
    // picture.
    if (!database.open())
        return 1;
    {
        // The scenario asks its first user's password.
        ScriptedPrompt prompt;
        // The answer has to be ready before the script runs, because the question comes up inside
        // dbExecFile(). The block ends the scripted prompt right after it.
        prompt.answer(QStringLiteral("tajna"));
        Baza::instance()->dbExecFile(QStringLiteral(":/sql/sql/pos-sqlite.sql"));
    }
    Baza::instance()->dbExecFile(QStringLiteral(":/sql/sql/pos-sqlite-items.sql"));
    TestDatabase::exec(QStringLiteral("INSERT INTO collection (id, name) VALUES (1, 'Pića'), (2, 'Pekara'), "
                                      "(3, 'Slatkiši'), (4, 'Kafa')"));
    // A NULL parent puts each of the four groups at the top level; none is nested in another.
    TestDatabase::exec(QStringLiteral("INSERT INTO collection_graph (id, parent_id, child_id) VALUES "
                                      "(1, NULL, 1), (2, NULL, 2), (3, NULL, 3), (4, NULL, 4)"));
    // Group 1 holds items 1 and 2, the others one item each. The items come from the script
    // executed above.
    TestDatabase::exec(QStringLiteral("INSERT INTO collection_item (id, collection_id, item_id) VALUES "
                                      "(1, 1, 1), (2, 1, 2), (3, 2, 3), (4, 3, 5), (5, 4, 4)"));

    PosCore engine;
    // Store and company are set first, so that load() already finds them.
    engine.setStoreId(QStringLiteral("2"));
    engine.setCompanyId(QStringLiteral("1"));
    engine.load();

    auto *panel = new ItemSimpleSearchForm;
    // Each entry is a field and its label joined by a colon, with commas between entries; two
    // entries make the two search rows.
    panel->setSearchFields(QStringLiteral("part_number:kataloški broj,name:naziv"));
    panel->findChild<QRadioButton *>(QStringLiteral("radioButton_2"))->setChecked(true);
    panel->show();
    // The lookup goes by code, which is not one of the two configured fields.
    panel->searchByField(QStringLiteral("code"), QStringLiteral("104"));
    settle();
    save(panel, out + QStringLiteral("/item-entry.png"));
    delete panel;

    auto *picker = new ItemPickerForm;
    picker->setColumns(4);
    picker->setSizes(QStringLiteral("200,300"));
    picker->resize(560, 520);
    picker->show();
    // Opens the group with two items, so the picture shows more than one.
    picker->loadCollection(1);
    settle();
    save(picker, out + QStringLiteral("/item-picker.png"));
    // Deleted here, while the engine and the database still exist; both go at the end of main.
    delete picker;
    return 0;
}
