#!/usr/bin/python3
"""A fake of the Google Drive API v3 for the tests, on 127.0.0.1 over TLS.

usage: gdrive_fake.py PORT FOLDER CERT KEY --client-id ID --client-secret S

Written from Google's public documentation for the calls the program makes:
files are known by id and list their parents; one folder may hold several
items of one name; files.list takes a `q` query (by parent, name, trashed,
sharedWithMe, mimeType), pageSize (at most 1000) and pageToken and answers
nextPageToken; every call answers the fields its `fields` parameter asks for
(or the documented defaults); uploads go through a resumable session (POST or
PATCH with uploadType=resumable answers the session URI in "Location", and
the whole body follows with PUT to it); downloads with alt=media; errors in
Google's JSON error shape. The OAuth endpoints: the authorize page (redirects
at once to the loopback redirect with a code) and the token endpoint
(authorization-code and refresh-token grants, client secret checked). One
server serves the accounts, API and upload hosts.

The files in the drive are a real folder tree below FOLDER/root, the one
truth of what the service holds: a test looks at the files it stores, and
damages or plants files there, as in any folder; the fake learns of such
changes at its next request. A file's modification time on disk is its
"modifiedTime". A second item of a name that a folder holds already is kept
on disk as NAME.~ID until the first one goes, then under its own name.
Trashed and detached items live outside the tree.

Test hooks:
  GET  /__state     the items, the requests, the tokens issued
  POST /__control   a JSON object of switches:
    {"expire_access": true}     access tokens issued so far answer 401
    {"revoke_refresh": true}    every refresh token is rejected (invalid_grant)
    {"reject_access": true}     every API request gets 401 (until false)
    {"forbid_access": true}     every API request gets 403 (until false)
    {"throttle": {"count": N, "retry_after": S, "status": 429}}
    {"fail_request": N}         the N-th API request from now gets 500
    {"cut_upload": true}        the next PUT to a session reads half its body
                                and drops the connection (nothing is stored)
    {"cut_download": true}      the next alt=media sends half the file
    {"seed": {"parent": ID, "count": N, "prefix": P}}
                                N small files P00000... under ID at once,
                                made in descending name order
    {"reset": true}             no items, sessions, faults or log
"""
import argparse
import calendar
import hashlib
import http.server
import json
import os
import re
import secrets
import shutil
import socketserver
import ssl
import threading
import time
import urllib.parse

FOLDER = "application/vnd.google-apps.folder"
ROOT = "0AFakeRootFolderUk9PVA"
DEFAULT_FILE_FIELDS = "kind,id,name,mimeType"


class State:
    def __init__(self, folder, client_id, client_secret):
        self.lock = threading.RLock()
        self.folder = folder
        self.client_id = client_id
        self.client_secret = client_secret
        self.access_tokens = set()
        self.refresh_tokens = set()
        self.issued_access = []
        self.issued_refresh = []
        self.codes = {}
        self.reset()

    def reset(self):
        for sub in ("blobs", "root", "outside"):
            shutil.rmtree(os.path.join(self.folder, sub), ignore_errors=True)
            os.makedirs(os.path.join(self.folder, sub), exist_ok=True)
        self.items = {ROOT: {"id": ROOT, "name": "My Drive", "mimeType": FOLDER, "parents": [],
                             "modifiedTime": now_text(), "trashed": False}}
        self.sessions = {}
        self.permissions = {}
        self.requests = []
        self.page_tokens = {}
        self.counter = 0
        self.api_requests = 0
        self.throttle = None
        self.fail_at = None
        self.cut_upload = False
        self.cut_download = False
        self.reject_access = False
        self.forbid_access = False

    def new_id(self):
        self.counter += 1
        return "1Fk%06d%s" % (self.counter, secrets.token_hex(4))


def time_text(seconds):
    return time.strftime("%Y-%m-%dT%H:%M:%S", time.gmtime(seconds)) + ".%03dZ" % int(round((seconds % 1) * 1000) % 1000)


def parse_time(text):
    """Seconds since the epoch of an RFC 3339 text (a date alone is its midnight, UTC)."""
    m = re.match(r"^(\d{4})-(\d{2})-(\d{2})(?:T(\d{2}):(\d{2}):(\d{2})(\.\d+)?(Z|[+-]\d{2}:\d{2}))?$", text or "")
    if not m:
        return None
    y, mo, d = int(m.group(1)), int(m.group(2)), int(m.group(3))
    h, mi, se = (int(m.group(4) or 0), int(m.group(5) or 0), int(m.group(6) or 0))
    t = calendar.timegm((y, mo, d, h, mi, se, 0, 0, 0)) + float(m.group(7) or 0)
    zone = m.group(8) or "Z"
    if zone != "Z":
        sign = 1 if zone[0] == "+" else -1
        t -= sign * (int(zone[1:3]) * 3600 + int(zone[4:6]) * 60)
    return t


