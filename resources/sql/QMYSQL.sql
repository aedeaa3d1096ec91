-- kasa schema for a MySQL or MariaDB server
SET SQL_MODE = "NO_AUTO_VALUE_ON_ZERO";
SET time_zone = "+00:00";
SET FOREIGN_KEY_CHECKS = 0;

CREATE TABLE `access` (
  `id` bigint(20) NOT NULL AUTO_INCREMENT,
  `access_id` bigint(20) DEFAULT NULL,
  `subject_id` int(11) NOT NULL,
  `user_id` int(11) DEFAULT NULL,
  `document_id` bigint(20) DEFAULT NULL,
  `gate_id` int(11) DEFAULT NULL,
  `enter_area_id` int(11) DEFAULT NULL,
  `leave_area_id` int(11) DEFAULT NULL,
  `access_time` timestamp NOT NULL DEFAULT CURRENT_TIMESTAMP,
  `duration` int(11) DEFAULT NULL,
  PRIMARY KEY (`id`),
  KEY `subject_id` (`subject_id`),
  KEY `document_id` (`document_id`),
  KEY `user_id` (`user_id`),
  KEY `gate_id` (`gate_id`),
  KEY `id` (`access_id`),
  KEY `enter_area_id` (`enter_area_id`),
  KEY `leave_area_id` (`leave_area_id`),
  CONSTRAINT `access_access_id_fk` FOREIGN KEY (`access_id`) REFERENCES `access` (`id`),
  CONSTRAINT `access_document_id_fk` FOREIGN KEY (`document_id`) REFERENCES `document` (`id`) ON DELETE CASCADE ON UPDATE CASCADE,
  CONSTRAINT `access_enter_area_id_fk` FOREIGN KEY (`enter_area_id`) REFERENCES `subject` (`id`),
  CONSTRAINT `access_gate_id_fk` FOREIGN KEY (`gate_id`) REFERENCES `object` (`id`),
  CONSTRAINT `access_leave_area_id_fk` FOREIGN KEY (`leave_area_id`) REFERENCES `subject` (`id`),
  CONSTRAINT `access_subject_id_fk` FOREIGN KEY (`subject_id`) REFERENCES `subject` (`id`),
  CONSTRAINT `access_user_id_fk` FOREIGN KEY (`user_id`) REFERENCES `user` (`id`)
) ENGINE=InnoDB AUTO_INCREMENT=242 DEFAULT CHARSET=utf8;

CREATE TABLE `address` (
  `id` int(11) NOT NULL AUTO_INCREMENT,
  `subject_id` int(11) DEFAULT NULL,
  `country_id` int(11) NOT NULL,
  `city_id` int(11) NOT NULL,
  `address` varchar(255) NOT NULL,
  `name` varchar(45) NOT NULL,
  PRIMARY KEY (`id`),
  KEY `subject_id` (`subject_id`),
  KEY `country_id` (`country_id`),
  KEY `city_id` (`city_id`),
  CONSTRAINT `address_city_id_fk` FOREIGN KEY (`city_id`) REFERENCES `city` (`id`),
  CONSTRAINT `address_country_id_fk` FOREIGN KEY (`country_id`) REFERENCES `country` (`id`),
  CONSTRAINT `address_subject_id_fk` FOREIGN KEY (`subject_id`) REFERENCES `subject` (`id`) ON DELETE CASCADE ON UPDATE CASCADE
) ENGINE=InnoDB DEFAULT CHARSET=utf8;

CREATE TABLE `bank` (
  `subject_id` int(11) NOT NULL,
  UNIQUE KEY `subject_id` (`subject_id`),
  CONSTRAINT `bank_subject_id_fk` FOREIGN KEY (`subject_id`) REFERENCES `subject` (`id`) ON DELETE CASCADE ON UPDATE CASCADE
) ENGINE=InnoDB DEFAULT CHARSET=utf8;

CREATE TABLE `cache` (
  `id` int(11) NOT NULL AUTO_INCREMENT,
  `url` varchar(2000) NOT NULL,
  `data` longblob DEFAULT NULL,
  `updated` datetime DEFAULT NULL,
  PRIMARY KEY (`id`),
  KEY `url` (`url`(255))
) ENGINE=InnoDB DEFAULT CHARSET=utf8 COLLATE=utf8_bin;

CREATE TABLE `card` (
  `id` int(11) NOT NULL AUTO_INCREMENT,
  `vendor_id` int(11) DEFAULT NULL,
  `subject_id` int(11) DEFAULT NULL,
  `code` varchar(45) NOT NULL,
  `type` varchar(45) NOT NULL DEFAULT 'barcode',
  `name` varchar(255) DEFAULT NULL,
  `pin` varchar(45) DEFAULT NULL,
  `valid_until` datetime DEFAULT NULL,
  `valid_from` datetime DEFAULT NULL,
  `remote_id` int(11) DEFAULT NULL,
  `version` int(11) DEFAULT NULL,
  PRIMARY KEY (`id`),
  KEY `subject_id` (`subject_id`),
  KEY `code` (`code`),
  KEY `vendor_id` (`vendor_id`),
  CONSTRAINT `card_subject_id_fk` FOREIGN KEY (`subject_id`) REFERENCES `subject` (`id`) ON DELETE CASCADE ON UPDATE CASCADE,
  CONSTRAINT `card_vendor_id_fk` FOREIGN KEY (`vendor_id`) REFERENCES `subject` (`id`) ON DELETE CASCADE ON UPDATE CASCADE
) ENGINE=InnoDB DEFAULT CHARSET=utf8;

