-- Parking cash desk on a server database: the tax and the parking items in their groups (hourly tickets, the
-- monthly pass, the lost tickets and the free exits), the log, the point-of-sale engine with a fiscal printer on a
-- serial port (its class is asked), the lanes: the entry and exit gates, the entry ticket printer, the exit
-- bar-code reader and three card readers, all behind one tilde-protocol controller on an RS485 line, the entry and
-- exit bookkeeping with the place counter, the free-places display, the loggers of the occupied and free places,
-- the pay desk with its six tariffs, the barrier panels in the main window, the parking area, the first user with
-- every right and an open shift of it, the country with its municipalities, the payment types and the document
-- types.
INSERT INTO `tax` (`id`, `name`, `percent`, `tax_group`) VALUES (1, 'PDV 21%', 21.00, 0);

INSERT INTO `collection` (`id`, `name`, `icon`) VALUES
(1, 'Parking karte', NULL),
(2, 'Pretplata', NULL),
(3, 'Kazne i besplatni izlazi', NULL);

INSERT INTO `item` (`id`, `collection_id`, `tax_id`, `code`, `bar_code`, `name`, `measure`, `price`) VALUES
(1, 1, 1, 'P1', NULL, 'Parking sat (07 - 20)', 'h', 1.00),
(2, 1, 1, 'P2', NULL, 'Parking sat (20 - 07)', 'h', 0.50),
(3, 1, 1, 'P3', NULL, 'Parking sat (autobusi)', 'h', 3.00),
(4, 2, 1, 'P4', NULL, 'Mjesecna karta', 'kom', 40.00),
(5, 3, 1, 'P5', NULL, 'Auto bez ulaznice', 'kom', 20.00),
(6, 3, 1, 'P6', NULL, 'Autobus bez ulaznice', 'kom', 50.00),
(7, 3, 1, 'P7', NULL, 'Besplatno (sa ulaznicom)', 'h', 0.00),
(8, 3, 1, 'P8', NULL, 'Besplatno (bez ulaznice)', 'kom', 0.00);

INSERT INTO `collection_item` (`id`, `collection_id`, `item_id`) VALUES
(1, 1, 1), (2, 1, 2), (3, 1, 3), (4, 2, 4), (5, 3, 5), (6, 3, 6), (7, 3, 7), (8, 3, 8);

