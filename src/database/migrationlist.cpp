/*
 * Holds the ordered list of MySQL schema changes, each entry a version, a separator and its SQL.
 * build() makes the list, entries() hands out one lasting copy and lastVersion() reads its end, so
 * the order of the entries matters: later statements use tables, columns and rows that earlier
 * ones leave behind. The last entry is joined from two pieces of SQL, which lets
 * objectConfigScriptKeepingConfig() return the same change without its column drop.
 * withoutAddedConstraints() filters such a text. Nothing here runs SQL.
 */
#include "migrationlist.h"

#include <QRegularExpression>

// The entry of this version has no SQL in build(), so whoever applies the list must recognise it
// by this constant. Being a plain pointer to a literal, it is set before any dynamic
// initialisation, so build() can read it even when called while other static objects are being
// constructed.
const char *const MigrationList::reportsVersion = "20180920121929";
// Names the last entry, whose SQL exists in two forms: the full one in build() and the one from
// objectConfigScriptKeepingConfig(). A caller can compare versions with it to decide which form
// applies.
const char *const MigrationList::objectConfigVersion = "20181228111643";

namespace {

// Dropping the column discards its contents for good, so anything still needed from `config` has
// to be read before this runs. The statement ends with a semicolon and a line break because
// objectPropertyChanges is appended directly to it; without them the two would run together into
// one invalid statement.
const char *const dropObjectConfig = "ALTER TABLE `object` DROP `config`;\n";

// Neither statement reads `config`, so they work the same whether or not the column has been
// dropped. The foreign key makes deleting an object delete its properties too; with foreign key
// checks on, MySQL refuses to add it while a property row points to a missing object. The UPDATE
// renames a property only for objects of class PosSync, so a 'subjectId' of another class keeps
// its name. The text goes through fromLatin1() and must stay plain ASCII: a letter such as č would
// turn into two wrong characters.
const char *const objectPropertyChanges
    = "ALTER TABLE `object_property` ADD CONSTRAINT `object_property_object_id_fk` FOREIGN KEY (`object_id`) "
      "REFERENCES `object` (`id`) ON DELETE CASCADE ON UPDATE CASCADE;\n"
      "UPDATE `object_property` SET `name` = 'storeId' WHERE `name` = 'subjectId' AND `object_id` IN "
      "(SELECT `id` FROM `object` WHERE `class` = 'PosSync');\n";

// Versions are strings of 14 digits, so comparing them as text orders them as numbers, provided a
// new one has the same length. The entries stand in ascending order, and a new one belongs at the
// end with a higher version, since lastVersion() takes whichever stands last. Some SQL contains
// letters outside ASCII, such as č, so this file must be saved and compiled as UTF-8. MySQL
// commits implicitly at each ALTER, CREATE or RENAME TABLE, so an entry that fails halfway cannot
// be rolled back as a whole.
QList<MigrationList::Entry> build()
{
    // The separator of entries whose statements each end with a semicolon. No quoted text in the
    // list contains one, and a new entry must keep to that, or a cut at the semicolons would fall
    // inside a string. A cut there also leaves an empty last piece, as these texts end with the
    // separator.
    const QString semicolon = QStringLiteral(";");
    // The separator member of entries meant as one text. Most of them are a single statement
    // without a final semicolon, but the one that rebuilds the foreign keys of `stock` has four
    // statements in its one text.
    const QString whole;
    // The order carries dependencies. `document_type` is created before its columns and rows are
    // added, and rows are updated by the fixed ids 1 to 3 they were inserted with. `stock` gets
    // `size` and `color` before it becomes `item_stock` with a unique key over them. Inserts name
    // the column `client` because it becomes `customer` only later, and the REPLACE in `config`
    // precedes the drop of that column. For `started_at`, closure 2 takes the `closed_at` of
    // closure 1, while the first closure gets NULL, as MAX finds no earlier row.
    return {
        { QStringLiteral("20170710170324"), whole,
          QStringLiteral("ALTER TABLE `migration` ADD `query` VARCHAR(4000) NULL AFTER `apply_time`") },
        { QStringLiteral("20170712150328"), whole,
          QStringLiteral("ALTER TABLE `payment` ADD `received` DECIMAL(10,2) NULL DEFAULT NULL AFTER `type`") },
        { QStringLiteral("20170801181533"), whole,
          QStringLiteral("ALTER TABLE `stock` CHANGE `count` `quantity` DECIMAL(10,2) NOT NULL") },
        { QStringLiteral("20170810152241"), whole,
          QStringLiteral("ALTER TABLE `stock` DROP FOREIGN KEY `stock_item_fk`;\n"
                         "ALTER TABLE `stock` ADD CONSTRAINT `stock_item_fk` FOREIGN KEY (`item_id`) REFERENCES "
                         "`item` (`id`) ON DELETE CASCADE ON UPDATE CASCADE;\n"
                         "ALTER TABLE `stock` DROP FOREIGN KEY `stock_subject_fk`;\n"
                         "ALTER TABLE `stock` ADD CONSTRAINT `stock_subject_fk` FOREIGN KEY (`subject_id`) REFERENCES "
                         "`subject` (`id`) ON DELETE CASCADE ON UPDATE CASCADE;") },
        { QStringLiteral("20170922104144"), semicolon,
          QStringLiteral("ALTER TABLE `fiscal_closure` CHANGE `closed_on` `closed_at` DATETIME NOT NULL;\n"
                         "ALTER TABLE `fiscal_closure` ADD `started_at` DATETIME NULL AFTER `total`;\n"
                         "UPDATE `fiscal_closure` SET `started_at` = (SELECT MAX(`earlier`.`closed_at`) FROM "
                         "(SELECT `id`, `closed_at` FROM `fiscal_closure`) AS `earlier` WHERE `earlier`.`id` < "
                         "`fiscal_closure`.`id`);") },
        { QStringLiteral("20170926154146"), whole,
          QStringLiteral("ALTER TABLE `document` CHANGE `description` `description` VARCHAR(255) CHARACTER SET utf8 "
                         "COLLATE utf8_bin NULL DEFAULT NULL") },
        { QStringLiteral("20171011123847"), semicolon,
          QStringLiteral(
              "CREATE TABLE `document_type` (`id` INT NOT NULL AUTO_INCREMENT, `name` VARCHAR(45) NOT NULL, "
              "`type` VARCHAR(45) NOT NULL, `client` INT NOT NULL, `stock` INT NOT NULL, `payment` INT NOT NULL, "
              "`code` INT NOT NULL, `report` INT NOT NULL, `fiscal` INT NOT NULL, `sync` INT NOT NULL, "
              "PRIMARY KEY (`id`)) ENGINE = InnoDB;\n"
              "INSERT INTO `document_type` (`id`, `name`, `type`, `client`, `stock`, `payment`, `code`, `report`, "
              "`fiscal`, `sync`) VALUES (1, 'Fiskalni račun', 'invoice', 0, -1, 1, 1, 0, 1, 1), "
              "(2, 'Račun bez PDV-a', 'invoice', 1, -1, 1, 1, 1, 1, 1);\n"
              "ALTER TABLE `document` ADD `type_id` INT NULL AFTER `type`, ADD INDEX (`type`), ADD INDEX (`type_id`);\n"
              "ALTER TABLE `document` ADD CONSTRAINT `type_id_fk` FOREIGN KEY (`type_id`) REFERENCES "
              "`document_type` (`id`) ON DELETE RESTRICT ON UPDATE RESTRICT;\n"
              "UPDATE `document` SET `type_id` = 1 WHERE `type_id` IS NULL;") },
        { QStringLiteral("20171025104951"), semicolon,
          QStringLiteral("ALTER TABLE `document_type` ADD `note` VARCHAR(4000) NULL AFTER `sync`;\n"
                         "UPDATE `document_type` SET `note` = '' WHERE `id` = 1;\n"
                         "UPDATE `document_type` SET `note` = 'Kupac je na osnovu cl. 25 stav 1 tacka 8 Zakona o "
                         "PDV-u oslobodjen pdv-a na osnovu identifikacione kartice' WHERE `id` = 2;") },
        { QStringLiteral("20180201170909"), semicolon,
          QStringLiteral("ALTER TABLE `document_item` ADD `delivery` DECIMAL(10,3) NOT NULL DEFAULT '0' AFTER "
                         "`discount`;\n"
                         "ALTER TABLE `document_item_discount` CHANGE `name` `name` VARCHAR(255) CHARACTER SET utf8 "
                         "COLLATE utf8_general_ci NOT NULL;") },
        { QStringLiteral("20180206153811"), semicolon,
          QStringLiteral("ALTER TABLE `access` ADD `duration` INT NULL AFTER `access_time`;") },
        { QStringLiteral("20180218025313"), semicolon,
          QStringLiteral(
              "CREATE TABLE `access` (`id` bigint(20) NOT NULL, `access_id` bigint(20) DEFAULT NULL, "
              "`subject_id` int(11) NOT NULL, `user_id` int(11) DEFAULT NULL, `document_id` bigint(20) DEFAULT NULL, "
              "`gate_id` int(11) DEFAULT NULL, `enter_area_id` int(11) DEFAULT NULL, "
              "`leave_area_id` int(11) DEFAULT NULL, `access_time` timestamp NOT NULL DEFAULT CURRENT_TIMESTAMP, "
              "`duration` int(11) DEFAULT NULL) ENGINE=InnoDB DEFAULT CHARSET=utf8;\n"
              "ALTER TABLE `access` ADD PRIMARY KEY (`id`), ADD KEY `subject_id` (`subject_id`), "
              "ADD KEY `document_id` (`document_id`), ADD KEY `user_id` (`user_id`), ADD KEY `gate_id` (`gate_id`), "
              "ADD KEY `enter_area_id` (`enter_area_id`), ADD KEY `leave_area_id` (`leave_area_id`), "
              "ADD KEY `id` (`access_id`);\n"
              "ALTER TABLE `access` MODIFY `id` bigint(20) NOT NULL AUTO_INCREMENT, AUTO_INCREMENT=242;\n"
              "ALTER TABLE `access` "
              "ADD CONSTRAINT `access_access_id_fk` FOREIGN KEY (`access_id`) REFERENCES `access` (`id`), "
              "ADD CONSTRAINT `access_document_id_fk` FOREIGN KEY (`document_id`) REFERENCES `document` (`id`) "
              "ON DELETE CASCADE ON UPDATE CASCADE, "
              "ADD CONSTRAINT `access_enter_area_id_fk` FOREIGN KEY (`enter_area_id`) REFERENCES `subject` (`id`), "
              "ADD CONSTRAINT `access_gate_id_fk` FOREIGN KEY (`gate_id`) REFERENCES `object` (`id`), "
              "ADD CONSTRAINT `access_leave_area_id_fk` FOREIGN KEY (`leave_area_id`) REFERENCES `subject` (`id`), "
              "ADD CONSTRAINT `access_subject_id_fk` FOREIGN KEY (`subject_id`) REFERENCES `subject` (`id`), "
              "ADD CONSTRAINT `access_user_id_fk` FOREIGN KEY (`user_id`) REFERENCES `user` (`id`);") },
        { QStringLiteral("20180321173515"), semicolon,
          QStringLiteral(
              "ALTER TABLE `document_type` ADD `price` INT NULL DEFAULT '0' AFTER `sync`, "
              "ADD `guarantor` INT NULL DEFAULT '0' AFTER `sync`, ADD `installment` INT NULL DEFAULT '0' AFTER `sync`, "
              "ADD `contact` INT NULL DEFAULT '0' AFTER `sync`, ADD `active` INT NULL DEFAULT '0' AFTER `note`;\n"
              "UPDATE `document_type` SET `active` = 1 WHERE `id` > 0;\n"
              "INSERT INTO `document_type` (`id`, `contact`, `name`, `type`, `client`, `stock`, `payment`, `code`, "
              "`report`, `fiscal`, `sync`, `note`) VALUES (3, 1, 'Povrat', 'return', 0, 1, -1, 0, 0, 0, 1, NULL);") },
        { QStringLiteral("20180322154317"), semicolon,
          QStringLiteral("ALTER TABLE `stock` DROP PRIMARY KEY;\n"
                         "ALTER TABLE `stock` ADD UNIQUE `stock_item_subject_unq` (`item_id`, `subject_id`);\n"
                         "ALTER TABLE `stock` ADD `id` INT NOT NULL AUTO_INCREMENT FIRST, ADD PRIMARY KEY (`id`);\n"
                         "DELETE FROM `stock`;") },
        { QStringLiteral("20180418155221"), semicolon,
          QStringLiteral("UPDATE `object` SET `class` = 'AccessPointForm' WHERE `class` = 'AccessControlForm';\n"
                         "UPDATE `object` SET `class` = 'AccessPoint' WHERE `class` = 'AccessControl';") },
        { QStringLiteral("20180419023823"), semicolon,
          QStringLiteral("ALTER TABLE `subject` ADD `remote_id` INT NULL AFTER `flags`;") },
        { QStringLiteral("20180419124325"), semicolon,
          QStringLiteral("ALTER TABLE `card` DROP FOREIGN KEY `card_vendor_id_fk`;\n"
                         "ALTER TABLE `card` ADD CONSTRAINT `card_vendor_id_fk` FOREIGN KEY (`vendor_id`) REFERENCES "
                         "`subject` (`id`) ON DELETE CASCADE ON UPDATE CASCADE;") },
        { QStringLiteral("20180423153727"), semicolon,
          QStringLiteral(
              "CREATE TABLE `subject_graph` (`id` int(11) NOT NULL, `layer` varchar(45) COLLATE utf8_bin NOT NULL, "
              "`parent_id` int(11) DEFAULT NULL, `child_id` int(11) DEFAULT NULL, "
              "`name` varchar(255) COLLATE utf8_bin DEFAULT NULL, `weight` int(11) DEFAULT NULL) "
              "ENGINE=InnoDB DEFAULT CHARSET=utf8 COLLATE=utf8_bin;\n"
              "ALTER TABLE `subject_graph` ADD PRIMARY KEY (`id`), ADD KEY `subject_graph_child_id_fk` (`child_id`), "
              "ADD KEY `subject_graph_parent_id_fk` (`parent_id`);\n"
              "ALTER TABLE `subject_graph` MODIFY `id` int(11) NOT NULL AUTO_INCREMENT, AUTO_INCREMENT=62;\n"
              "ALTER TABLE `subject_graph` "
              "ADD CONSTRAINT `subject_graph_child_id_fk` FOREIGN KEY (`child_id`) REFERENCES `subject` (`id`) "
              "ON DELETE CASCADE ON UPDATE CASCADE, "
              "ADD CONSTRAINT `subject_graph_parent_id_fk` FOREIGN KEY (`parent_id`) REFERENCES `subject` (`id`) "
              "ON DELETE CASCADE ON UPDATE CASCADE;") },
        { QStringLiteral("20180524140629"), semicolon,
          QStringLiteral("ALTER TABLE `item` ADD `item_type_id` INT NOT NULL DEFAULT '1' AFTER `id`, "
                         "ADD INDEX (`item_type_id`);") },
        { QStringLiteral("20180813131313"), semicolon,
          QStringLiteral("ALTER TABLE `payment` ADD CONSTRAINT `document_id_fk` FOREIGN KEY (`document_id`) "
                         "REFERENCES `document` (`id`) ON DELETE CASCADE ON UPDATE CASCADE;") },
        { QStringLiteral("20180824160715"), semicolon,
          QStringLiteral("ALTER TABLE `stock` ADD `size` VARCHAR(20) NULL AFTER `item_id`, ADD INDEX (`size`);\n"
                         "ALTER TABLE `stock` ADD `color` VARCHAR(50) NULL AFTER `size`, ADD INDEX (`color`);") },
        { QStringLiteral("20180905174217"), semicolon,
          QStringLiteral("ALTER TABLE `document` CHANGE `type` `type` VARCHAR(40) NULL DEFAULT NULL;\n"
                         "UPDATE `document_type` SET `name` = 'RAČUN - OTPREMNICA', `report` = 1 WHERE `id` = 1;\n"
                         "UPDATE `document_type` SET `name` = 'RAČUN BEZ PDV-A', `report` = 2, "
                         "`type` = 'invoice-tax-free' WHERE `id` = 2;\n"
                         "UPDATE `document_type` SET `name` = 'POVRAT OD KUPCA', `report` = 2, `type` = 'return' "
                         "WHERE `id` = 3;") },
        { QStringLiteral("20180918123519"), semicolon,
          QStringLiteral("ALTER TABLE `item` ADD `part_number` VARCHAR(50) NULL AFTER `bar_code`;") },
        // Contacts were kept under their document's id. Only documents without a contact are linked, so that
        // a database whose documents already point to contacts keeps its links.
        { QStringLiteral("20180919130221"), semicolon,
          QStringLiteral("RENAME TABLE `document_contact` TO `contact`;\n"
                         "ALTER TABLE `contact` ADD PRIMARY KEY (`id`);\n"
                         "ALTER TABLE `contact` MODIFY `id` INT(20) NOT NULL AUTO_INCREMENT;\n"
                         "ALTER TABLE `document` ADD `contact_id` INT NULL AFTER `guarantor_id`;\n"
                         "ALTER TABLE `document` ADD CONSTRAINT `contact_id_fk` FOREIGN KEY (`contact_id`) "
                         "REFERENCES `contact` (`id`) ON DELETE RESTRICT ON UPDATE CASCADE;\n"
                         "UPDATE `document` SET `contact_id` = `id` WHERE `contact_id` IS NULL AND EXISTS "
                         "(SELECT 1 FROM `contact` WHERE `contact`.`id` = `document`.`id`);") },
        // The updater's address in the configuration texts is replaced by the program itself, with bound values.
        { QString::fromLatin1(MigrationList::reportsVersion), semicolon, QString() },
        { QStringLiteral("20181005124031"), semicolon,
          QStringLiteral("INSERT INTO `document_type` (`id`, `contact`, `name`, `type`, `client`, `stock`, `payment`, "
                         "`code`, `report`, `fiscal`, `sync`, `note`, `active`) VALUES "
                         "(4, 0, 'PREDRAČUN', 'estimate', 0, 0, 0, 0, 0, 0, 1, NULL, 1), "
                         "(5, 0, 'POPIS', 'inventory', 0, 2, 0, 0, 0, 0, 1, NULL, 1);") },
        { QStringLiteral("20181022140233"), semicolon,
          QStringLiteral("UPDATE `object_connection` SET `signal` = REPLACE(`signal`, '2itemSelected(ReceiptItem*)', "
                         "'2itemSelected(Item*)');\n"
                         "UPDATE `object_connection` SET `slot` = REPLACE(`slot`, '1addReceiptItem(ReceiptItem*)', "
                         "'1addItem(Item*)');") },
        { QStringLiteral("20181128164739"), semicolon,
          QStringLiteral("ALTER TABLE `card` CHANGE `vendor_id` `vendor_id` INT(11) NULL;\n"
                         "RENAME TABLE `stock` TO `item_stock`;\n"
                         "ALTER TABLE `item_stock` DROP INDEX `subject_id`, ADD INDEX `subject_id` (`subject_id`) "
                         "USING BTREE;\n"
                         "ALTER TABLE `item_stock` DROP INDEX `stock_item_subject_unq`, ADD UNIQUE "
                         "`stock_item_subject_unq` (`item_id`, `subject_id`, `size`, `color`) USING BTREE;\n"
                         "ALTER TABLE `document_item` ADD `size` VARCHAR(20) NULL AFTER `quantity`, "
                         "ADD `color` VARCHAR(50) NULL AFTER `size`;\n"
                         "ALTER TABLE `document_item` ADD `item_stock_id` INT NULL AFTER `document_id`, "
                         "ADD INDEX (`item_stock_id`);\n"
                         "ALTER TABLE `payment_type` ADD `guarantor` TINYINT(1) NOT NULL DEFAULT '0' AFTER "
                         "`client`;") },
        { QStringLiteral("20181204134140"), semicolon,
          QStringLiteral("ALTER TABLE `payment` ADD `guarantor_id` INT NULL AFTER `terminal_id`, "
                         "ADD INDEX (`guarantor_id`);\n"
                         "ALTER TABLE `payment` ADD CONSTRAINT `payment_guarantor_id_fk` FOREIGN KEY (`guarantor_id`) "
                         "REFERENCES `subject` (`id`) ON DELETE RESTRICT ON UPDATE RESTRICT;\n"
                         "UPDATE `object` SET `config` = REPLACE(`config`, '/sync.php', '/xsync.php');") },
        { QStringLiteral("20181215183641"), semicolon,
          QStringLiteral("ALTER TABLE `document_type` DROP `guarantor`, CHANGE `client` `customer` INT(11) NOT "
                         "NULL;") },
        { QStringLiteral("20181217154341"), semicolon,
          QStringLiteral(
              "ALTER TABLE `document` ADD `fiscal_closure_id` BIGINT NULL AFTER `fiscal_id`, "
              "ADD INDEX (`fiscal_closure_id`);\n"
              "ALTER TABLE `document` ADD CONSTRAINT `fiscal_closuere_id_fk` FOREIGN KEY (`fiscal_closure_id`) "
              "REFERENCES `fiscal_closure` (`id`) ON DELETE SET NULL ON UPDATE CASCADE;\n"
              "ALTER TABLE `fiscal_closure` CHANGE `closed_at` `closed_at` DATETIME NULL, "
              "CHANGE `closure` `closure` INT(11) NOT NULL DEFAULT '0', "
              "CHANGE `total` `total` DECIMAL(10,2) NOT NULL DEFAULT '0';\n"
              "ALTER TABLE `payment_type` ADD `change` TINYINT NOT NULL DEFAULT '0' AFTER `installment`;\n"
              "UPDATE `payment_type` SET `change` = 1 WHERE `id` = 1;") },
        { QString::fromLatin1(MigrationList::objectConfigVersion), semicolon,
          QString::fromLatin1(dropObjectConfig) + QString::fromLatin1(objectPropertyChanges) },
    };
}

} // namespace

