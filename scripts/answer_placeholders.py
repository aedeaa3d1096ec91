#!/usr/bin/env python3
"""Prints an installation script with its placeholders answered as a person taking every proposal would.

Usage: answer_placeholders.py SCRIPT

A placeholder "{{label~proposal}}" gets its proposal, one without a proposal the empty text. The hidden question
for the first user's password, written MD5('{{*label}}') in the scripts, becomes the quoted digest of
KASA_ADMIN_PASSWORD (default "vellido"), so the password itself goes nowhere. Any other hidden question has no
answer to take and stops the script with an error.
"""
import hashlib
import os
import re
import sys

PLACEHOLDER = re.compile(r"\{\{(.*?)\}\}")
PASSWORD = re.compile(r"md5\('\{\{\*[^}\n]*\}\}'\)", re.IGNORECASE)


def answer(match):
    key = match.group(1)
    if key.startswith("*"):
        raise SystemExit("answer_placeholders: no answer for the hidden question " + key[1:])
    parts = key.split("~")
    return parts[1] if len(parts) > 1 else ""


def main():
    if len(sys.argv) != 2:
        raise SystemExit(__doc__)
    with open(sys.argv[1], encoding="utf-8") as script:
        text = script.read()
    password = os.environ.get("KASA_ADMIN_PASSWORD", "vellido")
    digest = hashlib.md5(password.encode("utf-8")).hexdigest()
    text = PASSWORD.sub("'" + digest + "'", text)
    sys.stdout.write(PLACEHOLDER.sub(answer, text))


if __name__ == "__main__":
    main()
