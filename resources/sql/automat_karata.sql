-- Ticket machine with a cash recycler, on a server database: the log, the banknote stocks, a MEI note recycler
-- on EBDS and a coin changer on MDB behind an NRI box, each on a serial port, the cash point that joins them and
-- answers a host program on a TCP port of this machine, its service form in the main window, the cash point and
-- its stock subjects, the ticket and change items and the banknote and coin items, the starting contents
-- of the devices, the first user with every right and an open shift of it, and the payment types.
-- Subject 0 is the lost stock every cash device and the cash point name: what a device counts more or fewer pieces
-- of than were booked comes from or goes there. Its row needs a zero id kept as written.
SET @kasa_sql_mode = @@SESSION.sql_mode;
SET SESSION sql_mode = CONCAT_WS(',', NULLIF(@@SESSION.sql_mode, ''), 'NO_AUTO_VALUE_ON_ZERO');
INSERT INTO `subject` (`id`, `type`, `name`, `address`, `code`) VALUES
(0, 'stock', 'Nepoznato (izgubljeno)', NULL, NULL),
(1, 'partner', 'Dobavljač', NULL, NULL),
(2, 'pos', 'Automat karata', 'Podgorica', '{{Sifra radnje/magacina~01}}'),
(3, 'stock', 'Escrow (mei)', NULL, NULL),
(4, 'stock', 'CashBox (mei)', NULL, NULL),
(5, 'stock', 'Recycler 5 EUR (mei)', NULL, NULL),
(6, 'stock', 'Recycler 10 EUR (mei)', NULL, NULL),
(7, 'stock', 'Recycler 0.05 EUR (c2)', NULL, NULL),
(8, 'stock', 'Recycler 0.1 EUR (c2)', NULL, NULL),
(9, 'stock', 'Recycler 0.2 EUR (c2)', NULL, NULL),
(10, 'stock', 'Recycler 0.5 EUR (c2)', NULL, NULL),
(11, 'stock', 'Recycler 1 EUR (c2)', NULL, NULL),
(12, 'stock', 'Recycler 2 EUR (c2)', NULL, NULL),
(13, 'stock', 'Cashbox (C2)', NULL, NULL),
(14, 'stock', 'Escrow (C2)', NULL, NULL),
(100, 'partner', 'Kupac', NULL, NULL);
SET SESSION sql_mode = @kasa_sql_mode;

-- The ticket and the change kept by the machine are the lines of a transaction, and a banknote or coin is the item
-- whose id is its value in cents.
INSERT INTO `item` (`id`, `code`, `name`, `measure`, `price`) VALUES
(1, 'K1', 'Karta', 'kom', 0.00),
(2, 'K2', 'Ostatak od kusura', 'kom', 0.00),
(5, 'EUR0.05', '0.05 EUR', 'kom', 0.05),
(10, 'EUR0.1', '0.1 EUR', 'kom', 0.10),
(20, 'EUR0.2', '0.2 EUR', 'kom', 0.20),
(50, 'EUR0.5', '0.5 EUR', 'kom', 0.50),
(100, 'EUR1', '1 EUR', 'kom', 1.00),
(200, 'EUR2', '2 EUR', 'kom', 2.00),
(500, 'EUR5', '5 EUR', 'kom', 5.00),
(1000, 'EUR10', '10 EUR', 'kom', 10.00),
(2000, 'EUR20', '20 EUR', 'kom', 20.00),
(5000, 'EUR50', '50 EUR', 'kom', 50.00),
(10000, 'EUR100', '100 EUR', 'kom', 100.00);

-- What the devices hold when the machine is set up (the notes in the two note recyclers, the coins in the six
-- tubes): at their first status the devices report the same counts.
INSERT INTO `item_stock` (`subject_id`, `item_id`, `quantity`) VALUES
(5, 500, 20), (6, 1000, 10),
(7, 5, 40), (8, 10, 40), (9, 20, 40), (10, 50, 30), (11, 100, 25), (12, 200, 20);