// Returns a reference to the one list, which lives until the program ends, so callers may keep
// references to its entries. It is const because all callers share it.
const QList<MigrationList::Entry> &MigrationList::entries()
{
    // Built on the first call and not again; C++ lets other threads wait until it is complete.
    static const QList<Entry> list = build();
    return list;
}

// Needs a list that is not empty, as last() has no value to return for an empty one; build()
// always supplies entries. With the present list the result equals objectConfigVersion.
QString MigrationList::lastVersion()
{
    return entries().last().version;
}

// Returns the SQL of the last entry without its first statement: the foreign key and the renamed
// property are still applied, and `object` keeps its `config` column. Both forms use the same
// constant, so a change to objectPropertyChanges reaches them together.
QString MigrationList::objectConfigScriptKeepingConfig()
{
    return QString::fromLatin1(objectPropertyChanges);
}

// Removes each ALTER TABLE statement that begins with ADD CONSTRAINT and leaves the rest in order.
// From objectPropertyChanges only the UPDATE remains. The statement that gives `access` its seven
// foreign keys goes as a whole, since the match runs on to the semicolon. Statements that add
// columns, indexes or primary keys stay, and so do those that drop a foreign key.
QString MigrationList::withoutAddedConstraints(const QString &sql)
{
    // Static, so the pattern is compiled once. The table name must be free of spaces, and the
    // closing semicolon is required: a last statement without one is not matched. [^;]* also
    // crosses line breaks but stops at the first semicolon, even one inside quotes. The trailing
    // \s* takes the line break along, so no blank line is left.
    static const QRegularExpression addConstraint(
        QStringLiteral("ALTER\\s+TABLE\\s+\\S+\\s+ADD\\s+CONSTRAINT\\s[^;]*;\\s*"),
        QRegularExpression::CaseInsensitiveOption);
    // remove() changes the string in place, so it works on a copy and the caller's text stays
    // whole.
    QString result = sql;
    return result.remove(addConstraint);
}