-- The ticket template prints the ticket number as text and as a CODE39 bar code, the entry time, and cuts the
-- paper. The display has no port of its own: its channel page shows what it would send.
INSERT INTO `object` (`id`, `path`, `pid`, `group`, `class`, `name`, `config`, `active`) VALUES
(1, '/log', NULL, 'Applikacija', 'MessageHandler', 'Log Poruke', NULL, 3),
(2, '/pos', NULL, 'pos', 'PosCore', 'Kasa', 'fiscalPrinterId=/fp;storeId=1;companyId={{ID Preduzeca~2}}', 3),
(3, '/fp', NULL, 'fiskalni', '{{KlasaFiskalni~FP700}}', 'Fiskalni stampac', 'receiptStateFile=./fp-racuni;start()', 3),
(4, '/fp-port', NULL, 'fiskalni', 'SerialPort', 'Port fiskalnog stampaca', NULL, 3),
(5, '/fp-menu', NULL, 'fiskalni', 'FiscalPrinterMenu', 'Fiskalni stampac', 'printer=/fp', 1),
(6, '/stock', NULL, 'parking', 'Stock', 'Parking mjesta', NULL, 3),
(7, '/plc-port', NULL, 'parking', 'SerialPort', 'RS485', NULL, 3),
(8, '/tilde', NULL, 'parking', 'TildeProtocol', 'Kontroler rampi', 'slave=/plc-port;master=/plc-comm~!A;master=/plc-ulaz~!B;master=/tp-ulaz~!B2;master=/bc-izlaz~!C2;master=/plc-izlaz~!C;master=/rfid-naplata~!AW;master=/rfid-ulaz~!BW;master=/rfid-izlaz~!CW;addressDelimiter=_', 3),
(9, '/plc-comm', NULL, 'parking', 'PiParkingGate', 'Komunikacioni kontroler', 'setManual()', 3),
(10, '/plc-ulaz', NULL, 'parking', 'PiParkingGate', 'Ulazna rampa', 'safeTicket=true;close()', 3),
(11, '/plc-izlaz', NULL, 'parking', 'PiParkingGate', 'Izlazna rampa', 'close()', 3),
(12, '/tp-ulaz', NULL, 'parking', 'TicketPrinter', 'Stampac ulaznica', 'ticketData=%1B@PARKING%0A%0A[id]%0A%1Dh%50%1Dk%04[id]%00%0A[issue_date]%0A%0A%0A%1DV%01', 3),
(13, '/bc-izlaz', NULL, 'parking', 'KeyPad', 'Citac bar koda (izlaz)', NULL, 3),
(14, '/rfid-naplata', NULL, 'parking', 'CardReaderHEX', 'Citac kartica (naplata)', NULL, 3),
(15, '/rfid-ulaz', NULL, 'parking', 'CardReaderHEX', 'Citac kartica (ulaz)', NULL, 3),
(16, '/rfid-izlaz', NULL, 'parking', 'CardReaderHEX', 'Citac kartica (izlaz)', NULL, 3),
(17, '/ac-ulaz', NULL, 'parking', 'AccessPoint', 'Ulaz karticom', 'enterAreaId=1', 3),
(18, '/ac-izlaz', NULL, 'parking', 'AccessPoint', 'Izlaz karticom', 'leaveAreaId=1', 3),
(19, '/pk-ulaz', NULL, 'parking', 'ParkingAccessControl', 'Ulazni parking kontroler', 'enterArea=1;lot=/stock', 3),
(20, '/pk-izlaz', NULL, 'parking', 'ParkingAccessControl', 'Izlazni parking kontroler', 'leaveArea=1;lot=/stock', 3),
(21, '/timeout-ulaz', NULL, 'parking', 'Timer', 'Zatvaranje ulazne rampe', 'interval=20000', 3),
(22, '/timeout-izlaz', NULL, 'parking', 'Timer', 'Zatvaranje izlazne rampe', 'interval=20000', 3),
(23, '/display', NULL, 'parking', 'ParkingDisplay', 'Displej', 'interval=5000', 3),
(24, '/log-zauzeto', NULL, 'parking', 'ValueLogger', 'Zauzeta mjesta', 'name=parking-zauzeto', 3),
(25, '/log-slobodno', NULL, 'parking', 'ValueLogger', 'Slobodna mjesta', 'name=parking-slobodno', 3),
(26, '/bc-form', NULL, 'gui', 'KeyPadForm', 'Bar kod izlaz', 'setViewee(/bc-izlaz)', 1),
(27, '/tp-form', NULL, 'gui', 'TicketPrinterForm', 'Stampac ulaznica', 'setViewee(/tp-ulaz)', 1),
(28, '/gui', NULL, 'gui', 'MainWindow', 'Parking', 'init();showMaximized()', 1),
(29, '/gui/tab', NULL, 'gui', 'TabWidget', 'Stranice', NULL, 1),
(30, '/gui/tab/1h', NULL, 'gui', 'HBoxLayout', 'Naplata', NULL, 1),
(31, '/gui/tab/1h/1naplata', NULL, 'gui', 'ParkingPaymentForm', 'Naplata parkinga', 'fiscalPrinterId=/fp;homeId=1;tariffId=1026;tariffId=1024;tariffId=1025;tariffId=1029;tariffId=1027;tariffId=1028;cardReaderId=/rfid-naplata;parkingAccessControlId=/pk-izlaz', 1),
(32, '/gui/tab/1h/2v', NULL, 'gui', 'TabWidget', 'Rampe', NULL, 1),
(33, '/gui/tab/1h/2v/1stock', NULL, 'gui', 'StockForm', 'Zauzetost', 'setViewee(/stock)', 1),
(34, '/gui/tab/1h/2v/2ulaz', NULL, 'gui', 'RampaFr', 'Ulazna rampa', 'setViewee(/plc-ulaz);simulate=true;add(/tp-form)', 1),
(35, '/gui/tab/1h/2v/3izlaz', NULL, 'gui', 'RampaFr', 'Izlazna rampa', 'setViewee(/plc-izlaz);simulate=true;add(/bc-form)', 1),
(36, '/gui/tab/2display', NULL, 'gui', 'IODeviceForm', 'Kanal za displej', 'setViewee(/display)', 1),
(37, '/gui/tab/3rs485', NULL, 'gui', 'IODeviceForm', 'Kanal RS485', 'setViewee(/plc-port)', 1),
(38, '/gui/tab/4log', NULL, 'gui', 'MessageLoggerForm', 'Poruke', NULL, 1),
(1024, '/tarifa-bus', NULL, 'parking', 'Tariff', 'Auobus/Kombi', 'itemId=3', 3),
(1025, '/tarifa-besplatno-sa', NULL, 'parking', 'Tariff', 'Besplatno (sa ulaznicom)', 'itemId=7', 3),
(1026, '/tarifa-auto', NULL, 'parking', 'Tariff', 'Automobil', 'itemId=2;itemId=1-07:00:00-20:00:00', 3),
(1027, '/tarifa-bus-kazna', NULL, 'parking', 'Tariff', 'Kazna za autobus/kombi', 'itemId=6;penalty=true', 3),
(1028, '/tarifa-auto-kazna', NULL, 'parking', 'Tariff', 'Kazna za automobil', 'itemId=5;penalty=true', 3),
(1029, '/tarifa-besplatno-bez', NULL, 'parking', 'Tariff', 'Besplatno (bez ulaznice)', 'itemId=8;penalty=true', 3);

