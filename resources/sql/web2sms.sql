-- SMS gateway on a file database: the object tables it needs, when the file has none, with the log, the gateway
-- that sends through the mobile operator web service (its account, address and default number are settings of
-- the installation, never rows) and its form in a main window. Rows with active 1 need a display.
CREATE TABLE IF NOT EXISTS `object` (`id` INTEGER PRIMARY KEY, `path` varchar(45), `pid` INTEGER,
    `group` varchar(45) NOT NULL DEFAULT '', `class` varchar(45) NOT NULL, `name` varchar(45) NOT NULL,
    `config` varchar(4000), `active` INTEGER NOT NULL DEFAULT 1);
CREATE TABLE IF NOT EXISTS `object_property` (`id` INTEGER PRIMARY KEY, `object_id` INTEGER NOT NULL,
    `name` varchar(20) NOT NULL, `value` varchar(50) NOT NULL);
CREATE TABLE IF NOT EXISTS `object_connection` (`id` INTEGER PRIMARY KEY, `emiter_id` varchar(45) NOT NULL,
    `signal` varchar(50) NOT NULL, `receiver_id` varchar(45) NOT NULL, `slot` varchar(50) NOT NULL,
    `active` INTEGER NOT NULL);
INSERT INTO `object` (`id`, `path`, `pid`, `group`, `class`, `name`, `config`, `active`) VALUES
(1, '/log', NULL, 'Applikacija', 'MessageHandler', 'Log Poruke', NULL, 3),
(2, '/sms', NULL, 'network', 'TMobileSMS', 'SMS servis', NULL, 3),
(3, '/gui', NULL, 'gui', 'MainWindow', 'SMS', 'init();show()', 1),
(4, '/gui/tab', NULL, 'gui', 'TabWidget', 'Stranice', NULL, 1),
(5, '/gui/tab/1sms', NULL, 'gui', 'SMSGatewayForm', 'Slanje SMS poruka', 'setViewee(/sms)', 1),
(6, '/gui/tab/2log', NULL, 'gui', 'MessageLoggerForm', 'Poruke', NULL, 1);
