-- Bus-station gates on a file database: the object tables it needs, when the file has none, with the log, the
-- barcode scanner that types like a keyboard, three card readers behind one tilde line on a serial port, the four
-- gates that check every ticket and card out at the ticket service of the station, the HTTP server that shows the
-- codes read, and the readers and the line in a main window. Without an address of the ticket service (the
-- proposal) a gate has no way to reach it: it says so at every code and refuses the passage. Rows with active 1
-- need a display.
CREATE TABLE IF NOT EXISTS `object` (`id` INTEGER PRIMARY KEY, `path` varchar(45), `pid` INTEGER,
    `group` varchar(45) NOT NULL DEFAULT '', `class` varchar(45) NOT NULL, `name` varchar(45) NOT NULL,
    `config` varchar(4000), `active` INTEGER NOT NULL DEFAULT 1);
CREATE TABLE IF NOT EXISTS `object_property` (`id` INTEGER PRIMARY KEY, `object_id` INTEGER NOT NULL,
    `name` varchar(20) NOT NULL, `value` varchar(50) NOT NULL);
CREATE TABLE IF NOT EXISTS `object_connection` (`id` INTEGER PRIMARY KEY, `emiter_id` varchar(45) NOT NULL,
    `signal` varchar(50) NOT NULL, `receiver_id` varchar(45) NOT NULL, `slot` varchar(50) NOT NULL,
    `active` INTEGER NOT NULL);
-- The address of a gate is that of the service followed by its checkout page, or empty while there is none.
INSERT INTO `object` (`id`, `path`, `pid`, `group`, `class`, `name`, `config`, `active`) VALUES
(1, '/log', NULL, 'Applikacija', 'MessageHandler', 'Log Poruke', NULL, 3),
(2, '/http', NULL, 'network', 'HttpMessageServer', 'Procitani kodovi', NULL, 3),
(3, '/barcode', NULL, 'zelvo', 'HIDKeyboard', 'Citac bar koda', NULL, 3),
(4, '/port', NULL, 'zelvo', 'SerialPort', 'RS485', NULL, 3),
(5, '/tilde', NULL, 'zelvo', 'TildeProtocol', 'Linija citaca kartica', 'slave=/port;master=/mifare-1~1;master=/mifare-2~2;master=/mifare-3~3', 3),
(6, '/mifare-1', NULL, 'zelvo', 'CardReaderHEX', 'Citac kartica (barijera)', NULL, 3),
(7, '/mifare-2', NULL, 'zelvo', 'CardReaderHEX', 'Citac kartica (kapija ulaz)', NULL, 3),
(8, '/mifare-3', NULL, 'zelvo', 'CardReaderHEX', 'Citac kartica (kapija izlaz)', NULL, 3),
(9, '/gate-1bc', NULL, 'zelvo', 'ZelvoGate', 'Barijera (BarCode)', 'location=1;url='
    || CASE WHEN '{{Adresa servisa za karte~}}' = '' THEN '' ELSE '{{Adresa servisa za karte~}}' || '/bus/kontrola_pristupa/ticket.php' END, 3),
(10, '/gate-1rf', NULL, 'zelvo', 'ZelvoGate', 'Barijera (RF)', 'location=1;url='
    || CASE WHEN '{{Adresa servisa za karte~}}' = '' THEN '' ELSE '{{Adresa servisa za karte~}}' || '/bus/kontrola_pristupa/mifare.php' END, 3),
(11, '/gate-2', NULL, 'zelvo', 'ZelvoGate', 'Kapija ulaz', 'location=2;url='
    || CASE WHEN '{{Adresa servisa za karte~}}' = '' THEN '' ELSE '{{Adresa servisa za karte~}}' || '/bus/kontrola_pristupa/mifare.php' END, 3),
(12, '/gate-3', NULL, 'zelvo', 'ZelvoGate', 'Kapija izlaz', 'location=3;url='
    || CASE WHEN '{{Adresa servisa za karte~}}' = '' THEN '' ELSE '{{Adresa servisa za karte~}}' || '/bus/kontrola_pristupa/mifare.php' END, 3),