-- Ports as rows, in this order: the address, then the speed, then the call that opens it. The place counter
-- starts with half of its hundred places taken, and the lane timers close a barrier once.
INSERT INTO `object_property` (`id`, `object_id`, `name`, `value`) VALUES
(1, 4, 'address', '{{Serijski port za fiskalni stampac~COM1}}'),
(2, 4, 'baudRate', '{{BaudRate (fiskalni)~115200}}'),
(3, 4, 'invoke', 'start()'),
(4, 7, 'address', '{{Serijski port RS485~COM2}}'),
(5, 7, 'baudRate', '9600'),
(6, 7, 'invoke', 'start()'),
(7, 6, 'capacity', '100'),
(8, 6, 'occupied', '50'),
(9, 21, 'singleShot', 'true'),
(10, 22, 'singleShot', 'true');

-- The ticket printer of the entry sits on the lane line and gives no answer of its own: a ticket sent to it counts
-- as printed, which stamps the entry and opens the barrier.
INSERT INTO `object_connection` (`id`, `emiter_id`, `signal`, `receiver_id`, `slot`, `active`) VALUES
(1, '/fp-port', '2received(QByteArray)', '/fp', '1read(QByteArray)', 1),
(2, '/fp', '2sent(QByteArray)', '/fp-port', '1write(QByteArray)', 1),
(3, '/plc-ulaz', '2ticketRequest()', '/pk-ulaz', '1createRecord()', 1),
(4, '/pk-ulaz', '2recordCreated(QSqlRecord)', '/tp-ulaz', '1printTicket(QSqlRecord)', 1),
(5, '/tp-ulaz', '2ticketCompleted()', '/pk-ulaz', '1onTicketCompleted()', 1),
(6, '/tp-ulaz', '2ticketFailed()', '/pk-ulaz', '1cancelRecord()', 1),
(7, '/pk-ulaz', '2accessGranted()', '/plc-ulaz', '1pass()', 1),
(8, '/plc-ulaz', '2commandPass()', '/timeout-ulaz', '1start()', 1),
(9, '/plc-ulaz', '2commandClose()', '/timeout-ulaz', '1stop()', 1),
(10, '/timeout-ulaz', '2timeout()', '/plc-ulaz', '1close()', 1),
(11, '/plc-ulaz', '2carPassed()', '/plc-ulaz', '1close()', 1),
(12, '/rfid-ulaz', '2subjectIn(Subject*)', '/ac-ulaz', '1accessRequest(Subject*)', 1),
(13, '/ac-ulaz', '2accessGranted(Subject*)', '/plc-ulaz', '1pass()', 1),
(14, '/bc-izlaz', '2inputInt(int)', '/pk-izlaz', '1completeRecordId(int)', 1),
(15, '/pk-izlaz', '2accessGranted()', '/plc-izlaz', '1pass()', 1),
(16, '/rfid-izlaz', '2subjectIn(Subject*)', '/ac-izlaz', '1accessRequest(Subject*)', 1),
(17, '/ac-izlaz', '2accessGranted(Subject*)', '/plc-izlaz', '1pass()', 1),
(18, '/plc-izlaz', '2commandPass()', '/timeout-izlaz', '1start()', 1),
(19, '/plc-izlaz', '2commandClose()', '/timeout-izlaz', '1stop()', 1),
(20, '/timeout-izlaz', '2timeout()', '/plc-izlaz', '1close()', 1),
(21, '/plc-izlaz', '2carPassed()', '/plc-izlaz', '1close()', 1),
(22, '/stock', '2full()', '/plc-ulaz', '1red()', 1),
(23, '/stock', '2endFull()', '/plc-ulaz', '1green()', 1),
(24, '/stock', '2vacantChanged(int)', '/display', '1setNumber(int)', 1),
(25, '/stock', '2occupiedChanged(int)', '/log-zauzeto', '1setIntValue(int)', 1),
(26, '/stock', '2vacantChanged(int)', '/log-slobodno', '1setIntValue(int)', 1),
(27, '/tp-ulaz', '2sent(QByteArray)', '/pk-ulaz', '1onTicketCompleted()', 1);

