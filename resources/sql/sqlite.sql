-- scenario for a bare file database: the log, servers without a port, and a main window with a page
-- stack holding the message logger. Rows with active 1 need a display: without one, start with --active 2.
INSERT INTO "object" ("id", "path", "pid", "group", "class", "name", "config", "active") VALUES
(1, '/log', NULL, 'Applikacija', 'MessageHandler', 'Log Poruke', NULL, 3),
(2, '/tcp', NULL, 'network', 'TcpServer', 'TcpServer', NULL, 3),
(3, '/ws', NULL, 'network', 'WebSocketServer', 'WebSocketServer', NULL, 3),
(4, '/gui', NULL, 'gui', 'MainWindow', 'kasa', 'init();show()', 1),
(5, '/gui/tab', NULL, 'gui', 'StackedWidget', 'Stranice', NULL, 1),
(6, '/gui/tab/1log', NULL, 'gui', 'MessageLoggerForm', 'Poruke', NULL, 1),
(7, '/gui/tab/2box', NULL, 'gui', 'VBoxLayout', 'Prazna strana', 'icon=:/RES/home.png', 1);