(13, '/gui', NULL, 'gui', 'MainWindow', 'Autobuska stanica', 'init();show()', 1),
(14, '/gui/tab', NULL, 'gui', 'TabWidget', 'Stranice', NULL, 1),
(15, '/gui/tab/1h', NULL, 'gui', 'HBoxLayout', 'Citaci', NULL, 1),
(16, '/gui/tab/1h/1rf', NULL, 'gui', 'CardReaderForm', 'Barijera', 'setViewee(/mifare-1)', 1),
(17, '/gui/tab/1h/2ulaz', NULL, 'gui', 'CardReaderForm', 'Kapija ulaz', 'setViewee(/mifare-2)', 1),
(18, '/gui/tab/1h/3izlaz', NULL, 'gui', 'CardReaderForm', 'Kapija izlaz', 'setViewee(/mifare-3)', 1),
(19, '/gui/tab/2rs485', NULL, 'gui', 'IODeviceForm', 'Kanal RS485', 'setViewee(/port)', 1),
(20, '/gui/tab/3log', NULL, 'gui', 'MessageLoggerForm', 'Poruke', NULL, 1);

-- The message server shows its page only to the listed peers. The ports are rows, with the call that opens them
-- last.
INSERT INTO `object_property` (`id`, `object_id`, `name`, `value`) VALUES
(1, 2, 'acceptList', '{{Adrese koje vide procitane kodove~127.0.0.1,::1}}'),
(2, 2, 'port', '{{Port HTTP servera~8080}}'),
(3, 3, 'address', '{{Uredjaj citaca bar koda~/dev/input/event0}}'),
(4, 4, 'address', '{{Serijski port RS485~/dev/ttyUSB0}}'),
(5, 4, 'baudRate', '9600'),
(6, 4, 'invoke', 'start()');

-- The codes of each reader go to its gate, and the answer of the gate back to the reader. The barcode gate
-- answers on the reader of the same barrier.
INSERT INTO `object_connection` (`id`, `emiter_id`, `signal`, `receiver_id`, `slot`, `active`) VALUES
(1, '/barcode', '2lineInput(QString)', '/gate-1bc', '1checkCard(QString)', 1),
(2, '/gate-1bc', '2allowed()', '/mifare-1', '1accept()', 1),
(3, '/gate-1bc', '2allowed()', '/mifare-1', '1unlock()', 1),
(4, '/gate-1bc', '2denied()', '/mifare-1', '1refuse()', 1),
(5, '/mifare-1', '2codeDetected(QString)', '/gate-1rf', '1checkCard(QString)', 1),
(6, '/gate-1rf', '2allowed()', '/mifare-1', '1accept()', 1),
(7, '/gate-1rf', '2allowed()', '/mifare-1', '1unlock()', 1),
(8, '/gate-1rf', '2denied()', '/mifare-1', '1refuse()', 1),
(9, '/mifare-2', '2codeDetected(QString)', '/gate-2', '1checkCard(QString)', 1),
(10, '/gate-2', '2allowed()', '/mifare-2', '1accept()', 1),
(11, '/gate-2', '2allowed()', '/mifare-2', '1unlock()', 1),
(12, '/gate-2', '2denied()', '/mifare-2', '1refuse()', 1),
(13, '/mifare-3', '2codeDetected(QString)', '/gate-3', '1checkCard(QString)', 1),
(14, '/gate-3', '2allowed()', '/mifare-3', '1accept()', 1),
(15, '/gate-3', '2allowed()', '/mifare-3', '1unlock()', 1),
(16, '/gate-3', '2denied()', '/mifare-3', '1refuse()', 1),
(17, '/barcode', '2lineInput(QString)', '/http', '1addMessage(QString)', 1),
(18, '/mifare-1', '2codeDetected(QString)', '/http', '1addMessage(QString)', 1),
(19, '/mifare-2', '2codeDetected(QString)', '/http', '1addMessage(QString)', 1),
(20, '/mifare-3', '2codeDetected(QString)', '/http', '1addMessage(QString)', 1);
