#!/usr/bin/python3
"""Reads one message with Python's email package and prints what a mail
program would show, as JSON: the decoded subject, sender and recipients, the
top-level content type, the text body and the attachments (file name and
content, base64)."""
import base64
import email
import email.policy
import json
import sys


def main():
    with open(sys.argv[1], "rb") as f:
        msg = email.message_from_binary_file(f, policy=email.policy.default)
    body = msg.get_body(preferencelist=("plain",))
    out = {
        "subject": str(msg["subject"]),
        "from_name": msg["from"].addresses[0].display_name,
        "from_address": msg["from"].addresses[0].addr_spec,
        "to": [a.addr_spec for a in msg["to"].addresses],
        "date_present": msg["date"] is not None and msg["date"].datetime is not None,
        "content_type": msg.get_content_type(),
        "body": body.get_content() if body is not None else None,
        "body_charset": body.get_content_charset() if body is not None else None,
        "attachments": [
            {"name": a.get_filename(),
             "content": base64.b64encode(a.get_payload(decode=True)).decode("ascii")}
            for a in msg.iter_attachments()
        ],
        "defects": [type(d).__name__ for part in msg.walk() for d in part.defects],
    }
    json.dump(out, sys.stdout)


if __name__ == "__main__":
    main()