# ---- the folder tree on disk ----------------------------------------------
def in_tree(st, it):
    while True:
        if it["id"] == ROOT:
            return True
        if it.get("trashed") or not it.get("parents") or it["parents"][0] not in st.items:
            return False
        it = st.items[it["parents"][0]]


def disk(st, it):
    """Where an item lives: below FOLDER/root while it is in the drive's
    tree, below FOLDER/outside (by id) once trashed or detached."""
    if it["id"] == ROOT:
        return os.path.join(st.folder, "root")
    if it.get("trashed") or not it.get("parents") or it["parents"][0] not in st.items:
        return os.path.join(st.folder, "outside", it["id"])
    return os.path.join(disk(st, st.items[it["parents"][0]]), it["_disk_name"])


def children_of(st, fid):
    return [it for it in st.items.values() if it.get("parents") and it["parents"][0] == fid and not it.get("trashed")]


def disk_name_for(st, parent, name, fid):
    taken = {it["_disk_name"] for it in children_of(st, parent) if it["id"] != fid}
    return name if name not in taken else "%s.~%s" % (name, fid)


def settle(st, parent, name):
    """After an item left a folder: a later item of the same name that was
    kept under another disk name takes its own name again."""
    if parent not in st.items:
        return
    kids = children_of(st, parent)
    if any(it["_disk_name"] == name for it in kids):
        return
    for it in kids:
        if it["name"] == name and it["_disk_name"] != name:
            os.rename(disk(st, it), os.path.join(disk(st, st.items[parent]), name))
            it["_disk_name"] = name
            return


def sync(st):
    """Learns what a test changed in the tree: items whose file or folder
    is gone are gone; files and folders planted there are new items."""
    seen = {ROOT}
    stack = [ROOT]
    while stack:
        fid = stack.pop()
        path = disk(st, st.items[fid])
        try:
            names = os.listdir(path)
        except OSError:
            continue
        by_disk = {it["_disk_name"]: it for it in children_of(st, fid)}
        for name in names:
            full = os.path.join(path, name)
            if os.path.islink(full):
                continue
            it = by_disk.get(name)
            is_dir = os.path.isdir(full)
            if it is not None and (it["mimeType"] == FOLDER) != is_dir:
                del st.items[it["id"]]
                it = None
            if it is None:
                nid = st.new_id()
                it = {"id": nid, "name": name, "_disk_name": name, "parents": [fid], "trashed": False,
                      "mimeType": FOLDER if is_dir else "application/octet-stream",
                      "modifiedTime": now_text(), "createdTime": now_text()}
                st.items[nid] = it
            seen.add(it["id"])
            if is_dir:
                stack.append(it["id"])
    for fid in [fid for fid, it in st.items.items() if fid not in seen and in_tree(st, it)]:
        st.items.pop(fid, None)


def file_size(st, it):
    try:
        return os.path.getsize(disk(st, it))
    except OSError:
        return 0


def now_text():
    t = time.time()
    return time.strftime("%Y-%m-%dT%H:%M:%S", time.gmtime(t)) + ".%03dZ" % int((t % 1) * 1000)


RFC3339 = re.compile(r"^\d{4}-\d{2}-\d{2}(T\d{2}:\d{2}:\d{2}(\.\d+)?(Z|[+-]\d{2}:\d{2}))?$")


class ApiError(Exception):
    def __init__(self, status, reason, message, headers=None):
        super().__init__(status)
        self.status = status
        self.body = {"error": {"code": status, "message": message,
                               "errors": [{"domain": "global", "reason": reason, "message": message}]}}
        self.headers = headers or {}


def not_found(file_id):
    return ApiError(404, "notFound", "File not found: %s." % file_id)


def invalid(message):
    return ApiError(400, "invalid", message)


# ---- the fields parameter ------------------------------------------------
def parse_fields(text):
    """'a,b/c,d(e,f)' -> {'a': None, 'b': {'c': None}, 'd': {'e': None, 'f': None}}"""
    tree = {}
    depth, start, parts = 0, 0, []
    for i, ch in enumerate(text):
        if ch == "(":
            depth += 1
        elif ch == ")":
            depth -= 1
        elif ch == "," and depth == 0:
            parts.append(text[start:i])
            start = i + 1
    parts.append(text[start:])
    for part in (p.strip() for p in parts):
        if not part:
            continue
        if "(" in part and part.endswith(")"):
            name, inner = part[:part.index("(")], part[part.index("(") + 1:-1]
            path, sub = name.split("/"), parse_fields(inner)
        else:
            path, sub = part.split("/"), None
        node = tree
        for p in path[:-1]:
            node = node.setdefault(p, {}) or node.setdefault(p, {})
        if sub is None:
            node[path[-1]] = node.get(path[-1]) if isinstance(node.get(path[-1]), dict) else None
        else:
            node[path[-1]] = sub
    return tree


