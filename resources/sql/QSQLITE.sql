-- kasa schema for an SQLite file
CREATE TABLE "access" (
  "id" INTEGER PRIMARY KEY,
  "access_id" INTEGER DEFAULT NULL CONSTRAINT "access_access_id_fk" REFERENCES "access" ("id"),
  "subject_id" INTEGER NOT NULL CONSTRAINT "access_subject_id_fk" REFERENCES "subject" ("id"),
  "user_id" INTEGER DEFAULT NULL CONSTRAINT "access_user_id_fk" REFERENCES "user" ("id"),
  "document_id" INTEGER DEFAULT NULL CONSTRAINT "access_document_id_fk" REFERENCES "document" ("id") ON DELETE CASCADE ON UPDATE CASCADE,
  "gate_id" INTEGER DEFAULT NULL CONSTRAINT "access_gate_id_fk" REFERENCES "object" ("id"),
  "enter_area_id" INTEGER DEFAULT NULL CONSTRAINT "access_enter_area_id_fk" REFERENCES "subject" ("id"),
  "leave_area_id" INTEGER DEFAULT NULL CONSTRAINT "access_leave_area_id_fk" REFERENCES "subject" ("id"),
  "access_time" DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP,
  "duration" INTEGER DEFAULT NULL
);
;
CREATE INDEX "access_subject_id" ON "access" ("subject_id");
;
CREATE INDEX "access_document_id" ON "access" ("document_id");
;
CREATE INDEX "access_user_id" ON "access" ("user_id");
;
CREATE INDEX "access_gate_id" ON "access" ("gate_id");
;
CREATE INDEX "access_access_id" ON "access" ("access_id");
;
CREATE INDEX "access_enter_area_id" ON "access" ("enter_area_id");
;
CREATE INDEX "access_leave_area_id" ON "access" ("leave_area_id");
;
CREATE TABLE "address" (
  "id" INTEGER PRIMARY KEY,
  "subject_id" INTEGER DEFAULT NULL REFERENCES "subject" ("id") ON DELETE CASCADE ON UPDATE CASCADE,
  "country_id" INTEGER NOT NULL REFERENCES "country" ("id"),
  "city_id" INTEGER NOT NULL REFERENCES "city" ("id"),
  "address" VARCHAR(255) NOT NULL,
  "name" VARCHAR(45) NOT NULL
);
;
CREATE INDEX "address_subject_id" ON "address" ("subject_id");
;
CREATE INDEX "address_country_id" ON "address" ("country_id");
;
CREATE INDEX "address_city_id" ON "address" ("city_id");
;
CREATE TABLE "cache" (
  "id" INTEGER PRIMARY KEY,
  "url" VARCHAR(2000) NOT NULL,
  "data" BLOB DEFAULT NULL,
  "updated" DATETIME DEFAULT NULL
);
;
CREATE INDEX "cache_url" ON "cache" ("url");
;
CREATE TABLE "card" (
  "id" INTEGER PRIMARY KEY,
  "vendor_id" INTEGER DEFAULT NULL REFERENCES "subject" ("id") ON DELETE CASCADE ON UPDATE CASCADE,
  "subject_id" INTEGER DEFAULT NULL REFERENCES "subject" ("id") ON DELETE CASCADE ON UPDATE CASCADE,
  "code" VARCHAR(45) NOT NULL,
  "type" VARCHAR(45) NOT NULL DEFAULT 'barcode',
  "name" VARCHAR(255) DEFAULT NULL,
  "pin" VARCHAR(45) DEFAULT NULL,
  "valid_until" DATETIME DEFAULT NULL,
  "valid_from" DATETIME DEFAULT NULL,
  "remote_id" INTEGER DEFAULT NULL,
  "version" INTEGER DEFAULT NULL
);
;
CREATE INDEX "card_subject_id" ON "card" ("subject_id");
;
CREATE INDEX "card_code" ON "card" ("code");
;
CREATE INDEX "card_vendor_id" ON "card" ("vendor_id");
;
CREATE TABLE "city" (
  "id" INTEGER PRIMARY KEY,
  "country_id" INTEGER NOT NULL REFERENCES "country" ("id") ON DELETE CASCADE ON UPDATE CASCADE,
  "name" VARCHAR(255) NOT NULL
);
;
CREATE INDEX "city_country_id" ON "city" ("country_id");
;
CREATE TABLE "collection" (
  "id" INTEGER PRIMARY KEY,
  "name" VARCHAR(45) DEFAULT NULL,
  "icon" VARCHAR(255) DEFAULT NULL,
  "version" INTEGER DEFAULT NULL
);
;
CREATE TABLE "collection_graph" (
  "id" INTEGER PRIMARY KEY,
  "parent_id" INTEGER DEFAULT NULL REFERENCES "collection" ("id") ON DELETE CASCADE ON UPDATE CASCADE,
  "child_id" INTEGER NOT NULL REFERENCES "collection" ("id") ON DELETE CASCADE ON UPDATE CASCADE,
  "version" INTEGER DEFAULT NULL
);
;
CREATE INDEX "collection_graph_child_parent" ON "collection_graph" ("child_id", "parent_id");
;
CREATE INDEX "collection_graph_child_id" ON "collection_graph" ("child_id");
;
CREATE INDEX "collection_graph_parent_id" ON "collection_graph" ("parent_id");
;
CREATE TABLE "collection_item" (
  "id" INTEGER PRIMARY KEY,
  "collection_id" INTEGER NOT NULL REFERENCES "collection" ("id") ON DELETE CASCADE ON UPDATE CASCADE,
  "item_id" INTEGER NOT NULL REFERENCES "item" ("id") ON DELETE CASCADE ON UPDATE CASCADE,
  "version" INTEGER DEFAULT NULL
);
;
CREATE INDEX "collection_item_item_collection" ON "collection_item" ("item_id", "collection_id");
;
CREATE INDEX "collection_item_collection_id" ON "collection_item" ("collection_id");
;
CREATE TABLE "contact" (
  "id" INTEGER PRIMARY KEY,
  "subject_id" INTEGER DEFAULT NULL,
  "name" VARCHAR(45) NOT NULL,
  "identity_number" VARCHAR(20) DEFAULT NULL,
  "identity_card" VARCHAR(20) DEFAULT NULL,
  "phone" VARCHAR(45) DEFAULT NULL,
  "email" VARCHAR(45) DEFAULT NULL,
  "approval_number" VARCHAR(45) DEFAULT NULL,
  "address_id" INTEGER DEFAULT NULL,
  "city_id" INTEGER DEFAULT NULL,
  "country_id" INTEGER DEFAULT NULL,
  "address" VARCHAR(255) DEFAULT NULL
);
;
CREATE TABLE "country" (
  "id" INTEGER PRIMARY KEY,
  "name" VARCHAR(255) NOT NULL,
  "iso_alpha_2" VARCHAR(2) NOT NULL,
  "iso_alpha_3" VARCHAR(3) NOT NULL
);
;
CREATE INDEX "country_iso_alpha_2" ON "country" ("iso_alpha_2");
;
CREATE INDEX "country_iso_alpha_3" ON "country" ("iso_alpha_3");
;
CREATE TABLE "delivery_type" (
  "id" INTEGER PRIMARY KEY,
  "name" VARCHAR(45) NOT NULL,
  "version" INTEGER DEFAULT NULL
);
;
CREATE TABLE "discount" (
  "id" INTEGER PRIMARY KEY,
  "name" VARCHAR(255) NOT NULL,
  "type" VARCHAR(10) DEFAULT NULL,
  "edit" INTEGER NOT NULL DEFAULT 1,
  "percent" DECIMAL(10,2) DEFAULT NULL,
  "amount" DECIMAL(10,2) DEFAULT NULL,
  "valid_from" DATE DEFAULT NULL,
  "valid_until" DATE DEFAULT NULL,
  "reference" VARCHAR(45) DEFAULT NULL,
  "version" INTEGER DEFAULT NULL,
  "deleted" INTEGER NOT NULL DEFAULT 0
);
;
CREATE TABLE "document" (
  "id" INTEGER PRIMARY KEY,
  "pid" INTEGER DEFAULT NULL,
  "type" VARCHAR(20) DEFAULT NULL,
  "type_id" INTEGER DEFAULT NULL REFERENCES "document_type" ("id"),
  "number" INTEGER DEFAULT NULL,
  "code" VARCHAR(45) DEFAULT NULL,
  "shift_id" INTEGER DEFAULT NULL REFERENCES "shift" ("id"),
  "user_id" INTEGER DEFAULT NULL REFERENCES "user" ("id"),
  "company_id" INTEGER DEFAULT NULL REFERENCES "subject" ("id"),
  "customer_id" INTEGER DEFAULT NULL REFERENCES "subject" ("id"),
  "supplier_id" INTEGER DEFAULT NULL REFERENCES "subject" ("id"),
  "guarantor_id" INTEGER DEFAULT NULL REFERENCES "subject" ("id"),
  "contact_id" INTEGER DEFAULT NULL REFERENCES "contact" ("id"),
  "delivery_date" DATETIME DEFAULT NULL,
  "delivery_type_id" INTEGER DEFAULT NULL,
  "delivery_address_id" INTEGER DEFAULT NULL,
  "description" VARCHAR(255) DEFAULT NULL,
  "issue_date" DATETIME NOT NULL,
  "receipt_date" DATETIME DEFAULT NULL,
  "due_date" DATETIME DEFAULT NULL,
  "payment_date" DATETIME DEFAULT NULL,
  "note" VARCHAR(4000) DEFAULT NULL,
  "status" VARCHAR(20) DEFAULT NULL,
  "fiscal_id" INTEGER DEFAULT NULL,
  "fiscal_closure_id" INTEGER DEFAULT NULL REFERENCES "fiscal_closure" ("id") ON DELETE SET NULL ON UPDATE CASCADE,
  "remote_id" INTEGER DEFAULT NULL
);
;
CREATE INDEX "document_fiscal_closure_id" ON "document" ("fiscal_closure_id");
;
CREATE INDEX "document_code" ON "document" ("code");
;
CREATE INDEX "document_customer_id" ON "document" ("customer_id");
;
CREATE INDEX "document_shift_id" ON "document" ("shift_id");
;
CREATE INDEX "document_supplier_id" ON "document" ("supplier_id");
;
CREATE INDEX "document_user_id" ON "document" ("user_id");
;
CREATE INDEX "document_number" ON "document" ("number");
;
CREATE INDEX "document_guarantor_id" ON "document" ("guarantor_id");
;
CREATE INDEX "document_company_id" ON "document" ("company_id");
;
CREATE INDEX "document_by_type" ON "document" ("type");
;
CREATE INDEX "document_type_id" ON "document" ("type_id");
;
CREATE TABLE "document_item" (
  "id" INTEGER PRIMARY KEY,
  "pid" INTEGER DEFAULT NULL,
  "document_id" INTEGER NOT NULL REFERENCES "document" ("id") ON DELETE CASCADE ON UPDATE CASCADE,
  "item_stock_id" INTEGER DEFAULT NULL,
  "item_id" INTEGER DEFAULT NULL,
  "size" VARCHAR(20) DEFAULT NULL,
  "color" VARCHAR(50) DEFAULT NULL,
  "description" VARCHAR(255) DEFAULT NULL,
  "quantity" DECIMAL(10,3) NOT NULL,
  "price" DECIMAL(10,2) NOT NULL,
  "discount" DECIMAL(10,2) DEFAULT 0.00,
  "delivery" DECIMAL(10,3) NOT NULL DEFAULT 0.000,
  "tax_id" INTEGER DEFAULT NULL REFERENCES "tax" ("id"),
  "tax_percent" INTEGER DEFAULT NULL,
  "tax_amount" DECIMAL(10,2) NOT NULL DEFAULT 0.00
);
;
CREATE INDEX "document_item_item_id" ON "document_item" ("item_id");
;
CREATE INDEX "document_item_document_id" ON "document_item" ("document_id");
;
CREATE INDEX "document_item_pid" ON "document_item" ("pid");
;
CREATE INDEX "document_item_item_stock_id" ON "document_item" ("item_stock_id");
;
CREATE INDEX "document_item_tax_id" ON "document_item" ("tax_id");
;
CREATE TABLE "document_item_discount" (
  "id" INTEGER PRIMARY KEY,
  "document_item_id" INTEGER NOT NULL REFERENCES "document_item" ("id") ON DELETE CASCADE ON UPDATE CASCADE,
  "discount_id" INTEGER NOT NULL REFERENCES "discount" ("id"),
  "name" VARCHAR(255) NOT NULL,
  "percent" DECIMAL(10,2) NOT NULL,
  "amount" DECIMAL(10,2) NOT NULL,
  "reference" VARCHAR(45) DEFAULT NULL,
  "apply" INTEGER DEFAULT NULL
);
;
CREATE INDEX "document_item_discount_document_item_id" ON "document_item_discount" ("document_item_id");
;
CREATE INDEX "document_item_discount_discount_id" ON "document_item_discount" ("discount_id");
;
CREATE TABLE "document_type" (
  "id" INTEGER PRIMARY KEY,
  "name" VARCHAR(45) NOT NULL,
  "type" VARCHAR(45) NOT NULL,
  "customer" INTEGER NOT NULL,
  "stock" INTEGER NOT NULL,
  "payment" INTEGER NOT NULL,
  "code" INTEGER NOT NULL,
  "report" INTEGER NOT NULL,
  "fiscal" INTEGER NOT NULL,
  "sync" INTEGER NOT NULL,
  "contact" INTEGER DEFAULT 0,
  "installment" INTEGER DEFAULT 0,
  "price" INTEGER DEFAULT 0,
  "note" VARCHAR(4000) DEFAULT NULL,
  "active" INTEGER DEFAULT 0
);
;
CREATE TABLE "fiscal_closure" (
  "id" INTEGER PRIMARY KEY,
  "closure" INTEGER NOT NULL DEFAULT 0,
  "total" DECIMAL(10,2) NOT NULL DEFAULT 0,
  "started_at" DATETIME DEFAULT NULL,
  "closed_at" DATETIME DEFAULT NULL
);
;
CREATE TABLE "installment" (
  "id" INTEGER PRIMARY KEY,
  "document_id" INTEGER NOT NULL REFERENCES "document" ("id") ON DELETE CASCADE ON UPDATE CASCADE,
  "due_date" DATETIME NOT NULL,
  "amount" DECIMAL(10,2) NOT NULL,
  "payment_date" DATE DEFAULT NULL,
  "note" VARCHAR(256) DEFAULT NULL
);
;
CREATE INDEX "installment_document_id" ON "installment" ("document_id");
;
CREATE TABLE "item" (
  "id" INTEGER PRIMARY KEY,
  "item_type_id" INTEGER NOT NULL DEFAULT 1,
  "collection_id" INTEGER DEFAULT NULL,
  "tax_id" INTEGER DEFAULT NULL,
  "code" VARCHAR(50) DEFAULT NULL,
  "bar_code" VARCHAR(20) DEFAULT NULL,
  "part_number" VARCHAR(50) DEFAULT NULL,
  "name" VARCHAR(255) DEFAULT NULL,
  "measure" VARCHAR(10) DEFAULT NULL,
  "price" DECIMAL(10,2) DEFAULT NULL,
  "version" INTEGER DEFAULT NULL,
  "icon" VARCHAR(255) DEFAULT NULL,
  "html" VARCHAR(4000) DEFAULT NULL,
  "discount_id" INTEGER DEFAULT NULL,
  "fiscal_id" INTEGER DEFAULT NULL,
  "fiscal_name" VARCHAR(45) DEFAULT NULL
);
;
CREATE INDEX "item_code" ON "item" ("code");
;
CREATE INDEX "item_tax_id" ON "item" ("tax_id");
;
CREATE INDEX "item_collection_id" ON "item" ("collection_id");
;
CREATE INDEX "item_discount_id" ON "item" ("discount_id");
;
CREATE INDEX "item_item_type_id" ON "item" ("item_type_id");
;
CREATE TABLE "item_barcode" (
  "id" INTEGER PRIMARY KEY,
  "item_id" INTEGER NOT NULL REFERENCES "item" ("id") ON DELETE CASCADE ON UPDATE CASCADE,
  "barcode" VARCHAR(255) NOT NULL,
  "quantity" DECIMAL(10,3) NOT NULL,
  "version" INTEGER DEFAULT NULL
);
;
CREATE INDEX "item_barcode_barcode" ON "item_barcode" ("barcode");
;
CREATE INDEX "item_barcode_item_id" ON "item_barcode" ("item_id");
;
CREATE TABLE "item_group" (
  "id" INTEGER PRIMARY KEY,
  "name" VARCHAR(45) DEFAULT NULL,
  "icon" VARCHAR(255) DEFAULT NULL,
  "version" INTEGER DEFAULT NULL
);
;
CREATE TABLE "item_log" (
  "id" INTEGER PRIMARY KEY,
  "at" DATETIME NOT NULL,
  "document_id" INTEGER DEFAULT NULL REFERENCES "document" ("id") ON DELETE CASCADE ON UPDATE CASCADE,
  "item_id" INTEGER DEFAULT NULL REFERENCES "item" ("id"),
  "source_id" INTEGER DEFAULT NULL REFERENCES "subject" ("id"),
  "destination_id" INTEGER DEFAULT NULL REFERENCES "subject" ("id"),
  "count" INTEGER NOT NULL
);
;
CREATE INDEX "item_log_item_id" ON "item_log" ("item_id");
;
CREATE INDEX "item_log_document_id" ON "item_log" ("document_id");
;
CREATE INDEX "item_log_destination_id" ON "item_log" ("destination_id");
;
CREATE INDEX "item_log_source_id" ON "item_log" ("source_id");
;
CREATE TABLE "item_property" (
  "id" INTEGER PRIMARY KEY,
  "item_id" INTEGER NOT NULL,
  "name" VARCHAR(20) NOT NULL,
  "value" VARCHAR(50) NOT NULL
);
;
CREATE INDEX "item_property_item_name_value" ON "item_property" ("item_id", "name", "value");
;
CREATE INDEX "item_property_item_id" ON "item_property" ("item_id");
;
CREATE INDEX "item_property_name" ON "item_property" ("name");
;
CREATE INDEX "item_property_value" ON "item_property" ("value");
;
CREATE TABLE "item_stock" (
  "id" INTEGER PRIMARY KEY,
  "subject_id" INTEGER NOT NULL REFERENCES "subject" ("id") ON DELETE CASCADE ON UPDATE CASCADE,
  "item_id" INTEGER NOT NULL REFERENCES "item" ("id") ON DELETE CASCADE ON UPDATE CASCADE,
  "size" VARCHAR(20) DEFAULT NULL,
  "color" VARCHAR(50) DEFAULT NULL,
  "quantity" DECIMAL(10,2) NOT NULL,
  "version" INTEGER DEFAULT NULL
);
;
CREATE INDEX "item_stock_item_subject_size_color" ON "item_stock" ("item_id", "subject_id", "size", "color");
;
CREATE INDEX "item_stock_subject_id" ON "item_stock" ("subject_id");
;
CREATE INDEX "item_stock_item_id" ON "item_stock" ("item_id");
;
CREATE TABLE "measure" (
  "id" INTEGER PRIMARY KEY,
  "code" VARCHAR(10) NOT NULL,
  "name" VARCHAR(255) DEFAULT NULL
);
;
CREATE INDEX "measure_code" ON "measure" ("code");
;
CREATE TABLE "migration" (
  "version" VARCHAR(180) NOT NULL PRIMARY KEY,
  "apply_time" INTEGER DEFAULT NULL,
  "query" VARCHAR(4000) DEFAULT NULL
);
;
CREATE TABLE "object" (
  "id" INTEGER PRIMARY KEY,
  "path" VARCHAR(45) DEFAULT NULL,
  "pid" INTEGER DEFAULT NULL,
  "group" VARCHAR(45) NOT NULL,
  "class" VARCHAR(45) NOT NULL,
  "name" VARCHAR(45) NOT NULL,
  "config" VARCHAR(4000) DEFAULT NULL,
  "active" INTEGER NOT NULL DEFAULT 1
);
;
CREATE INDEX "object_pid" ON "object" ("pid");
;
CREATE TABLE "object_connection" (
  "id" INTEGER PRIMARY KEY,
  "emiter_id" VARCHAR(45) NOT NULL,
  "signal" VARCHAR(50) NOT NULL,
  "receiver_id" VARCHAR(45) NOT NULL,
  "slot" VARCHAR(50) NOT NULL,
  "active" INTEGER NOT NULL
);
;
CREATE INDEX "object_connection_emiter_id" ON "object_connection" ("emiter_id");
;
CREATE INDEX "object_connection_receiver_id" ON "object_connection" ("receiver_id");
;
CREATE TABLE "object_property" (
  "id" INTEGER PRIMARY KEY,
  "object_id" INTEGER NOT NULL,
  "name" VARCHAR(20) NOT NULL,
  "value" VARCHAR(1000) NOT NULL
);
;
CREATE INDEX "object_property_object_name_value" ON "object_property" ("object_id", "name", "value");
;
CREATE INDEX "object_property_object_id" ON "object_property" ("object_id");
;
CREATE INDEX "object_property_name" ON "object_property" ("name");
;
CREATE INDEX "object_property_value" ON "object_property" ("value");
;
CREATE TABLE "payment" (
  "id" INTEGER PRIMARY KEY,
  "document_id" INTEGER NOT NULL REFERENCES "document" ("id") ON DELETE CASCADE ON UPDATE CASCADE,
  "terminal_id" INTEGER DEFAULT NULL REFERENCES "payment_terminal" ("id"),
  "guarantor_id" INTEGER DEFAULT NULL REFERENCES "subject" ("id") ON DELETE RESTRICT ON UPDATE RESTRICT,
  "payment_type_id" INTEGER NOT NULL REFERENCES "payment_type" ("id"),
  "type" INTEGER NOT NULL,
  "received" DECIMAL(10,2) DEFAULT NULL,
  "price" DECIMAL(10,2) NOT NULL,
  "reference" VARCHAR(45) DEFAULT NULL
);
;
CREATE INDEX "payment_document_id" ON "payment" ("document_id");
;
CREATE INDEX "payment_terminal_id" ON "payment" ("terminal_id");
;
CREATE INDEX "payment_guarantor_id" ON "payment" ("guarantor_id");
;
CREATE INDEX "payment_payment_type_id" ON "payment" ("payment_type_id");
;
CREATE TABLE "payment_terminal" (
  "id" INTEGER PRIMARY KEY,
  "subject_id" INTEGER DEFAULT NULL,
  "name" VARCHAR(255) NOT NULL,
  "version" INTEGER DEFAULT NULL,
  "deleted" INTEGER NOT NULL DEFAULT 0
);
;
CREATE INDEX "payment_terminal_subject_id" ON "payment_terminal" ("subject_id");
;
CREATE TABLE "payment_type" (
  "id" INTEGER PRIMARY KEY,
  "name" VARCHAR(20) NOT NULL,
  "fiscal_id" INTEGER DEFAULT NULL,
  "terminal" INTEGER NOT NULL DEFAULT 0,
  "reference" INTEGER NOT NULL DEFAULT 0,
  "client" INTEGER NOT NULL DEFAULT 0,
  "guarantor" INTEGER NOT NULL DEFAULT 0,
  "contact" INTEGER NOT NULL DEFAULT 0,
  "installment" INTEGER NOT NULL DEFAULT 0,
  "change" INTEGER NOT NULL DEFAULT 0,
  "remote_id" INTEGER DEFAULT NULL
);
;
CREATE TABLE "property" (
  "id" INTEGER PRIMARY KEY,
  "table" VARCHAR(45) NOT NULL,
  "key" INTEGER NOT NULL,
  "name" VARCHAR(45) NOT NULL,
  "value" VARCHAR(45) NOT NULL
);
;
CREATE TABLE "script" (
  "id" INTEGER PRIMARY KEY,
  "name" VARCHAR(10) NOT NULL,
  "script" VARCHAR(4000) NOT NULL DEFAULT 'return false;',
  "valid_from" DATE NOT NULL,
  "valid_until" DATE DEFAULT NULL
);
;
CREATE INDEX "script_name_valid_from" ON "script" ("name", "valid_from");
;
CREATE TABLE "sequence" (
  "name" CHAR(45) NOT NULL PRIMARY KEY,
  "value" INTEGER NOT NULL DEFAULT 0,
  "increment" INTEGER NOT NULL DEFAULT 1
);
;
CREATE TABLE "shift" (
  "id" INTEGER PRIMARY KEY,
  "number" INTEGER DEFAULT NULL,
  "user_id" INTEGER NOT NULL REFERENCES "user" ("id"),
  "start" DATETIME NOT NULL,
  "end" DATETIME DEFAULT NULL,
  "remote_id" INTEGER DEFAULT NULL,
  "remote_version" INTEGER DEFAULT NULL
);
;
CREATE INDEX "shift_user_id" ON "shift" ("user_id");
;
CREATE TABLE "shift_user" (
  "id" INTEGER PRIMARY KEY,
  "shift_id" INTEGER NOT NULL REFERENCES "shift" ("id"),
  "user_id" INTEGER NOT NULL REFERENCES "user" ("id")
);
;
CREATE INDEX "shift_user_shift_id" ON "shift_user" ("shift_id");
;
CREATE INDEX "shift_user_user_id" ON "shift_user" ("user_id");
;
CREATE TABLE "stock" (
  "id" INTEGER PRIMARY KEY,
  "subject_id" INTEGER NOT NULL REFERENCES "subject" ("id") ON DELETE CASCADE ON UPDATE CASCADE,
  "item_id" INTEGER NOT NULL REFERENCES "item" ("id") ON DELETE CASCADE ON UPDATE CASCADE,
  "size" VARCHAR(20) DEFAULT NULL,
  "color" VARCHAR(50) DEFAULT NULL,
  "quantity" DECIMAL(10,2) NOT NULL,
  "version" INTEGER DEFAULT NULL
);
;
CREATE INDEX "stock_subject_item" ON "stock" ("subject_id", "item_id");
;
CREATE INDEX "stock_item_subject" ON "stock" ("item_id", "subject_id");
;
CREATE INDEX "stock_subject_id" ON "stock" ("subject_id");
;
CREATE INDEX "stock_item_id" ON "stock" ("item_id");
;
CREATE TABLE "subject" (
  "id" INTEGER PRIMARY KEY,
  "type" VARCHAR(20) NOT NULL DEFAULT 'partner',
  "name" VARCHAR(100) NOT NULL,
  "address" VARCHAR(255) DEFAULT NULL,
  "code" VARCHAR(45) DEFAULT NULL,
  "vat" VARCHAR(45) DEFAULT NULL,
  "status" VARCHAR(45) DEFAULT 'aktivan',
  "version" INTEGER DEFAULT NULL,
  "remote_id" INTEGER DEFAULT NULL
);
;
CREATE INDEX "subject_code" ON "subject" ("code");
;
CREATE TABLE "subject_graph" (
  "id" INTEGER PRIMARY KEY,
  "layer" VARCHAR(45) NOT NULL,
  "parent_id" INTEGER DEFAULT NULL CONSTRAINT "subject_graph_parent_id_fk" REFERENCES "subject" ("id") ON DELETE CASCADE ON UPDATE CASCADE,
  "child_id" INTEGER DEFAULT NULL CONSTRAINT "subject_graph_child_id_fk" REFERENCES "subject" ("id") ON DELETE CASCADE ON UPDATE CASCADE,
  "name" VARCHAR(255) DEFAULT NULL,
  "weight" INTEGER DEFAULT NULL
);
;
CREATE INDEX "subject_graph_child_id" ON "subject_graph" ("child_id");
;
CREATE INDEX "subject_graph_parent_id" ON "subject_graph" ("parent_id");
;
CREATE TABLE "subject_property" (
  "id" INTEGER PRIMARY KEY,
  "subject_id" INTEGER NOT NULL,
  "name" VARCHAR(20) NOT NULL,
  "value" VARCHAR(50) NOT NULL
);
;
CREATE INDEX "subject_property_subject_name_value" ON "subject_property" ("subject_id", "name", "value");
;
CREATE INDEX "subject_property_subject_id" ON "subject_property" ("subject_id");
;
CREATE INDEX "subject_property_name" ON "subject_property" ("name");
;
CREATE INDEX "subject_property_value" ON "subject_property" ("value");
;
CREATE TABLE "tax" (
  "id" INTEGER PRIMARY KEY,
  "name" VARCHAR(45) NOT NULL,
  "percent" DECIMAL(10,2) NOT NULL,
  "tax_group" INTEGER NOT NULL DEFAULT 0,
  "version" INTEGER DEFAULT NULL
);
;
CREATE TABLE "ticket" (
  "id" INTEGER PRIMARY KEY
);
;
CREATE TABLE "translation" (
  "id" INTEGER PRIMARY KEY,
  "language" VARCHAR(10) NOT NULL DEFAULT 'en',
  "context" VARCHAR(255) NOT NULL DEFAULT '',
  "comment" VARCHAR(255) NOT NULL DEFAULT '',
  "text" VARCHAR(4000) NOT NULL,
  "translation" VARCHAR(4000) NOT NULL DEFAULT ''
);
;
CREATE INDEX "translation_language_context" ON "translation" ("language", "context");
;
CREATE TABLE "user" (
  "id" INTEGER PRIMARY KEY,
  "name" VARCHAR(45) DEFAULT NULL,
  "username" VARCHAR(50) NOT NULL,
  "password_hash" VARCHAR(32) NOT NULL,
  "email" VARCHAR(50) DEFAULT NULL,
  "flags" INTEGER NOT NULL DEFAULT 0,
  "visible" INTEGER NOT NULL DEFAULT 1,
  "active" INTEGER NOT NULL DEFAULT 1,
  "home_id" INTEGER NOT NULL DEFAULT 1,
  "version" INTEGER DEFAULT NULL
);
;
CREATE INDEX "user_username" ON "user" ("username");
;
CREATE INDEX "user_email" ON "user" ("email");
;
CREATE INDEX "user_home_id" ON "user" ("home_id");
;
CREATE TABLE "variable" (
  "id" INTEGER PRIMARY KEY,
  "name" VARCHAR(45) NOT NULL
);
;
CREATE INDEX "variable_name" ON "variable" ("name");
;
CREATE TABLE "variable_record" (
  "id" INTEGER PRIMARY KEY,
  "variable_id" INTEGER NOT NULL,
  "record_date" DATETIME NOT NULL,
  "value" DOUBLE DEFAULT NULL
);
;
CREATE INDEX "variable_record_variable_id" ON "variable_record" ("variable_id");
;
