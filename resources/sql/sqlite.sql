-- Scenario for a bare file database: the object tables it needs, when the file has none, with the log, a WebSocket
-- server and a TCP server without a port, a JSON exporter of the object table and a test window: a main window
-- with a page stack holding the message logger. Rows with active 1 need a display: without one, start with
-- --active 2.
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
(2, '/tcp', NULL, 'network', 'TcpServer', 'TcpServer', NULL, 3),
(3, '/ws', NULL, 'network', 'WebSocketServer', 'WebSocketServer', NULL, 3),
(4, '/json', NULL, 'network', 'TableJSON', 'Objekti kao JSON', 'table=object', 3),
(5, '/gui', NULL, 'gui', 'MainWindow', 'kasa', 'init();show()', 1),
(6, '/gui/tab', NULL, 'gui', 'StackedWidget', 'Stranice', NULL, 1),
(7, '/gui/tab/1log', NULL, 'gui', 'MessageLoggerForm', 'Poruke', NULL, 1),
(8, '/gui/tab/2box', NULL, 'gui', 'VBoxLayout', 'Prazna strana', 'icon=:/RES/home.png', 1);