-- Each stock is configured before the devices that use it (object paths in that order). The host port admits
-- only programs on this machine. The form shows the figures of the status report of the cash point.
INSERT INTO `object` (`id`, `path`, `pid`, `group`, `class`, `name`, `config`, `active`) VALUES
(1, '/log', NULL, 'Applikacija', 'MessageHandler', 'Log Poruke', NULL, 3),
(2, '/bs-customer', NULL, 'cash', 'BanknoteStock', 'Kupac', 'dbStock=100', 3),
(3, '/bs-supplier', NULL, 'cash', 'BanknoteStock', 'Dobavljač', 'dbStock=1', 3),
(4, '/bs-unknown', NULL, 'cash', 'BanknoteStock', 'Nepoznato (izgubljeno)', 'dbStock=0', 3),
(5, '/bs-mei-cashbox', NULL, 'cash', 'BanknoteStock', 'CashBox (mei)', 'dbStock=4', 3),
(6, '/bs-mei-5', NULL, 'cash', 'BanknoteStock', 'Recycler 5 EUR (mei)', 'dbStock=5;banknote=5 EUR;capacity=52', 3),
(7, '/bs-mei-10', NULL, 'cash', 'BanknoteStock', 'Recycler 10 EUR (mei)', 'dbStock=6;banknote=10 EUR;capacity=50', 3),
(8, '/bs-mei-escrow', NULL, 'cash', 'BanknoteStock', 'Escrow (mei)', 'dbStock=3;capacity=10', 3),
(9, '/bs-spider-2', NULL, 'cash', 'BanknoteStock', 'Recycler 2 EUR (c2)', 'dbStock=12;banknote=2 EUR;capacity=61', 3),
(10, '/bs-spider-1', NULL, 'cash', 'BanknoteStock', 'Recycler 1 EUR (c2)', 'dbStock=11;banknote=1 EUR;capacity=60', 3),
(11, '/bs-spider-05', NULL, 'cash', 'BanknoteStock', 'Recycler 0.5 EUR (c2)', 'dbStock=10;banknote=0.5 EUR;capacity=58', 3),
(12, '/bs-spider-02', NULL, 'cash', 'BanknoteStock', 'Recycler 0.2 EUR (c2)', 'dbStock=9;banknote=0.2 EUR;capacity=65', 3),
(13, '/bs-spider-01', NULL, 'cash', 'BanknoteStock', 'Recycler 0.1 EUR (c2)', 'dbStock=8;banknote=0.1 EUR;capacity=70', 3),
(14, '/bs-spider-005', NULL, 'cash', 'BanknoteStock', 'Recycler 0.05 EUR (c2)', 'dbStock=7;banknote=0.05 EUR;capacity=81', 3),
(15, '/bs-spider-cashbox', NULL, 'cash', 'BanknoteStock', 'Cashbox (C2)', 'dbStock=13', 3),
(16, '/bs-spider-escrow', NULL, 'cash', 'BanknoteStock', 'Escrow (C2)', 'dbStock=14;capacity=40', 3),
(17, '/serial-ebds', NULL, 'cash', 'PortSerial', 'Port recyclera novcanica', NULL, 3),
(18, '/ebds', NULL, 'cash', 'EBDS', 'EBDS', NULL, 3),
(19, '/mei', NULL, 'cash', 'MeiSCR', 'mei', 'escrowStock=/bs-mei-escrow;cashBoxStock=/bs-mei-cashbox;lostStock=/bs-unknown;recyclerStock=/bs-mei-5;recyclerStock=/bs-mei-10;Timer::interval=222;CommandDevice::processor=/ebds;startMachine()', 3),
(20, '/serial-mdb', NULL, 'cash', 'PortSerial', 'Port izmjenjivaca kovanica', NULL, 3),
(21, '/mdb', NULL, 'cash', 'MDB', 'MDB', NULL, 3),
(22, '/c2Spider', NULL, 'cash', 'C2Spider', 'c2Spider', 'CommandDevice::processor=/mdb;escrowStock=/bs-spider-escrow;cashBoxStock=/bs-spider-cashbox;lostStock=/bs-unknown;recyclerStock=/bs-spider-2;recyclerStock=/bs-spider-1;recyclerStock=/bs-spider-05;recyclerStock=/bs-spider-02;recyclerStock=/bs-spider-01;recyclerStock=/bs-spider-005', 3),
(23, '/server', NULL, 'cash', 'TcpServer', 'Host', 'acceptList=127.0.0.1,::1;port=3126', 3),
(24, '/recycler', NULL, 'cash', 'MultiRecycler', 'Recycler', 'targetState=2;homeId=2;supplierStock=/bs-supplier;customerStock=/bs-customer;lostStock=/bs-unknown;chargeItem=1;remainItem=2;setChildRecyclerId(/mei);setChildRecyclerId(/c2Spider);hostPort=/server;startSession(reboot);startMachine()', 3),
(25, '/gui', NULL, 'gui', 'MainWindow', 'Automat karata', 'init();showMaximized()', 1),
(26, '/gui/h', NULL, 'gui', 'HBoxLayout', 'Recycler', NULL, 1),
(27, '/gui/h/recycler', NULL, 'gui', 'CashRecyclerForm', 'CashRecyclerForm', 'recyclerId=/recycler', 1);

-- The ports as rows, in this order: the address, the line settings, then the call that opens them. The note
-- recycler speaks 9600 baud with 7 data bits and even parity, the NRI box 38400 baud. The two bus layers run in
-- threads of their own, which take no configuration text: their port is a row too.
INSERT INTO `object_property` (`id`, `object_id`, `name`, `value`) VALUES
(1, 17, 'address', '{{Serijski port recyclera novcanica (EBDS)~COM1}}'),
(2, 17, 'baudRate', '9600'),
(3, 17, 'byteSize', '7'),
(4, 17, 'parity', '2'),
(5, 17, 'invoke', 'start()'),
(6, 20, 'address', '{{Serijski port izmjenjivaca kovanica (MDB)~COM2}}'),
(7, 20, 'baudRate', '38400'),
(8, 20, 'invoke', 'start()'),
(9, 18, 'slave', '/serial-ebds'),
(10, 21, 'slave', '/serial-mdb');

-- The first user administers the installation (every right the user form can set). Its password is asked at
-- installation and stored as the digest the login compares.
INSERT INTO `user` (`id`, `name`, `username`, `password_hash`, `flags`, `home_id`) VALUES
({{ID Korisnika~1}}, 'Administrator', 'morvant', MD5('{{*Lozinka korisnika morvant}}'), 2147483647, 2);

INSERT INTO `shift` (`id`, `number`, `user_id`, `start`, `end`) VALUES (1, 1, {{ID Korisnika~1}}, NOW(), NULL);
INSERT INTO `shift_user` (`id`, `shift_id`, `user_id`) VALUES (1, 1, {{ID Korisnika~1}});

INSERT INTO `payment_type` (`id`, `name`, `fiscal_id`, `terminal`, `reference`, `client`, `contact`, `installment`, `remote_id`) VALUES
(1, 'Gotovina', 0, 0, 0, 0, 0, 0, 1),
(2, 'Virman', 4, 0, 0, 1, 0, 0, 2),
(3, 'Kartica', 3, 1, 1, 0, 0, 0, 3),
(4, 'Virman/Rate', 4, 0, 0, 1, 1, 1, 2),
(5, 'Kartica/Rate', 3, 1, 1, 0, 0, 1, 3);
