-- Access-control client on a server database: the log, the client of the access-control centre of the site (its
-- address and port are asked), the card reader on a serial port behind a tilde line, the access point of the
-- entrance that books every pass of the owner of a card into the site, and the screens: the access point and the
-- card reader side by side, the presence register, the gate entry, the site map, the messages, and the menus of
-- the presence register and of the access-control administration and reports. The site is subject 1, the area
-- the entrance admits into, and the first user has every right and an open shift. A sample owner with one card
-- shows the entrance at work until the real cards are entered.
INSERT INTO `object` (`id`, `path`, `pid`, `group`, `class`, `name`, `config`, `active`) VALUES
(1, '/log', NULL, 'Applikacija', 'MessageHandler', 'Log Poruke', NULL, 3),
(2, '/ac', NULL, 'pristup', 'AccessClient', 'Centar kontrole pristupa', NULL, 3),
(3, '/rfid-port', NULL, 'pristup', 'SerialPort', 'Port citaca kartica', NULL, 3),
(4, '/tilde', NULL, 'pristup', 'TildeProtocol', 'Linija citaca kartica', 'slave=/rfid-port;master=/rfid~1', 3),
(5, '/rfid', NULL, 'pristup', 'CardReaderHEX', 'Citac kartica (ulaz)', NULL, 3),
(6, '/ac-ulaz', NULL, 'pristup', 'AccessPoint', 'Ulaz', 'enterAreaId=1', 3),
(7, '/ac-menu', NULL, 'gui', 'AccessClientMenu', 'Prisustvo', 'client=/ac', 1),
(8, '/access-menu', NULL, 'gui', 'AccessControlMenu', 'Kontrola pristupa', NULL, 1),
(9, '/gui', NULL, 'gui', 'MainWindow', 'Kontrola pristupa', 'init();showMaximized()', 1),
(10, '/gui/tab', NULL, 'gui', 'TabWidget', 'Stranice', NULL, 1),
(11, '/gui/tab/1h', NULL, 'gui', 'HBoxLayout', 'Ulaz', NULL, 1),
(12, '/gui/tab/1h/1ulaz', NULL, 'gui', 'AccessPointForm', 'Ulaz', 'setViewee(/ac-ulaz)', 1),
(13, '/gui/tab/1h/2rfid', NULL, 'gui', 'CardReaderForm', 'Citac kartica', 'setViewee(/rfid)', 1),
(14, '/gui/tab/2prisustvo', NULL, 'gui', 'AccessClientForm', 'Evidencija prisustva', 'client=/ac', 1),
(15, '/gui/tab/3kapija', NULL, 'gui', 'GateInputForm', 'Ulaz na kapiji', 'client=/ac;location=1', 1),
(16, '/gui/tab/4mapa', NULL, 'gui', 'LocationForm', 'Mapa objekta', 'map=:/RES/map.png;location=1', 1),
(17, '/gui/tab/5log', NULL, 'gui', 'MessageLoggerForm', 'Poruke', NULL, 1);

-- The centre of the client and the port of the reader as rows: the settings first, then the call that starts
-- each.
INSERT INTO `object_property` (`id`, `object_id`, `name`, `value`) VALUES
(1, 2, 'host', '{{Adresa centra kontrole pristupa~127.0.0.1}}'),
(2, 2, 'port', '{{Port centra kontrole pristupa~2663}}'),
(3, 2, 'user', '{{ID Korisnika~1}}'),
(4, 2, 'invoke', 'start()'),
(5, 3, 'address', '{{Serijski port citaca kartica~/dev/ttyUSB0}}'),
(6, 3, 'baudRate', '9600'),
(7, 3, 'invoke', 'start()');

-- The reader tells the holder of the card whether the entrance let them in.
INSERT INTO `object_connection` (`id`, `emiter_id`, `signal`, `receiver_id`, `slot`, `active`) VALUES
(1, '/rfid', '2subjectIn(Subject*)', '/ac-ulaz', '1accessRequest(Subject*)', 1),
(2, '/ac-ulaz', '2accessGranted(Subject*)', '/rfid', '1accept()', 1),
(3, '/ac-ulaz', '2accessGranted(Subject*)', '/rfid', '1unlock()', 1),
(4, '/ac-ulaz', '2accessDenied(Subject*)', '/rfid', '1refuse()', 1);

INSERT INTO `subject` (`id`, `type`, `name`, `address`, `code`) VALUES
(1, 'location', 'Objekat', 'Podgorica', 'A1'),
({{ID Preduzeca~2}}, 'company', 'Preduzeće d.o.o.', 'Podgorica', NULL),
(3, 'partner', 'Probni korisnik kartice', NULL, 'PROBA');

-- The sample card: the code of a mifare card as the reader reports it, its check byte last.
INSERT INTO `card` (`id`, `vendor_id`, `subject_id`, `code`, `type`, `name`, `valid_from`, `valid_until`) VALUES
(1, {{ID Preduzeca~2}}, 3, '5A1122335A', 'mifare', 'Probna kartica', '2020-01-01 00:00:00', '2099-12-31 23:59:59');

-- The first user administers the installation (every right the user form can set). Its password is asked at
-- installation and stored as the digest the login compares.
INSERT INTO `user` (`id`, `name`, `username`, `password_hash`, `flags`, `home_id`) VALUES
({{ID Korisnika~1}}, 'Administrator', 'morvant', MD5('{{*Lozinka korisnika morvant}}'), 2147483647, 1);

INSERT INTO `shift` (`id`, `number`, `user_id`, `start`, `end`) VALUES (1, 1, {{ID Korisnika~1}}, NOW(), NULL);
INSERT INTO `shift_user` (`id`, `shift_id`, `user_id`) VALUES (1, 1, {{ID Korisnika~1}});

INSERT INTO `country` (`id`, `name`, `iso_alpha_2`, `iso_alpha_3`) VALUES (1, 'Crna Gora', 'ME', 'MNE');
INSERT INTO `city` (`id`, `country_id`, `name`) VALUES
(1, 1, 'Andrijevica'), (2, 1, 'Bar'), (3, 1, 'Berane'), (4, 1, 'Bijelo Polje'), (5, 1, 'Budva'),
(6, 1, 'Cetinje'), (7, 1, 'Danilovgrad'), (8, 1, 'Gusinje'), (9, 1, 'Herceg Novi'), (10, 1, 'Kolašin'),
(11, 1, 'Kotor'), (12, 1, 'Mojkovac'), (13, 1, 'Nikšić'), (14, 1, 'Petnjica'), (15, 1, 'Plav'),
(16, 1, 'Pljevlja'), (17, 1, 'Plužine'), (18, 1, 'Podgorica'), (19, 1, 'Rožaje'), (20, 1, 'Šavnik'),
(21, 1, 'Tivat'), (22, 1, 'Ulcinj'), (23, 1, 'Žabljak');
