-- Licence-plate camera workstation on a server database: the log and the camera in a main window with tabs. The
-- program has no class of the camera yet: its row is loaded with the one line that says so, and the rest of
-- the installation starts.
INSERT INTO `object` (`id`, `path`, `pid`, `group`, `class`, `name`, `config`, `active`) VALUES
(1, '/log', NULL, 'Applikacija', 'MessageHandler', 'Log Poruke', NULL, 3),
(2, '/alpr', NULL, 'alpr', 'ALPRCamera', 'Kamera za tablice', NULL, 3),
(3, '/gui', NULL, 'gui', 'MainWindow', 'ALPR', 'init();show()', 1),
(4, '/gui/tab', NULL, 'gui', 'TabWidget', 'Stranice', NULL, 1),
(5, '/gui/tab/1log', NULL, 'gui', 'MessageLoggerForm', 'Poruke', NULL, 1);
