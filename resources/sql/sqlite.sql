-- scenario for a bare file database: log file, servers without a port, table export and the main window
INSERT INTO "object" ("id", "path", "pid", "group", "class", "name", "config", "active") VALUES
(1, '/log', NULL, 'core', 'MessageHandler', 'Log', 'enableLog()', 1),
(2, '/tcp', NULL, 'network', 'TcpServer', 'TcpServer', NULL, 1),
(3, '/ws', NULL, 'network', 'WebSocketServer', 'WebSocketServer', NULL, 1),
(4, '/json', NULL, 'core', 'TableJSON', 'TableJSON', 'table=object', 1),
(5, '/gui', NULL, 'gui', 'MainWindow', 'kasa', 'init();show()', 1);