def select(value, tree):
    if tree is None or "*" in tree:
        return value
    if isinstance(value, list):
        return [select(v, tree) for v in value]
    if not isinstance(value, dict):
        return value
    out = {}
    for k, sub in tree.items():
        if k in value:
            out[k] = select(value[k], sub)
    return out


# ---- the q parameter -----------------------------------------------------
def split_and(q):
    terms, cur, quoted, i = [], "", False, 0
    while i < len(q):
        ch = q[i]
        if quoted and ch == "\\" and i + 1 < len(q):
            cur += q[i:i + 2]
            i += 2
            continue
        if ch == "'":
            quoted = not quoted
        if not quoted and q[i:i + 5].lower() == " and ":
            terms.append(cur.strip())
            cur = ""
            i += 5
            continue
        cur += ch
        i += 1
    if quoted:
        raise invalid("Invalid Value")
    terms.append(cur.strip())
    return [t for t in terms if t]


def literal(text):
    text = text.strip()
    if len(text) < 2 or text[0] != "'" or text[-1] != "'":
        raise invalid("Invalid Value")
    body, out, i = text[1:-1], "", 0
    while i < len(body):
        if body[i] == "\\" and i + 1 < len(body):
            out += body[i + 1]
            i += 2
            continue
        if body[i] == "'":
            raise invalid("Invalid Value")
        out += body[i]
        i += 1
    return out


def predicate(q):
    tests = []
    for term in split_and(q):
        m = re.match(r"^('(?:[^'\\]|\\.)*')\s+in\s+parents$", term)
        if m:
            parent = literal(m.group(1))
            tests.append(lambda it, st, p=parent: resolve(st, p) in it.get("parents", []))
            continue
        m = re.match(r"^(name|mimeType)\s*(=|!=|contains)\s*('(?:[^'\\]|\\.)*')$", term)
        if m:
            field, op, value = m.group(1), m.group(2), literal(m.group(3))
            if op == "=":
                tests.append(lambda it, st, f=field, v=value: it.get(f) == v)
            elif op == "!=":
                tests.append(lambda it, st, f=field, v=value: it.get(f) != v)
            else:
                tests.append(lambda it, st, f=field, v=value: v.lower() in it.get(f, "").lower())
            continue
        m = re.match(r"^(trashed|sharedWithMe)\s*=\s*(true|false)$", term)
        if m:
            field, want = m.group(1), m.group(2) == "true"
            if field == "trashed":
                tests.append(lambda it, st, w=want: bool(it.get("trashed")) == w)
            else:
                tests.append(lambda it, st, w=want: ("sharedWithMeTime" in it) == w)
            continue
        raise invalid("Invalid Value")
    return lambda it, st: all(t(it, st) for t in tests)


def resolve(st, file_id):
    return ROOT if file_id == "root" else file_id


