-- Parcel track and trace on a file database: the object tables it needs, when the file has none, an item table
-- with sample consignment numbers, the log, the tracker of the postal service (its host is a setting of the
-- installation) and the object explorer, from which a consignment is traced, in a main window.
CREATE TABLE IF NOT EXISTS `object` (`id` INTEGER PRIMARY KEY, `path` varchar(45), `pid` INTEGER,
    `group` varchar(45) NOT NULL DEFAULT '', `class` varchar(45) NOT NULL, `name` varchar(45) NOT NULL,
    `config` varchar(4000), `active` INTEGER NOT NULL DEFAULT 1);
CREATE TABLE IF NOT EXISTS `object_property` (`id` INTEGER PRIMARY KEY, `object_id` INTEGER NOT NULL,
    `name` varchar(20) NOT NULL, `value` varchar(50) NOT NULL);
CREATE TABLE IF NOT EXISTS `object_connection` (`id` INTEGER PRIMARY KEY, `emiter_id` varchar(45) NOT NULL,
    `signal` varchar(50) NOT NULL, `receiver_id` varchar(45) NOT NULL, `slot` varchar(50) NOT NULL,
    `active` INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS `item` (`id` INTEGER PRIMARY KEY, `code` varchar(50), `name` varchar(255));
INSERT INTO `object` (`id`, `path`, `pid`, `group`, `class`, `name`, `config`, `active`) VALUES
(1, '/log', NULL, 'Applikacija', 'MessageHandler', 'Log Poruke', NULL, 3),
(2, '/tracktrace', NULL, 'network', 'TrackAndTrace', 'Pracenje posiljki', NULL, 3),
(3, '/gui', NULL, 'gui', 'MainWindow', 'Pracenje posiljki', 'init();show()', 1),
(4, '/gui/tab', NULL, 'gui', 'TabWidget', 'Stranice', NULL, 1),
(5, '/gui/tab/1explorer', NULL, 'gui', 'ObjectExplorer', 'Objekti', NULL, 1),
(6, '/gui/tab/2log', NULL, 'gui', 'MessageLoggerForm', 'Poruke', NULL, 1);
INSERT INTO `item` (`id`, `code`, `name`) VALUES
(1, 'RE000000015ME', 'Probna posiljka 1'),
(2, 'RE000000029ME', 'Probna posiljka 2'),
(3, 'CP000000013ME', 'Probni paket');