CREATE TABLE `city` (
  `id` int(11) NOT NULL AUTO_INCREMENT,
  `country_id` int(11) NOT NULL,
  `name` varchar(255) NOT NULL,
  PRIMARY KEY (`id`),
  KEY `country_id` (`country_id`),
  CONSTRAINT `city_country_id_fk` FOREIGN KEY (`country_id`) REFERENCES `country` (`id`) ON DELETE CASCADE ON UPDATE CASCADE
) ENGINE=InnoDB AUTO_INCREMENT=24 DEFAULT CHARSET=utf8 COLLATE=utf8_unicode_ci;

CREATE TABLE `collection` (
  `id` int(11) NOT NULL AUTO_INCREMENT,
  `name` varchar(45) DEFAULT NULL,
  `icon` varchar(255) DEFAULT NULL,
  `version` int(11) DEFAULT NULL,
  PRIMARY KEY (`id`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8 COLLATE=utf8_bin;

CREATE TABLE `collection_graph` (
  `id` int(11) NOT NULL AUTO_INCREMENT,
  `parent_id` int(11) DEFAULT NULL,
  `child_id` int(11) NOT NULL,
  `version` int(11) DEFAULT NULL,
  PRIMARY KEY (`id`),
  UNIQUE KEY `collection_graph_unq` (`child_id`,`parent_id`),
  KEY `child_id` (`child_id`),
  KEY `parent_id` (`parent_id`),
  CONSTRAINT `collection_graph_child_id_fk` FOREIGN KEY (`child_id`) REFERENCES `collection` (`id`) ON DELETE CASCADE ON UPDATE CASCADE,
  CONSTRAINT `collection_graph_parent_id_fk` FOREIGN KEY (`parent_id`) REFERENCES `collection` (`id`) ON DELETE CASCADE ON UPDATE CASCADE
) ENGINE=InnoDB DEFAULT CHARSET=utf8;

CREATE TABLE `collection_item` (
  `id` int(11) NOT NULL AUTO_INCREMENT,
  `collection_id` int(11) NOT NULL,
  `item_id` int(11) NOT NULL,
  `version` int(11) DEFAULT NULL,
  PRIMARY KEY (`id`),
  UNIQUE KEY `collection_item_unq` (`item_id`,`collection_id`),
  KEY `collection_id` (`collection_id`),
  CONSTRAINT `collection_item_collection_id_fk` FOREIGN KEY (`collection_id`) REFERENCES `collection` (`id`) ON DELETE CASCADE ON UPDATE CASCADE,
  CONSTRAINT `collection_item_item_id_fk` FOREIGN KEY (`item_id`) REFERENCES `item` (`id`) ON DELETE CASCADE ON UPDATE CASCADE
) ENGINE=InnoDB DEFAULT CHARSET=utf8;

CREATE TABLE `country` (
  `id` int(11) NOT NULL AUTO_INCREMENT,
  `name` varchar(255) NOT NULL,
  `iso_alpha_2` varchar(2) NOT NULL,
  `iso_alpha_3` varchar(3) NOT NULL,
  PRIMARY KEY (`id`),
  UNIQUE KEY `iso_alpha_2` (`iso_alpha_2`),
  UNIQUE KEY `iso_alpha_3` (`iso_alpha_3`)
) ENGINE=InnoDB AUTO_INCREMENT=2 DEFAULT CHARSET=utf8 COLLATE=utf8_unicode_ci;

CREATE TABLE `delivery_type` (
  `id` int(11) NOT NULL AUTO_INCREMENT,
  `name` varchar(45) NOT NULL,
  `version` int(11) DEFAULT NULL,
  PRIMARY KEY (`id`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8;

CREATE TABLE `discount` (
  `id` int(11) NOT NULL AUTO_INCREMENT,
  `name` varchar(255) NOT NULL,
  `type` varchar(10) DEFAULT NULL,
  `edit` int(11) NOT NULL DEFAULT 1,
  `percent` decimal(10,2) DEFAULT NULL,
  `amount` decimal(10,2) DEFAULT NULL,
  `valid_from` date DEFAULT NULL,
  `valid_until` date DEFAULT NULL,
  `reference` varchar(45) DEFAULT NULL,
  `version` int(11) DEFAULT NULL,
  `deleted` tinyint(1) NOT NULL DEFAULT 0,
  PRIMARY KEY (`id`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8;

CREATE TABLE `document` (
  `id` bigint(20) NOT NULL AUTO_INCREMENT,
  `pid` bigint(20) DEFAULT NULL,
  `type` varchar(10) DEFAULT NULL,
  `type_id` int(11) DEFAULT NULL,
  `number` int(11) DEFAULT NULL,
  `code` varchar(45) DEFAULT NULL,
  `shift_id` bigint(20) DEFAULT NULL,
  `user_id` int(11) DEFAULT NULL,
  `company_id` int(11) DEFAULT NULL,
  `customer_id` int(11) DEFAULT NULL,
  `supplier_id` int(11) DEFAULT NULL,
  `guarantor_id` int(11) DEFAULT NULL,
  `delivery_date` datetime DEFAULT NULL,
  `delivery_type_id` int(11) DEFAULT NULL,
  `delivery_address_id` int(11) DEFAULT NULL,
  `description` varchar(255) DEFAULT NULL,
  `issue_date` datetime NOT NULL,
  `receipt_date` datetime DEFAULT NULL,
  `due_date` datetime DEFAULT NULL,
  `payment_date` datetime DEFAULT NULL,
  `note` varchar(4000) DEFAULT NULL,
  `status` varchar(20) DEFAULT NULL,
  `fiscal_id` int(11) DEFAULT NULL,
  `remote_id` int(11) DEFAULT NULL,
  PRIMARY KEY (`id`),
  UNIQUE KEY `code` (`code`),
  KEY `customer_id` (`customer_id`),
  KEY `shift_id` (`shift_id`),
  KEY `supplier_id` (`supplier_id`),
  KEY `user_id` (`user_id`),
  KEY `number` (`number`),
  KEY `guarantor_id` (`guarantor_id`),
  KEY `company_id` (`company_id`),
  KEY `type` (`type`),
  KEY `type_id` (`type_id`),
  CONSTRAINT `document_company_id_fk` FOREIGN KEY (`company_id`) REFERENCES `subject` (`id`),
  CONSTRAINT `document_customer_id_fk` FOREIGN KEY (`customer_id`) REFERENCES `subject` (`id`),
  CONSTRAINT `document_guarantor_id_fk` FOREIGN KEY (`guarantor_id`) REFERENCES `subject` (`id`),
  CONSTRAINT `document_shift_id_fk` FOREIGN KEY (`shift_id`) REFERENCES `shift` (`id`),
  CONSTRAINT `document_supplier_id_fk` FOREIGN KEY (`supplier_id`) REFERENCES `subject` (`id`),
  CONSTRAINT `type_id_fk` FOREIGN KEY (`type_id`) REFERENCES `document_type` (`id`),
  CONSTRAINT `document_user_id_fk` FOREIGN KEY (`user_id`) REFERENCES `user` (`id`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8 COLLATE=utf8_bin;

CREATE TABLE `document_contact` (
  `id` bigint(20) NOT NULL,
  `subject_id` int(11) DEFAULT NULL,
  `name` varchar(45) NOT NULL,
  `identity_number` varchar(20) DEFAULT NULL,
  `identity_card` varchar(20) DEFAULT NULL,
  `phone` varchar(45) DEFAULT NULL,
  `email` varchar(45) DEFAULT NULL,
  `approval_number` varchar(45) DEFAULT NULL,
  `address_id` int(11) DEFAULT NULL,
  `city_id` int(11) DEFAULT NULL,
  `country_id` int(11) DEFAULT NULL,
  `address` varchar(255) DEFAULT NULL
) ENGINE=InnoDB DEFAULT CHARSET=utf8;

CREATE TABLE `document_item` (
  `id` bigint(20) NOT NULL AUTO_INCREMENT,
  `pid` bigint(20) DEFAULT NULL,
  `document_id` bigint(20) NOT NULL,
  `item_id` int(11) DEFAULT NULL,
  `description` varchar(255) CHARACTER SET utf8 COLLATE utf8_general_ci DEFAULT NULL,
  `quantity` decimal(10,3) NOT NULL,
  `price` decimal(10,2) NOT NULL,
  `discount` decimal(10,2) DEFAULT 0.00,
  `delivery` decimal(10,3) NOT NULL DEFAULT 0.000,
  `tax_id` int(11) DEFAULT NULL,
  `tax_percent` int(11) DEFAULT NULL,
  `tax_amount` decimal(10,2) NOT NULL DEFAULT 0.00,
  PRIMARY KEY (`id`),
  KEY `item_id` (`item_id`),
  KEY `document_id` (`document_id`),
  KEY `pid` (`pid`),
  KEY `tax_id` (`tax_id`),
  CONSTRAINT `document_item_document_id_fk` FOREIGN KEY (`document_id`) REFERENCES `document` (`id`) ON DELETE CASCADE ON UPDATE CASCADE,
  CONSTRAINT `document_item_tax_id_fk` FOREIGN KEY (`tax_id`) REFERENCES `tax` (`id`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8 COLLATE=utf8_bin;

CREATE TABLE `document_item_discount` (
  `id` bigint(20) NOT NULL AUTO_INCREMENT,
  `document_item_id` bigint(20) NOT NULL,
  `discount_id` int(11) NOT NULL,
  `name` varchar(255) NOT NULL,
  `percent` decimal(10,2) NOT NULL,
  `amount` decimal(10,2) NOT NULL,
  `reference` varchar(45) DEFAULT NULL,
  `apply` int(11) DEFAULT NULL,
  PRIMARY KEY (`id`),
  KEY `document_item_id` (`document_item_id`),
  KEY `discount_id` (`discount_id`),
  CONSTRAINT `document_item_discount_discount_id_fk` FOREIGN KEY (`discount_id`) REFERENCES `discount` (`id`),
  CONSTRAINT `document_item_discount_document_item_id_fk` FOREIGN KEY (`document_item_id`) REFERENCES `document_item` (`id`) ON DELETE CASCADE ON UPDATE CASCADE
) ENGINE=InnoDB DEFAULT CHARSET=utf8;

CREATE TABLE `document_type` (
  `id` int(11) NOT NULL AUTO_INCREMENT,
  `name` varchar(45) NOT NULL,
  `type` varchar(45) NOT NULL,
  `client` int(11) NOT NULL,
  `stock` int(11) NOT NULL,
  `payment` int(11) NOT NULL,
  `code` int(11) NOT NULL,
  `report` int(11) NOT NULL,
  `fiscal` int(11) NOT NULL,
  `sync` int(11) NOT NULL,
  `contact` int(11) DEFAULT 0,
  `installment` int(11) DEFAULT 0,
  `guarantor` int(11) DEFAULT 0,
  `price` int(11) DEFAULT 0,
  `note` varchar(4000) DEFAULT NULL,
  `active` int(11) DEFAULT 0,
  PRIMARY KEY (`id`)
) ENGINE=InnoDB AUTO_INCREMENT=4 DEFAULT CHARSET=utf8;

CREATE TABLE `fiscal_closure` (
  `id` bigint(20) NOT NULL AUTO_INCREMENT,
  `closure` int(11) NOT NULL DEFAULT 0,
  `total` decimal(10,2) NOT NULL DEFAULT 0,
  `started_at` datetime DEFAULT NULL,
  `closed_at` datetime DEFAULT NULL,
  PRIMARY KEY (`id`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8 COLLATE=utf8_bin;

CREATE TABLE `installment` (
  `id` bigint(20) NOT NULL AUTO_INCREMENT,
  `document_id` bigint(20) NOT NULL,
  `due_date` datetime NOT NULL,
  `amount` decimal(10,2) NOT NULL,
  `payment_date` date DEFAULT NULL,
  `note` varchar(256) DEFAULT NULL,
  PRIMARY KEY (`id`),
  KEY `document_id` (`document_id`),
  CONSTRAINT `installment_document_id_fk` FOREIGN KEY (`document_id`) REFERENCES `document` (`id`) ON DELETE CASCADE ON UPDATE CASCADE
) ENGINE=InnoDB DEFAULT CHARSET=utf8 COLLATE=utf8_bin;

CREATE TABLE `item` (
  `id` int(11) NOT NULL AUTO_INCREMENT,
  `item_type_id` int(11) NOT NULL DEFAULT 1,
  `collection_id` int(11) DEFAULT NULL,
  `tax_id` int(11) DEFAULT NULL,
  `code` varchar(50) DEFAULT NULL,
  `bar_code` varchar(20) DEFAULT NULL,
  `part_number` varchar(50) DEFAULT NULL,
  `name` varchar(255) CHARACTER SET utf8 COLLATE utf8_general_ci DEFAULT NULL,
  `measure` varchar(10) DEFAULT NULL,
  `price` decimal(10,2) DEFAULT NULL,
  `version` int(11) DEFAULT NULL,
  `icon` varchar(255) DEFAULT NULL,
  `html` varchar(4000) DEFAULT NULL,
  `discount_id` int(11) DEFAULT NULL,
  `fiscal_id` int(11) DEFAULT NULL,
  `fiscal_name` varchar(45) DEFAULT NULL,
  PRIMARY KEY (`id`),
  UNIQUE KEY `code` (`code`),
  KEY `item_type_id` (`item_type_id`),
  KEY `tax_id` (`tax_id`),
  KEY `collection_id` (`collection_id`),
  KEY `discount_id` (`discount_id`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8 COLLATE=utf8_bin;

CREATE TABLE `item_barcode` (
  `id` int(11) NOT NULL AUTO_INCREMENT,
  `item_id` int(11) NOT NULL,
  `barcode` varchar(255) NOT NULL,
  `quantity` decimal(10,3) NOT NULL DEFAULT 1.000,
  `version` int(11) DEFAULT NULL,
  PRIMARY KEY (`id`),
  UNIQUE KEY `barcode` (`barcode`),
  KEY `item_id` (`item_id`),
  CONSTRAINT `item_barcode_item_id_fk` FOREIGN KEY (`item_id`) REFERENCES `item` (`id`) ON DELETE CASCADE ON UPDATE CASCADE
) ENGINE=InnoDB DEFAULT CHARSET=utf8;

CREATE TABLE `item_group` (
  `id` int(11) NOT NULL AUTO_INCREMENT,
  `name` varchar(45) DEFAULT NULL,
  `icon` varchar(255) DEFAULT NULL,
  `version` int(11) DEFAULT NULL,
  PRIMARY KEY (`id`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8 COLLATE=utf8_bin;

CREATE TABLE `item_log` (
  `id` bigint(20) NOT NULL AUTO_INCREMENT,
  `at` datetime NOT NULL,
  `document_id` bigint(20) DEFAULT NULL,
  `item_id` int(11) DEFAULT NULL,
  `source_id` int(11) DEFAULT NULL,
  `destination_id` int(11) DEFAULT NULL,
  `count` int(11) NOT NULL,
  PRIMARY KEY (`id`),
  KEY `item_id` (`item_id`),
  KEY `document_id` (`document_id`),
  KEY `destination_id` (`destination_id`),
  KEY `source_id` (`source_id`),
  CONSTRAINT `item_log_destination_id_fk` FOREIGN KEY (`destination_id`) REFERENCES `subject` (`id`),
  CONSTRAINT `item_log_document_id_fk` FOREIGN KEY (`document_id`) REFERENCES `document` (`id`) ON DELETE CASCADE ON UPDATE CASCADE,
  CONSTRAINT `item_log_item_id_fk` FOREIGN KEY (`item_id`) REFERENCES `item` (`id`),
  CONSTRAINT `item_log_source_id_fk` FOREIGN KEY (`source_id`) REFERENCES `subject` (`id`)
) ENGINE=InnoDB AUTO_INCREMENT=1310 DEFAULT CHARSET=utf8;

CREATE TABLE `item_property` (
  `id` int(11) NOT NULL AUTO_INCREMENT,
  `item_id` int(11) NOT NULL,
  `name` varchar(20) NOT NULL,
  `value` varchar(50) NOT NULL,
  PRIMARY KEY (`id`),
  UNIQUE KEY `item_property_unq` (`item_id`,`name`,`value`),
  KEY `item_id` (`item_id`),
  KEY `name` (`name`),
  KEY `value` (`value`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8 COLLATE=utf8_bin;

CREATE TABLE `item_stock` (
  `id` int(11) NOT NULL AUTO_INCREMENT,
  `subject_id` int(11) NOT NULL,
  `item_id` int(11) NOT NULL,
  `size` varchar(20) DEFAULT NULL,
  `color` varchar(50) DEFAULT NULL,
  `quantity` decimal(10,2) NOT NULL,
  `version` int(11) DEFAULT NULL,
  PRIMARY KEY (`id`),
  UNIQUE KEY `stock_item_subject_unq` (`item_id`,`subject_id`,`size`,`color`),
  KEY `subject_id` (`subject_id`),
  CONSTRAINT `item_stock_item_id_fk` FOREIGN KEY (`item_id`) REFERENCES `item` (`id`) ON DELETE CASCADE ON UPDATE CASCADE,
  CONSTRAINT `item_stock_subject_id_fk` FOREIGN KEY (`subject_id`) REFERENCES `subject` (`id`) ON DELETE CASCADE ON UPDATE CASCADE
) ENGINE=InnoDB DEFAULT CHARSET=utf8;

CREATE TABLE `measure` (
  `id` int(11) NOT NULL AUTO_INCREMENT,
  `code` varchar(10) NOT NULL,
  `name` varchar(255) DEFAULT NULL,
  PRIMARY KEY (`id`),
  UNIQUE KEY `code` (`code`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8;

CREATE TABLE `migration` (
  `version` varchar(180) NOT NULL,
  `apply_time` int(11) DEFAULT NULL,
  `query` varchar(4000) DEFAULT NULL,
  PRIMARY KEY (`version`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8;

CREATE TABLE `object` (
  `id` int(11) NOT NULL AUTO_INCREMENT,
  `path` varchar(45) DEFAULT NULL,
  `pid` int(11) DEFAULT NULL,
  `group` varchar(45) NOT NULL,
  `class` varchar(45) NOT NULL,
  `name` varchar(45) NOT NULL,
  `config` varchar(4000) DEFAULT NULL,
  `active` int(11) NOT NULL DEFAULT 1,
  PRIMARY KEY (`id`),
  KEY `pid` (`pid`)
) ENGINE=InnoDB AUTO_INCREMENT=27 DEFAULT CHARSET=utf8 COLLATE=utf8_bin;

CREATE TABLE `object_connection` (
  `id` int(11) NOT NULL AUTO_INCREMENT,
  `emiter_id` varchar(45) NOT NULL,
  `signal` varchar(50) NOT NULL,
  `receiver_id` varchar(45) NOT NULL,
  `slot` varchar(50) NOT NULL,
  `active` int(11) NOT NULL,
  PRIMARY KEY (`id`),
  KEY `emiter_id` (`emiter_id`),
  KEY `receiver_id` (`receiver_id`)
) ENGINE=InnoDB AUTO_INCREMENT=9 DEFAULT CHARSET=utf8 COLLATE=utf8_bin;

CREATE TABLE `object_graph` (
  `id` int(11) NOT NULL,
  `layer` varchar(45) NOT NULL,
  `parent_id` int(11) DEFAULT NULL,
  `child_id` int(11) DEFAULT NULL,
  `name` varchar(45) DEFAULT NULL,
  `weight` int(11) DEFAULT NULL,
  PRIMARY KEY (`id`),
  KEY `parent_id` (`parent_id`),
  KEY `child_id` (`child_id`),
  CONSTRAINT `object_graph_child_id_fk` FOREIGN KEY (`child_id`) REFERENCES `object` (`id`) ON DELETE CASCADE ON UPDATE CASCADE,
  CONSTRAINT `object_graph_parent_id_fk` FOREIGN KEY (`parent_id`) REFERENCES `object` (`id`) ON DELETE CASCADE ON UPDATE CASCADE
) ENGINE=InnoDB DEFAULT CHARSET=utf8 COLLATE=utf8_bin;

-- value is wide enough for configuration items, and the unique key still fits the index length limit
CREATE TABLE `object_property` (
  `id` int(11) NOT NULL AUTO_INCREMENT,
  `object_id` int(11) NOT NULL,
  `name` varchar(20) NOT NULL,
  `value` varchar(1000) NOT NULL,
  PRIMARY KEY (`id`),
  UNIQUE KEY `object_property_unq` (`object_id`,`name`,`value`),
  KEY `object_id` (`object_id`),
  KEY `name` (`name`),
  KEY `value` (`value`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8 COLLATE=utf8_bin;

CREATE TABLE `payment` (
  `id` bigint(20) NOT NULL AUTO_INCREMENT,
  `document_id` bigint(20) NOT NULL,
  `terminal_id` int(11) DEFAULT NULL,
  `payment_type_id` int(11) NOT NULL,
  `type` int(11) NOT NULL,
  `received` decimal(10,2) DEFAULT NULL,
  `price` decimal(10,2) NOT NULL,
  `reference` varchar(45) DEFAULT NULL,
  PRIMARY KEY (`id`),
  KEY `document_id` (`document_id`),
  KEY `terminal_id` (`terminal_id`),
  KEY `payment_type_id` (`payment_type_id`),
  CONSTRAINT `payment_document_id_fk` FOREIGN KEY (`document_id`) REFERENCES `document` (`id`) ON DELETE CASCADE ON UPDATE CASCADE,
  CONSTRAINT `payment_payment_type_id_fk` FOREIGN KEY (`payment_type_id`) REFERENCES `payment_type` (`id`),
  CONSTRAINT `payment_terminal_id_fk` FOREIGN KEY (`terminal_id`) REFERENCES `payment_terminal` (`id`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8 COLLATE=utf8_bin;

CREATE TABLE `payment_terminal` (
  `id` int(11) NOT NULL AUTO_INCREMENT,
  `subject_id` int(11) DEFAULT NULL,
  `name` varchar(255) NOT NULL,
  `version` int(11) DEFAULT NULL,
  `deleted` tinyint(1) NOT NULL DEFAULT 0,
  PRIMARY KEY (`id`),
  KEY `subject_id` (`subject_id`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8;

CREATE TABLE `payment_type` (
  `id` int(11) NOT NULL AUTO_INCREMENT,
  `name` varchar(20) NOT NULL,
  `fiscal_id` int(11) DEFAULT NULL,
  `terminal` tinyint(1) NOT NULL DEFAULT 0,
  `reference` tinyint(1) NOT NULL DEFAULT 0,
  `client` tinyint(1) NOT NULL DEFAULT 0,
  `contact` tinyint(1) NOT NULL DEFAULT 0,
  `installment` tinyint(1) NOT NULL DEFAULT 0,
  `remote_id` int(11) DEFAULT NULL,
  PRIMARY KEY (`id`)
) ENGINE=InnoDB AUTO_INCREMENT=6 DEFAULT CHARSET=utf8;

CREATE TABLE `property` (
  `id` int(11) NOT NULL AUTO_INCREMENT,
  `table` varchar(45) NOT NULL,
  `key` int(11) NOT NULL,
  `name` varchar(45) NOT NULL,
  `value` varchar(45) NOT NULL,
  PRIMARY KEY (`id`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8 COLLATE=utf8_bin;

CREATE TABLE `script` (
  `id` int(11) NOT NULL AUTO_INCREMENT,
  `name` varchar(10) NOT NULL,
  `script` varchar(4000) NOT NULL DEFAULT 'return false;',
  `valid_from` date NOT NULL,
  `valid_until` date DEFAULT NULL,
  PRIMARY KEY (`id`),
  UNIQUE KEY `script_unq` (`name`,`valid_from`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8 COLLATE=utf8_bin;

CREATE TABLE `sequence` (
  `name` char(45) NOT NULL,
  `value` bigint(20) NOT NULL DEFAULT 0,
  `increment` int(11) NOT NULL DEFAULT 1,
  PRIMARY KEY (`name`)
) ENGINE=MyISAM DEFAULT CHARSET=utf8 COLLATE=utf8_bin;

DELIMITER $$
-- the next number of a named sequence; a missing sequence starts at 1
CREATE FUNCTION `sequence`(`sequence_name` char(45)) RETURNS bigint(20)
    MODIFIES SQL DATA
BEGIN
  INSERT INTO `sequence` (`name`, `value`) VALUES (`sequence_name`, LAST_INSERT_ID(1))
    ON DUPLICATE KEY UPDATE `value` = LAST_INSERT_ID(`value` + `increment`);
  RETURN LAST_INSERT_ID();
END$$
DELIMITER ;

CREATE TABLE `shift` (
  `id` bigint(20) NOT NULL AUTO_INCREMENT,
  `number` int(11) DEFAULT NULL,
  `user_id` int(11) NOT NULL,
  `start` datetime NOT NULL,
  `end` datetime DEFAULT NULL,
  `remote_id` int(11) DEFAULT NULL,
  `remote_version` int(11) DEFAULT NULL,
  PRIMARY KEY (`id`),
  KEY `user_id` (`user_id`),
  CONSTRAINT `shift_user_id_fk` FOREIGN KEY (`user_id`) REFERENCES `user` (`id`)
) ENGINE=InnoDB AUTO_INCREMENT=2 DEFAULT CHARSET=utf8 COLLATE=utf8_bin;

CREATE TABLE `shift_user` (
  `id` bigint(20) NOT NULL AUTO_INCREMENT,
  `shift_id` bigint(20) NOT NULL,
  `user_id` int(11) NOT NULL,
  PRIMARY KEY (`id`),
  KEY `shift_id` (`shift_id`),
  KEY `user_id` (`user_id`),
  CONSTRAINT `shift_user_shift_id_fk` FOREIGN KEY (`shift_id`) REFERENCES `shift` (`id`),
  CONSTRAINT `shift_user_user_id_fk` FOREIGN KEY (`user_id`) REFERENCES `user` (`id`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8;

CREATE TABLE `stock` (
  `id` int(11) NOT NULL AUTO_INCREMENT,
  `subject_id` int(11) NOT NULL,
  `item_id` int(11) NOT NULL,
  `quantity` decimal(10,2) NOT NULL,
  `version` int(11) DEFAULT NULL,
  PRIMARY KEY (`id`),
  UNIQUE KEY `subject_id` (`subject_id`,`item_id`),
  UNIQUE KEY `stock_item_subject_unq` (`item_id`,`subject_id`),
  KEY `stock_subject_fk` (`subject_id`),
  KEY `stock_item_fk` (`item_id`),
  CONSTRAINT `stock_item_fk` FOREIGN KEY (`item_id`) REFERENCES `item` (`id`) ON DELETE CASCADE ON UPDATE CASCADE,
  CONSTRAINT `stock_subject_fk` FOREIGN KEY (`subject_id`) REFERENCES `subject` (`id`) ON DELETE CASCADE ON UPDATE CASCADE
) ENGINE=InnoDB DEFAULT CHARSET=utf8;

CREATE TABLE `subject` (
  `id` int(11) NOT NULL AUTO_INCREMENT,
  `type` varchar(20) NOT NULL DEFAULT 'partner',
  `name` varchar(255) CHARACTER SET utf8 COLLATE utf8_general_ci NOT NULL,
  `address` varchar(255) DEFAULT NULL,
  `code` varchar(45) DEFAULT NULL,
  `vat` varchar(45) DEFAULT NULL,
  `status` varchar(45) DEFAULT 'aktivan',
  `version` int(11) DEFAULT NULL,
  `remote_id` int(11) DEFAULT NULL,
  PRIMARY KEY (`id`),
  UNIQUE KEY `code` (`code`)
) ENGINE=InnoDB AUTO_INCREMENT=3 DEFAULT CHARSET=utf8 COLLATE=utf8_bin;

CREATE TABLE `subject_graph` (
  `id` int(11) NOT NULL AUTO_INCREMENT,
  `layer` varchar(45) NOT NULL,
  `parent_id` int(11) DEFAULT NULL,
  `child_id` int(11) DEFAULT NULL,
  `name` varchar(255) DEFAULT NULL,
  `weight` int(11) DEFAULT NULL,
  PRIMARY KEY (`id`),
  KEY `subject_graph_child_id_fk` (`child_id`),
  KEY `subject_graph_parent_id_fk` (`parent_id`),
  CONSTRAINT `subject_graph_child_id_fk` FOREIGN KEY (`child_id`) REFERENCES `subject` (`id`) ON DELETE CASCADE ON UPDATE CASCADE,
  CONSTRAINT `subject_graph_parent_id_fk` FOREIGN KEY (`parent_id`) REFERENCES `subject` (`id`) ON DELETE CASCADE ON UPDATE CASCADE
) ENGINE=InnoDB AUTO_INCREMENT=62 DEFAULT CHARSET=utf8 COLLATE=utf8_bin;

CREATE TABLE `subject_property` (
  `id` int(11) NOT NULL AUTO_INCREMENT,
  `subject_id` int(11) NOT NULL,
  `name` varchar(20) NOT NULL,
  `value` varchar(50) NOT NULL,
  PRIMARY KEY (`id`),
  UNIQUE KEY `subject_property_unq` (`subject_id`,`name`,`value`),
  KEY `subject_id` (`subject_id`),
  KEY `name` (`name`),
  KEY `value` (`value`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8 COLLATE=utf8_bin;

CREATE TABLE `tax` (
  `id` int(11) NOT NULL,
  `name` varchar(45) NOT NULL,
  `percent` decimal(10,2) NOT NULL,
  `tax_group` int(11) NOT NULL DEFAULT 0,
  `version` int(11) DEFAULT NULL,
  PRIMARY KEY (`id`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8 COLLATE=utf8_bin;

CREATE TABLE `ticket` (
  `id` bigint(20) NOT NULL AUTO_INCREMENT,
  PRIMARY KEY (`id`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8;

CREATE TABLE `translation` (
  `id` int(11) NOT NULL AUTO_INCREMENT,
  `language` varchar(10) NOT NULL DEFAULT 'en',
  `context` varchar(255) NOT NULL DEFAULT '',
  `comment` varchar(255) NOT NULL DEFAULT '',
  `text` varchar(4000) NOT NULL,
  `translation` varchar(4000) NOT NULL DEFAULT '',
  PRIMARY KEY (`id`),
  KEY `language_context` (`language`,`context`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8 COLLATE=utf8_bin;

CREATE TABLE `user` (
  `id` int(11) NOT NULL AUTO_INCREMENT,
  `name` varchar(45) DEFAULT NULL,
  `username` varchar(50) NOT NULL,
  `password_hash` varchar(32) NOT NULL,
  `email` varchar(50) DEFAULT NULL,
  `flags` int(11) NOT NULL DEFAULT 0,
  `visible` int(11) NOT NULL DEFAULT 1,
  `active` int(11) NOT NULL DEFAULT 1,
  `home_id` int(11) NOT NULL DEFAULT 1,
  `version` int(11) DEFAULT NULL,
  PRIMARY KEY (`id`),
  UNIQUE KEY `username` (`username`),
  UNIQUE KEY `email` (`email`),
  KEY `home_id` (`home_id`)
) ENGINE=InnoDB AUTO_INCREMENT=4 DEFAULT CHARSET=utf8 COLLATE=utf8_bin;

CREATE TABLE `variable` (
  `id` int(11) NOT NULL AUTO_INCREMENT,
  `name` varchar(45) NOT NULL,
  PRIMARY KEY (`id`),
  UNIQUE KEY `name` (`name`)
) ENGINE=InnoDB AUTO_INCREMENT=2 DEFAULT CHARSET=utf8 COLLATE=utf8_bin;

CREATE TABLE `variable_record` (
  `id` bigint(20) NOT NULL AUTO_INCREMENT,
  `variable_id` int(11) NOT NULL,
  `record_date` datetime NOT NULL,
  `value` double DEFAULT NULL,
  PRIMARY KEY (`id`),
  KEY `variable_id` (`variable_id`)
) ENGINE=InnoDB AUTO_INCREMENT=3 DEFAULT CHARSET=utf8 COLLATE=utf8_bin;

SET FOREIGN_KEY_CHECKS = 1;

-- schema changes this script already contains
INSERT INTO `migration` (`version`, `apply_time`) VALUES
('20170710170324', UNIX_TIMESTAMP()),
('20170712150328', UNIX_TIMESTAMP()),
('20170801181533', UNIX_TIMESTAMP()),
('20170810152241', UNIX_TIMESTAMP()),
('20170922104144', UNIX_TIMESTAMP()),
('20170926154146', UNIX_TIMESTAMP()),
('20171011123847', UNIX_TIMESTAMP()),
('20171025104951', UNIX_TIMESTAMP()),
('20180201170909', UNIX_TIMESTAMP()),
('20180206153811', UNIX_TIMESTAMP()),
('20180218025313', UNIX_TIMESTAMP()),
('20180321173515', UNIX_TIMESTAMP()),
('20180322154317', UNIX_TIMESTAMP()),
('20180418155221', UNIX_TIMESTAMP()),
('20180419023823', UNIX_TIMESTAMP()),
('20180419124325', UNIX_TIMESTAMP()),
('20180423153727', UNIX_TIMESTAMP());