def make_handler(st):
    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, *args):
            pass

        def base(self):
            return "https://%s" % self.headers.get("Host", "127.0.0.1")

        def reply(self, status, body, headers=None, content_type="application/json; charset=UTF-8"):
            data = body if isinstance(body, bytes) else json.dumps(body).encode()
            self.send_response(status)
            self.send_header("Content-Type", content_type)
            self.send_header("Content-Length", str(len(data)))
            for k, v in (headers or {}).items():
                self.send_header(k, v)
            self.end_headers()
            self.wfile.write(data)

        def read_body(self):
            self._body_read = True
            length = int(self.headers.get("Content-Length") or 0)
            return self.rfile.read(length) if length else b""

        def json_body(self):
            raw = self.read_body()
            if not raw:
                return {}
            if self.headers.get("Content-Type", "").split(";")[0].strip() != "application/json":
                raise invalid("Content-Type must be application/json")
            try:
                return json.loads(raw.decode("utf-8"))
            except ValueError:
                raise ApiError(400, "parseError", "Parse Error")

        def do_GET(self):
            self.dispatch("GET")

        def do_POST(self):
            self.dispatch("POST")

        def do_PATCH(self):
            self.dispatch("PATCH")

        def do_PUT(self):
            self.dispatch("PUT")

        def do_DELETE(self):
            self.dispatch("DELETE")

        def dispatch(self, method):
            self._body_read = False
            url = urllib.parse.urlsplit(self.path)
            q = {k: v[0] for k, v in urllib.parse.parse_qs(url.query, keep_blank_values=True).items()}
            if url.path == "/__state" and method == "GET":
                with st.lock:
                    self.reply(200, self.state_view())
                return
            if url.path == "/__control" and method == "POST":
                self.control(json.loads(self.read_body() or b"{}"))
                return
            if url.path == "/o/oauth2/v2/auth" and method == "GET":
                self.authorize(q)
                return
            if url.path == "/token" and method == "POST":
                self.token({k: v[0] for k, v in urllib.parse.parse_qs(self.read_body().decode(),
                                                                      keep_blank_values=True).items()})
                return
            try:
                self.api(method, url.path, q)
            except ApiError as e:
                if method in ("POST", "PATCH", "PUT"):
                    self.read_rest()
                self.reply(e.status, e.body, e.headers)
            except ConnectionError:
                self.close_connection = True

        def read_rest(self):
            if not getattr(self, "_body_read", False):
                self.read_body()

        # ---- test hooks -------------------------------------------------
        def state_view(self):
            items = {}
            sync(st)
            for fid, it in st.items.items():
                view = {k: v for k, v in it.items() if not k.startswith("_")}
                if it["mimeType"] != FOLDER and fid != ROOT:
                    try:
                        with open(disk(st, it), "rb") as f:
                            view["sha256"] = hashlib.sha256(f.read()).hexdigest()
                    except OSError:
                        pass
                    view["size"] = str(file_size(st, it))
                items[fid] = view
            return {"root": ROOT, "files_root": os.path.join(st.folder, "root"), "items": items, "requests": st.requests, "api_requests": st.api_requests,
                    "access_tokens": st.issued_access, "refresh_tokens": st.issued_refresh,
                    "sessions": len(st.sessions)}

        def control(self, c):
            result = {}
            with st.lock:
                if c.get("reset"):
                    st.reset()
                if c.get("expire_access"):
                    st.access_tokens.clear()
                if "reject_access" in c:
                    st.reject_access = bool(c["reject_access"])
                if "forbid_access" in c:
                    st.forbid_access = bool(c["forbid_access"])
                if c.get("revoke_refresh"):
                    st.refresh_tokens.clear()
                if "throttle" in c:
                    st.throttle = dict(c["throttle"])
                if "fail_request" in c:
                    st.fail_at = st.api_requests + int(c["fail_request"])
                if "cut_upload" in c:
                    st.cut_upload = bool(c["cut_upload"])
                if "cut_download" in c:
                    st.cut_download = bool(c["cut_download"])
                if "seed" in c:
                    s = c["seed"]
                    parent = resolve(st, s.get("parent", "root"))
                    ids = []
                    # Newest name first: a listing in the fake's order is
                    # not sorted by name.
                    for n in reversed(range(int(s["count"]))):
                        fid = st.new_id()
                        name = "%s%05d" % (s.get("prefix", "f"), n)
                        it = {"id": fid, "name": name, "_disk_name": disk_name_for(st, parent, name, fid),
                              "mimeType": "text/plain", "parents": [parent], "trashed": False,
                              "modifiedTime": now_text()}
                        st.items[fid] = it
                        with open(disk(st, it), "wb") as f:
                            f.write(name.encode())
                        ids.append(fid)
                    result["ids"] = ids
            self.reply(200, result)

        # ---- OAuth ------------------------------------------------------
        def authorize(self, q):
            redirect = q.get("redirect_uri", "")
            scopes = q.get("scope", "").split(" ")
            if q.get("client_id") != st.client_id:
                self.reply(400, b"Error 401: invalid_client", content_type="text/html")
                return
            if q.get("response_type") != "code" or not re.match(r"^http://(localhost|127\.0\.0\.1)(:\d+)?/?$", redirect):
                self.reply(400, b"Error 400: invalid_request", content_type="text/html")
                return
            if not scopes or not all(s.startswith("https://www.googleapis.com/auth/") for s in scopes):
                self.reply(400, b"Error 400: invalid_scope", content_type="text/html")
                return
            code = "4/" + secrets.token_urlsafe(16)
            with st.lock:
                st.codes[code] = {"redirect": redirect, "scope": " ".join(scopes)}
            self.send_response(302)
            self.send_header("Location", redirect + "?" + urllib.parse.urlencode({"code": code, "scope": " ".join(scopes)}))
            self.send_header("Content-Length", "0")
            self.end_headers()

        def token(self, f):
            if self.headers.get("Content-Type", "").split(";")[0] != "application/x-www-form-urlencoded":
                self.reply(400, {"error": "invalid_request"})
                return
            if f.get("client_id") != st.client_id or f.get("client_secret") != st.client_secret:
                self.reply(401, {"error": "invalid_client", "error_description": "The OAuth client was not found."})
                return
            with st.lock:
                st.requests.append({"method": "POST", "path": "/token", "grant_type": f.get("grant_type")})
                if f.get("grant_type") == "refresh_token":
                    if f.get("refresh_token") not in st.refresh_tokens:
                        self.reply(400, {"error": "invalid_grant", "error_description": "Token has been expired or revoked."})
                        return
                    self.reply(200, {"access_token": self.new_access(), "expires_in": 3599, "token_type": "Bearer",
                                     "scope": "https://www.googleapis.com/auth/drive.file"})
                    return
                if f.get("grant_type") == "authorization_code":
                    code = st.codes.pop(f.get("code", ""), None)
                    if code is None or code["redirect"] != f.get("redirect_uri", ""):
                        self.reply(400, {"error": "invalid_grant", "error_description": "Bad Request"})
                        return
                    refresh = "1//" + secrets.token_urlsafe(24)
                    st.refresh_tokens.add(refresh)
                    st.issued_refresh.append(refresh)
                    self.reply(200, {"access_token": self.new_access(), "expires_in": 3599, "token_type": "Bearer",
                                     "scope": code["scope"], "refresh_token": refresh})
                    return
            self.reply(400, {"error": "unsupported_grant_type"})

        def new_access(self):
            access = "ya29." + secrets.token_urlsafe(24)
            st.access_tokens.add(access)
            st.issued_access.append(access)
            return access

        # ---- the API ----------------------------------------------------
        def api(self, method, path, q):
            with st.lock:
                st.api_requests += 1
                number = st.api_requests
                entry = {"method": method, "path": path, "query": q}
                if method == "PUT":
                    entry["content_type"] = self.headers.get("Content-Type", "")
                if path.startswith("/upload/") and method in ("POST", "PATCH"):
                    entry["upload_content_type"] = self.headers.get("X-Upload-Content-Type", "")
                st.requests.append(entry)
                throttle = None
                if st.throttle and st.throttle.get("count", 0) > 0:
                    st.throttle["count"] -= 1
                    throttle = dict(st.throttle)
                fail = st.fail_at == number
            if throttle:
                wait = int(throttle.get("retry_after", 1))
                raise ApiError(int(throttle.get("status", 429)), "rateLimitExceeded", "Rate Limit Exceeded",
                               {"Retry-After": str(wait)})
            if fail:
                raise ApiError(500, "backendError", "Backend Error")
            auth = self.headers.get("Authorization", "")
            if st.reject_access or not auth.startswith("Bearer ") or auth[7:] not in st.access_tokens:
                e = ApiError(401, "authError", "Invalid Credentials", {"WWW-Authenticate": 'Bearer realm="https://accounts.google.com/"'})
                raise e
            if st.forbid_access:
                raise ApiError(403, "insufficientPermissions", "Insufficient Permission")
            with st.lock:
                sync(st)
            parts = [urllib.parse.unquote(p) for p in path.split("/")[1:]]
            if parts == ["oauth2", "v1", "userinfo"] and method == "GET":
                return self.reply(200, {"id": "10857", "email": "tester@example.org", "verified_email": True,
                                        "name": "Test Er", "given_name": "Test", "family_name": "Er"})
            if parts == ["drive", "v3", "about"] and method == "GET":
                files = [it for fid, it in st.items.items() if fid != ROOT and it["mimeType"] != FOLDER]
                used = sum(file_size(st, it) for it in files if not it.get("trashed"))
                trash = sum(file_size(st, it) for it in files if it.get("trashed"))
                about = {"kind": "drive#about", "storageQuota": {"limit": "16106127360", "usage": str(used + trash),
                                                                   "usageInDrive": str(used), "usageInDriveTrash": str(trash)}}
                return self.reply(200, select(about, parse_fields(q.get("fields", "kind"))))
            if parts == ["drive", "v3", "drives"] and method == "GET":
                return self.reply(200, select({"kind": "drive#driveList", "drives": []},
                                              parse_fields(q.get("fields", "kind,drives"))))
            if parts[:3] == ["drive", "v3", "files"]:
                return self.files(method, parts[3:], q)
            if parts[:4] == ["upload", "drive", "v3", "files"]:
                return self.upload(method, parts[4:], q)
            raise ApiError(404, "notFound", "Not Found")

        def resource(self, it):
            r = {"kind": "drive#file", "id": it["id"], "name": it["name"], "mimeType": it["mimeType"],
                 "parents": list(it.get("parents", [])), "trashed": bool(it.get("trashed")),
                 "modifiedTime": it["modifiedTime"], "createdTime": it.get("createdTime", it["modifiedTime"]),
                 "capabilities": {"canDownload": it["mimeType"] == FOLDER or not it["mimeType"].startswith("application/vnd.google-apps."),
                                  "canEdit": True},
                 "webViewLink": "https://drive.example/file/d/%s/view" % it["id"],
                 "shared": bool(st.permissions.get(it["id"])), "writersCanShare": True, "ownedByMe": True,
                 "owners": [{"displayName": "Test Er", "emailAddress": "tester@example.org"}]}
            if it["mimeType"] == FOLDER:
                r["capabilities"]["canDownload"] = False
            if it["mimeType"] != FOLDER:
                r["size"] = str(file_size(st, it))
                try:
                    r["modifiedTime"] = time_text(os.path.getmtime(disk(st, it)))
                except OSError:
                    pass
            if it["mimeType"] == "application/vnd.google-apps.document":
                r["exportLinks"] = {"application/pdf": "%s/__export/%s?exportFormat=pdf" % (self.base(), it["id"])}
            if "sharedWithMeTime" in it:
                r["sharedWithMeTime"] = it["sharedWithMeTime"]
            return r

        def item(self, file_id):
            it = st.items.get(resolve(st, file_id))
            if it is None:
                raise not_found(file_id)
            return it

        def check_time(self, text):
            if not RFC3339.match(text or ""):
                raise invalid("Invalid value for: Invalid format: \"%s\"" % text)

        def files(self, method, rest, q):
            fields = parse_fields(q.get("fields") or DEFAULT_FILE_FIELDS)
            if not rest and method == "GET":
                return self.list_files(q)
            if not rest and method == "POST":
                body = self.json_body()
                with st.lock:
                    it = self.new_item(body)
                    if it["mimeType"] == FOLDER:
                        os.makedirs(disk(st, it), exist_ok=True)
                        self.set_time(it)
                    else:
                        self.store(it, None)
                    return self.reply(200, select(self.resource(it), fields))
            file_id = rest[0]
            if len(rest) == 1:
                if method == "GET":
                    with st.lock:
                        it = self.item(file_id)
                        if q.get("alt") == "media":
                            return self.media(it)
                        return self.reply(200, select(self.resource(it), fields))
                if method == "PATCH":
                    body = self.json_body()
                    with st.lock:
                        it = self.item(file_id)
                        self.apply_metadata(it, body, q)
                        return self.reply(200, select(self.resource(it), fields))
                if method == "DELETE":
                    with st.lock:
                        it = self.item(file_id)
                        self.delete_tree(it)
                    self.send_response(204)
                    self.send_header("Content-Length", "0")
                    self.end_headers()
                    return
            if len(rest) == 2 and rest[1] == "copy" and method == "POST":
                body = self.json_body()
                with st.lock:
                    src = self.item(file_id)
                    if src["mimeType"] == FOLDER:
                        raise ApiError(403, "cannotCopyFile", "This file cannot be copied.")
                    copy = {k: v for k, v in src.items()}
                    copy["id"] = st.new_id()
                    copy["name"] = body.get("name", src["name"])
                    copy["parents"] = [resolve(st, p) for p in body.get("parents", src["parents"])]
                    copy["trashed"] = False
                    copy["_disk_name"] = disk_name_for(st, copy["parents"][0], copy["name"], copy["id"])
                    st.items[copy["id"]] = copy
                    shutil.copy2(disk(st, src), disk(st, copy))
                    return self.reply(200, select(self.resource(copy), fields))
            if len(rest) >= 2 and rest[1] == "permissions":
                return self.permissions(method, file_id, rest[2:], q)
            raise ApiError(404, "notFound", "Not Found")

        def permissions(self, method, file_id, rest, q):
            with st.lock:
                it = self.item(file_id)
                perms = st.permissions.setdefault(it["id"], [])
                owner = {"kind": "drive#permission", "id": "owner01", "type": "user", "role": "owner",
                         "displayName": "Test Er", "emailAddress": "tester@example.org"}
                if method == "GET" and not rest:
                    all_perms = [owner] + perms
                    return self.reply(200, select({"kind": "drive#permissionList", "permissions": all_perms},
                                                  parse_fields(q.get("fields") or "kind,permissions")))
                if method == "POST" and not rest:
                    body = self.json_body()
                    p = {"kind": "drive#permission", "id": "anyoneWithLink" if body.get("type") == "anyone" else st.new_id(),
                         "type": body.get("type"), "role": body.get("role"),
                         "allowFileDiscovery": body.get("allowFileDiscovery", False)}
                    perms.append(p)
                    return self.reply(200, {k: p[k] for k in ("kind", "id", "type", "role")})
                if method == "DELETE" and len(rest) == 1:
                    before = len(perms)
                    perms[:] = [p for p in perms if p["id"] != rest[0]]
                    if len(perms) == before:
                        raise ApiError(404, "notFound", "Permission not found: %s." % rest[0])
                    self.send_response(204)
                    self.send_header("Content-Length", "0")
                    self.end_headers()
                    return
            raise ApiError(404, "notFound", "Not Found")

        def list_files(self, q):
            size = int(q.get("pageSize") or 100)
            if size < 1 or size > 1000:
                raise invalid("Invalid value '%d'. Values must be within the range: [1, 1000]" % size)
            fields = parse_fields(q.get("fields") or "kind,nextPageToken,incompleteSearch,files(%s)" % DEFAULT_FILE_FIELDS)
            with st.lock:
                token = q.get("pageToken")
                if token:
                    saved = st.page_tokens.get(token)
                    if saved is None or saved["q"] != q.get("q", ""):
                        raise invalid("Invalid Value")
                    start = saved["start"]
                else:
                    start = 0
                match = predicate(q.get("q", "")) if q.get("q") else (lambda it, s: not it.get("trashed"))
                found = [it for fid, it in st.items.items() if fid != ROOT and match(it, st)]
                page = found[start:start + size]
                body = {"kind": "drive#fileList", "incompleteSearch": False,
                        "files": [self.resource(it) for it in page]}
                if start + size < len(found):
                    nxt = secrets.token_urlsafe(12)
                    st.page_tokens[nxt] = {"start": start + size, "q": q.get("q", "")}
                    body["nextPageToken"] = nxt
            self.reply(200, select(body, fields))

        def new_item(self, body):
            name = body.get("name", "Untitled")
            parents = [resolve(st, p) for p in body.get("parents", ["root"])]
            for p in parents:
                if p not in st.items or st.items[p]["mimeType"] != FOLDER:
                    raise not_found(p)
            if "modifiedTime" in body:
                self.check_time(body["modifiedTime"])
            fid = st.new_id()
            it = {"id": fid, "name": name, "mimeType": body.get("mimeType", "application/octet-stream"),
                  "parents": parents[:1], "trashed": False, "modifiedTime": body.get("modifiedTime", now_text()),
                  "createdTime": now_text(), "_disk_name": disk_name_for(st, parents[0], name, fid)}
            st.items[fid] = it
            return it

        def set_time(self, it):
            t = parse_time(it.get("modifiedTime"))
            if t is not None and os.path.lexists(disk(st, it)):
                os.utime(disk(st, it), (t, t))

        def store(self, it, data_file):
            """The file's content from `data_file` (a finished upload), or empty."""
            target = disk(st, it)
            if data_file is None:
                open(target, "wb").close()
            else:
                os.replace(data_file, target)
            self.set_time(it)

        def apply_metadata(self, it, body, q):
            if "modifiedTime" in body:
                self.check_time(body["modifiedTime"])
            remove = [resolve(st, p) for p in q.get("removeParents", "").split(",") if p]
            add = [resolve(st, p) for p in q.get("addParents", "").split(",") if p]
            for p in add:
                if p not in st.items:
                    raise not_found(p)
            old_parent = it["parents"][0] if it.get("parents") else None
            old_name = it["name"]
            before = disk(st, it)
            if "name" in body:
                it["name"] = body["name"]
            if "trashed" in body:
                it["trashed"] = bool(body["trashed"])
            parents = [p for p in it["parents"] if p not in remove] + [p for p in add if p not in it["parents"]]
            it["parents"] = parents[-1:] if add else parents[:1]
            if it.get("parents") and not it.get("trashed"):
                it["_disk_name"] = disk_name_for(st, it["parents"][0], it["name"], it["id"])
            after = disk(st, it)
            if after != before and os.path.lexists(before):
                os.rename(before, after)
            if old_parent and (old_parent != (it["parents"][0] if it.get("parents") else None)
                               or old_name != it["name"] or it.get("trashed")):
                settle(st, old_parent, old_name)
            if "modifiedTime" in body:
                it["modifiedTime"] = body["modifiedTime"]
                self.set_time(it)

        def delete_tree(self, it):
            path = disk(st, it)
            parent = it["parents"][0] if it.get("parents") else None
            gone = {it["id"]}
            grew = True
            while grew:
                grew = False
                for fid, other in st.items.items():
                    if fid not in gone and other.get("parents") and other["parents"][0] in gone:
                        gone.add(fid)
                        grew = True
            for fid in gone:
                st.items.pop(fid, None)
            if os.path.isdir(path) and not os.path.islink(path):
                shutil.rmtree(path)
            elif os.path.lexists(path):
                os.remove(path)
            if parent:
                settle(st, parent, it["name"])

        def media(self, it):
            if it["mimeType"] == FOLDER or it["mimeType"].startswith("application/vnd.google-apps."):
                raise ApiError(403, "fileNotDownloadable", "Only files with binary content can be downloaded.")
            with open(disk(st, it), "rb") as f:
                data = f.read()
            cut = st.cut_download
            st.cut_download = False
            self.send_response(200)
            self.send_header("Content-Type", "application/octet-stream")
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            if cut:
                self.wfile.write(data[:len(data) // 2])
                self.wfile.flush()
                self.close_connection = True
                self.connection.shutdown(2)
                return
            self.wfile.write(data)

        # ---- resumable uploads ------------------------------------------
        def upload(self, method, rest, q):
            if method in ("POST", "PATCH") and q.get("uploadType") == "resumable":
                body = self.json_body()
                with st.lock:
                    if method == "PATCH":
                        if len(rest) != 1:
                            raise ApiError(404, "notFound", "Not Found")
                        target = self.item(rest[0])["id"]
                    else:
                        if rest:
                            raise ApiError(404, "notFound", "Not Found")
                        target = None
                        for p in body.get("parents", ["root"]):
                            if resolve(st, p) not in st.items:
                                raise not_found(p)
                        if "modifiedTime" in body:
                            self.check_time(body["modifiedTime"])
                    upload_id = "ADPyc" + secrets.token_urlsafe(18)
                    st.sessions[upload_id] = {"meta": body, "target": target,
                                              "length": self.headers.get("X-Upload-Content-Length")}
                location = "%s/upload/drive/v3/files%s?uploadType=resumable&upload_id=%s" % (
                    self.base(), "/" + urllib.parse.quote(rest[0]) if rest else "", upload_id)
                self.send_response(200)
                self.send_header("Location", location)
                self.send_header("Content-Length", "0")
                self.end_headers()
                return
            if method == "PUT" and q.get("upload_id"):
                with st.lock:
                    session = st.sessions.get(q["upload_id"])
                    cut = st.cut_upload
                    st.cut_upload = False
                if session is None:
                    raise ApiError(404, "notFound", "Upload session not found")
                length = int(self.headers.get("Content-Length") or 0)
                if session["length"] is not None and int(session["length"]) != length:
                    raise invalid("Content length does not match the session")
                self._body_read = True
                with st.lock:
                    st.counter += 1
                    incoming = os.path.join(st.folder, "blobs", "in%d" % st.counter)
                left = length // 2 if cut else length
                got = 0
                with open(incoming, "wb") as f:
                    while left > 0:
                        piece = self.rfile.read(min(left, 65536))
                        if not piece:
                            break
                        f.write(piece)
                        got += len(piece)
                        left -= len(piece)
                if cut or got != length:
                    os.remove(incoming)
                    if cut:
                        self.close_connection = True
                        self.connection.shutdown(2)
                        raise ConnectionError("cut")
                    raise invalid("Incomplete body")
                with st.lock:
                    sync(st)
                    del st.sessions[q["upload_id"]]
                    if session["target"]:
                        it = self.item(session["target"])
                        meta = dict(session["meta"])
                        meta.setdefault("modifiedTime", now_text())
                        self.apply_metadata(it, meta, {})
                    else:
                        it = self.new_item(session["meta"])
                        it["mimeType"] = session["meta"].get("mimeType") or self.headers.get(
                            "Content-Type", "application/octet-stream")
                    self.store(it, incoming)
                    return self.reply(200, select(self.resource(it), parse_fields(DEFAULT_FILE_FIELDS)))
            raise ApiError(400, "badRequest", "Bad Request")

    return Handler


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("port", type=int)
    ap.add_argument("folder")
    ap.add_argument("cert")
    ap.add_argument("key")
    ap.add_argument("--client-id", required=True)
    ap.add_argument("--client-secret", required=True)
    a = ap.parse_args()
    os.makedirs(a.folder, exist_ok=True)
    st = State(a.folder, a.client_id, a.client_secret)

    class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
        allow_reuse_address = True
        daemon_threads = True

    ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    ctx.load_cert_chain(a.cert, a.key)
    httpd = Server(("127.0.0.1", a.port), make_handler(st))
    httpd.socket = ctx.wrap_socket(httpd.socket, server_side=True, do_handshake_on_connect=False)
    httpd.serve_forever()


if __name__ == "__main__":
    main()