-- Subject 1 is the car park: the area its lanes admit into and let out of, and the stock location of its pay desk.
INSERT INTO `subject` (`id`, `type`, `name`, `address`, `code`) VALUES
(1, 'store', 'Parking', 'Podgorica', '{{Sifra radnje/magacina~01}}'),
({{ID Preduzeca~2}}, 'company', 'Preduzeće d.o.o.', 'Podgorica', NULL);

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
INSERT INTO `payment_type` (`id`, `name`, `fiscal_id`, `terminal`, `reference`, `client`, `contact`, `installment`, `remote_id`) VALUES
(1, 'Gotovina', 0, 0, 0, 0, 0, 0, 1),
(2, 'Virman', 4, 0, 0, 1, 0, 0, 2),
(3, 'Kartica', 3, 1, 1, 0, 0, 0, 3),
(4, 'Virman/Rate', 4, 0, 0, 1, 1, 1, 2),
(5, 'Kartica/Rate', 3, 1, 1, 0, 0, 1, 3);
-- The pay desk books a paid ticket as document type 1.
INSERT INTO `document_type` (`id`, `name`, `type`, `client`, `stock`, `payment`, `code`, `report`, `fiscal`, `sync`, `contact`, `note`, `active`) VALUES
(1, 'Fiskalni račun', 'invoice', 0, -1, 1, 0, 1, 1, 1, 0, NULL, 1),
(2, 'Račun bez PDV-a', 'invoice', 1, -1, 1, 0, 1, 1, 1, 0, 'Kupac je na osnovu cl. 25 stav 1 tacka 8 Zakona o PDV-u oslobodjen pdv-a na osnovu identifikacione kartice', 1),
(3, 'Povrat', 'return', 0, 1, -1, 0, 1, 0, 1, 1, NULL, 1);
