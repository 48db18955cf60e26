#!/usr/bin/python3
"""A fake of the Microsoft Graph v1.0 drive API and the identity platform
for the tests, on 127.0.0.1 over TLS.

usage: graph_fake.py PORT FOLDER CERT KEY --client-id ID

Written from Microsoft's public documentation for the calls the program
makes: drive items addressed by id ("/me/drive/items/{id}",
"/drives/{drive}/items/{id}") or by path relative to an item or the root
("/me/drive/root:/{name}:", "/me/drive/items/{id}:/{name}:"); children lists
paged with "@odata.nextLink"; folders created with a conflict behaviour;
simple uploads with PUT .../content; upload sessions (createUploadSession,
fragments PUT with Content-Range to a pre-authorized uploadUrl that refuses
an Authorization header, fragments in multiples of 320 KiB and at most
60 MiB, "nextExpectedRanges", 404 for an unknown or expired session);
downloads answered with 302 to a pre-authorized URL that honours Range;
copies answered with 202 and a monitor URL; createLink; thumbnails; the
drive and the user. The identity platform: the authorize page (redirects at
once to the loopback redirect with a code; PKCE S256 required) and the
token endpoint (authorization code with the verifier; refresh grants that
hand out a new refresh token). One server serves the login and Graph hosts.
Names are unique in a folder, as OneDrive keeps them.

The drive's files are a real folder tree below FOLDER/root, the one truth of
what the service holds: a test looks at the files it stores, and damages or
plants files there, as in any folder; the fake learns of such changes at its
next request. A file's modification time on disk is its
"fileSystemInfo.lastModifiedDateTime". The application's folder lives in
FOLDER/approot.

Test hooks:
  GET  /__state     the items, the requests, the sessions, the tokens issued
  POST /__control   a JSON object of switches:
    {"expire_access": true}     access tokens issued so far answer 401
    {"revoke_refresh": true}    every refresh token is rejected (invalid_grant)
    {"reject_access": true}     every API request gets 401 (until false)
    {"throttle": {"count": N, "retry_after": S, "status": 429}}
    {"fail_request": N}         the N-th API request from now gets 500
    {"cut_upload": OFFSET}      the next fragment starting at OFFSET is cut
                                in the middle: the part received, rounded
                                down to 320 KiB, is kept; the connection drops
    {"cut_download": true}      the next download sends half its bytes
    {"expire_sessions": true}   every open upload session is forgotten
    {"fail_copy": true}         the next copy's monitor reports "failed"
    {"page_size": N}            children per page (default 200)
    {"reset": true}             no items, sessions, faults or log
"""
import argparse
import calendar
import base64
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

DRIVE = "4f2a6c0e9b1d3a57"
PREFIX = DRIVE.upper() + "!"
ROOT = PREFIX + "100"
APPROOT = PREFIX + "101"
UNIT = 327680
MAX_FRAGMENT = 62914560
DATE = re.compile(r"^\d{4}-\d{2}-\d{2}(T\d{2}:\d{2}:\d{2}(\.\d+)?(Z|[+-]\d{2}:\d{2}))?$")


def now_text():
    return time.strftime("%Y-%m-%dT%H:%M:%SZ", time.gmtime())


def time_text(seconds):
    return time.strftime("%Y-%m-%dT%H:%M:%SZ", time.gmtime(seconds))


def parse_time(text):
    m = re.match(r"^(\d{4})-(\d{2})-(\d{2})(?:T(\d{2}):(\d{2}):(\d{2})(\.\d+)?(Z|[+-]\d{2}:\d{2}))?$", text or "")
    if not m:
        return None
    t = calendar.timegm((int(m.group(1)), int(m.group(2)), int(m.group(3)), int(m.group(4) or 0),
                         int(m.group(5) or 0), int(m.group(6) or 0), 0, 0, 0)) + float(m.group(7) or 0)
    zone = m.group(8) or "Z"
    if zone != "Z":
        t -= (1 if zone[0] == "+" else -1) * (int(zone[1:3]) * 3600 + int(zone[4:6]) * 60)
    return t


def disk(st, it):
    if it["id"] == ROOT:
        return os.path.join(st.folder, "root")
    if it["id"] == APPROOT:
        return os.path.join(st.folder, "approot")
    return os.path.join(disk(st, st.items[it["parent"]]), it["name"])


def file_size(st, it):
    try:
        return os.path.getsize(disk(st, it))
    except OSError:
        return 0


def sync(st):
    """Learns what a test changed in the tree: items whose file or folder
    is gone are gone; files and folders planted there are new items."""
    seen = {ROOT, APPROOT}
    stack = [ROOT, APPROOT]
    while stack:
        fid = stack.pop()
        path = disk(st, st.items[fid])
        try:
            names = os.listdir(path)
        except OSError:
            continue
        kids = {it["name"]: it for it in st.items.values() if it["parent"] == fid}
        for name in names:
            full = os.path.join(path, name)
            if os.path.islink(full):
                continue
            it = kids.get(name)
            is_dir = os.path.isdir(full)
            if it is not None and it["folder"] != is_dir:
                del st.items[it["id"]]
                it = None
            if it is None:
                t = now_text()
                it = {"id": st.new_id(), "name": name, "parent": fid, "folder": is_dir, "modified": t, "created": t}
                st.items[it["id"]] = it
            seen.add(it["id"])
            if is_dir:
                stack.append(it["id"])
    for fid in [fid for fid in st.items if fid not in seen]:
        del st.items[fid]


class ApiError(Exception):
    def __init__(self, status, code, message, headers=None):
        super().__init__(status)
        self.status = status
        self.body = {"error": {"code": code, "message": message}}
        self.headers = headers or {}


def not_found(what="The resource could not be found."):
    return ApiError(404, "itemNotFound", what)


class State:
    def __init__(self, folder, client_id):
        self.lock = threading.RLock()
        self.folder = folder
        self.client_id = client_id
        self.access_tokens = set()
        self.refresh_tokens = set()
        self.issued_access = []
        self.issued_refresh = []
        self.codes = {}
        self.reset()

    def reset(self):
        for sub in ("blobs", "root", "approot"):
            shutil.rmtree(os.path.join(self.folder, sub), ignore_errors=True)
            os.makedirs(os.path.join(self.folder, sub), exist_ok=True)
        t = now_text()
        self.items = {ROOT: {"id": ROOT, "name": "root", "parent": None, "folder": True, "modified": t, "created": t},
                      APPROOT: {"id": APPROOT, "name": "Quorvane", "parent": None, "folder": True, "modified": t,
                                "created": t}}
        self.sessions = {}
        self.downloads = {}
        self.monitors = {}
        self.requests = []
        self.counter = 200
        self.api_requests = 0
        self.throttle = None
        self.fail_at = None
        self.cut_upload = None
        self.cut_download = False
        self.fail_copy = False
        self.reject_access = False
        self.page_size = 200

    def new_id(self):
        self.counter += 1
        return PREFIX + str(self.counter)

    def blob(self):
        self.counter += 1
        return os.path.join(self.folder, "blobs", "b%d" % self.counter)


def make_handler(st):
    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, *args):
            pass

        def base(self):
            return "https://%s" % self.headers.get("Host", "127.0.0.1")

        def reply(self, status, body, headers=None, content_type="application/json"):
            data = body if isinstance(body, bytes) else json.dumps(body).encode()
            self.send_response(status)
            self.send_header("Content-Type", content_type)
            self.send_header("Content-Length", str(len(data)))
            for k, v in (headers or {}).items():
                self.send_header(k, v)
            self.end_headers()
            self.wfile.write(data)

        def empty(self, status, headers=None):
            self.send_response(status)
            for k, v in (headers or {}).items():
                self.send_header(k, v)
            self.send_header("Content-Length", "0")
            self.end_headers()

        def read_body(self):
            self._body_read = True
            length = int(self.headers.get("Content-Length") or 0)
            return self.rfile.read(length) if length else b""

        def json_body(self):
            raw = self.read_body()
            if self.headers.get("Content-Type", "").split(";")[0].strip() != "application/json":
                raise ApiError(400, "invalidRequest", "Content-Type must be application/json")
            try:
                return json.loads(raw.decode("utf-8")) if raw else {}
            except ValueError:
                raise ApiError(400, "invalidRequest", "Invalid request body")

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
            path = urllib.parse.unquote(url.path)
            try:
                if path == "/__state" and method == "GET":
                    with st.lock:
                        return self.reply(200, self.state_view())
                if path == "/__control" and method == "POST":
                    return self.control(json.loads(self.read_body() or b"{}"))
                if path == "/common/oauth2/v2.0/authorize" and method == "GET":
                    return self.authorize(q)
                if path == "/common/oauth2/v2.0/token" and method == "POST":
                    return self.token({k: v[0] for k, v in urllib.parse.parse_qs(self.read_body().decode(),
                                                                                 keep_blank_values=True).items()})
                if path.startswith("/__upload/"):
                    return self.session_request(method, path[len("/__upload/"):])
                if path.startswith("/__download/") and method == "GET":
                    return self.download(path[len("/__download/"):])
                if path.startswith("/__monitor/") and method == "GET":
                    return self.monitor(path[len("/__monitor/"):])
                if path.startswith("/v1.0/"):
                    return self.api(method, path[len("/v1.0"):], q)
                raise ApiError(404, "invalidRequest", "Invalid version")
            except ApiError as e:
                if not self._body_read and method in ("POST", "PATCH", "PUT"):
                    self.read_body()
                self.reply(e.status, e.body, e.headers)
            except ConnectionError:
                self.close_connection = True

        # ---- test hooks -------------------------------------------------
        def state_view(self):
            items = {}
            sync(st)
            for iid, it in st.items.items():
                view = {k: v for k, v in it.items() if not k.startswith("_")}
                if not it["folder"]:
                    with open(disk(st, it), "rb") as f:
                        view["sha256"] = hashlib.sha256(f.read()).hexdigest()
                    view["size"] = file_size(st, it)
                items[iid] = view
            return {"root": ROOT, "files_root": os.path.join(st.folder, "root"), "drive": DRIVE, "items": items, "requests": st.requests,
                    "sessions": {k: {"received": v["received"], "total": v["total"]} for k, v in st.sessions.items()},
                    "access_tokens": st.issued_access, "refresh_tokens": st.issued_refresh,
                    "api_requests": st.api_requests}

        def control(self, c):
            with st.lock:
                if c.get("reset"):
                    st.reset()
                if c.get("expire_access"):
                    st.access_tokens.clear()
                if "reject_access" in c:
                    st.reject_access = bool(c["reject_access"])
                if c.get("revoke_refresh"):
                    st.refresh_tokens.clear()
                if "throttle" in c:
                    st.throttle = dict(c["throttle"])
                if "fail_request" in c:
                    st.fail_at = st.api_requests + int(c["fail_request"])
                if "cut_upload" in c:
                    st.cut_upload = c["cut_upload"]
                if "cut_download" in c:
                    st.cut_download = bool(c["cut_download"])
                if c.get("expire_sessions"):
                    st.sessions.clear()
                if "fail_copy" in c:
                    st.fail_copy = bool(c["fail_copy"])
                if "page_size" in c:
                    st.page_size = int(c["page_size"])
            self.reply(200, {})

        # ---- identity platform ------------------------------------------
        def authorize(self, q):
            redirect = q.get("redirect_uri", "")
            if q.get("client_id") != st.client_id:
                return self.reply(400, b"AADSTS700016: application not found", content_type="text/html")
            if q.get("response_type") != "code" or not re.match(r"^http://(localhost|127\.0\.0\.1)(:\d+)?/?$", redirect):
                return self.reply(400, b"AADSTS50011: redirect URI mismatch", content_type="text/html")
            if q.get("code_challenge_method") != "S256" or not q.get("code_challenge"):
                return self.reply(400, b"AADSTS9002325: PKCE required", content_type="text/html")
            if "Files.ReadWrite" not in q.get("scope", ""):
                return self.reply(400, b"AADSTS70011: invalid scope", content_type="text/html")
            code = "M.C" + secrets.token_urlsafe(16)
            with st.lock:
                st.codes[code] = {"redirect": redirect, "challenge": q["code_challenge"], "scope": q.get("scope", "")}
            self.empty(302, {"Location": redirect + "?" + urllib.parse.urlencode({"code": code})})

        def token(self, f):
            if self.headers.get("Content-Type", "").split(";")[0] != "application/x-www-form-urlencoded":
                return self.reply(400, {"error": "invalid_request"})
            if f.get("client_id") != st.client_id:
                return self.reply(400, {"error": "unauthorized_client"})
            if "client_secret" in f:
                return self.reply(401, {"error": "invalid_client", "error_description": "public clients send no secret"})
            with st.lock:
                st.requests.append({"method": "POST", "path": "/token", "grant_type": f.get("grant_type")})
                if f.get("grant_type") == "refresh_token":
                    if f.get("refresh_token") not in st.refresh_tokens:
                        return self.reply(400, {"error": "invalid_grant", "error_description": "AADSTS70000"})
                    return self.reply(200, self.tokens(f.get("scope", "")))
                if f.get("grant_type") == "authorization_code":
                    code = st.codes.pop(f.get("code", ""), None)
                    if code is None or code["redirect"] != f.get("redirect_uri", ""):
                        return self.reply(400, {"error": "invalid_grant"})
                    digest = base64.urlsafe_b64encode(
                        hashlib.sha256(f.get("code_verifier", "").encode()).digest()).rstrip(b"=").decode()
                    if digest != code["challenge"]:
                        return self.reply(400, {"error": "invalid_grant", "error_description": "PKCE verification failed"})
                    return self.reply(200, self.tokens(code["scope"]))
            self.reply(400, {"error": "unsupported_grant_type"})

        def tokens(self, scope):
            access = "EwB" + secrets.token_urlsafe(24)
            refresh = "M.R3" + secrets.token_urlsafe(24)
            st.access_tokens.add(access)
            st.issued_access.append(access)
            st.refresh_tokens.add(refresh)
            st.issued_refresh.append(refresh)
            return {"token_type": "Bearer", "scope": scope, "expires_in": 3600, "access_token": access,
                    "refresh_token": refresh}

        # ---- Graph ------------------------------------------------------
        def api(self, method, path, q):
            with st.lock:
                st.api_requests += 1
                number = st.api_requests
                st.requests.append({"method": method, "path": path, "query": q,
                                    "auth": bool(self.headers.get("Authorization")),
                                    "prefer": self.headers.get("Prefer", "")})
                throttle = None
                if st.throttle and st.throttle.get("count", 0) > 0:
                    st.throttle["count"] -= 1
                    throttle = dict(st.throttle)
                fail = st.fail_at == number
            if throttle:
                wait = int(throttle.get("retry_after", 1))
                raise ApiError(int(throttle.get("status", 429)), "activityLimitReached", "Too many requests",
                               {"Retry-After": str(wait)})
            if fail:
                raise ApiError(500, "generalException", "An unspecified error has occurred.")
            auth = self.headers.get("Authorization", "")
            if st.reject_access or auth[:7].lower() != "bearer " or auth[7:] not in st.access_tokens:
                raise ApiError(401, "InvalidAuthenticationToken", "Access token has expired or is not yet valid.")
            with st.lock:
                sync(st)
            if path == "/me" and method == "GET":
                return self.reply(200, {"id": "a1b2c3", "displayName": "Test Er", "userPrincipalName": "tester@example.org"})
            if path == "/sites/root/drive" and method == "GET":
                return self.reply(200, {"id": "b!siteDriveFake", "driveType": "documentLibrary"})
            m = re.match(r"^(/me/drive|/drives/([^/]+))(.*)$", path)
            if not m:
                raise ApiError(400, "invalidRequest", "Invalid request")
            if m.group(2) and m.group(2).lower() != DRIVE:
                raise ApiError(404, "itemNotFound", "Drive not found")
            rest = m.group(3)
            with st.lock:
                if rest == "" and method == "GET":
                    return self.reply(200, self.drive())
                if rest == "/sharedWithMe" and method == "GET":
                    return self.reply(200, {"value": []})
                m2 = re.match(r"^/(root|special/approot|items/([^/:]+))(.*)$", rest)
                if not m2:
                    raise ApiError(400, "invalidRequest", "Invalid request")
                if m2.group(1) == "root":
                    base = ROOT
                elif m2.group(1) == "special/approot":
                    base = APPROOT
                else:
                    base = m2.group(2)
                    if base == "root":
                        base = ROOT
                    if base not in st.items:
                        raise not_found()
                tail = m2.group(3)
                relative = None
                if tail.startswith(":/"):
                    m3 = re.match(r"^:/([^:]+):(/.*)?$", tail)
                    if not m3:
                        raise ApiError(400, "invalidRequest", "Invalid path")
                    relative, tail = m3.group(1), m3.group(2) or ""
                return self.item_call(method, base, relative, tail, q)

        def drive(self):
            used = sum(file_size(st, it) for it in st.items.values() if not it["folder"])
            return {"id": DRIVE, "driveType": "personal",
                    "owner": {"user": {"id": "a1b2c3", "displayName": "Test Er"}},
                    "quota": {"total": 5368709120, "used": used, "remaining": 5368709120 - used, "deleted": 0,
                              "state": "normal"}}

        def child(self, parent, name):
            for it in st.items.values():
                if it["parent"] == parent and it["name"].lower() == name.lower():
                    return it
            return None

        def walk(self, base, relative):
            """The item at `relative` below `base`, or (parent, name) when only the last is missing."""
            cur = base
            parts = relative.split("/")
            for i, part in enumerate(parts):
                it = self.child(cur, part)
                if it is None:
                    if i == len(parts) - 1:
                        return None, (cur, part)
                    raise not_found()
                cur = it["id"]
            return st.items[cur], None

        def resource(self, it):
            r = {"id": it["id"], "name": it["name"], "createdDateTime": it["created"],
                 "lastModifiedDateTime": it["modified"],
                 "parentReference": {"driveId": DRIVE, "driveType": "personal"},
                 "fileSystemInfo": {"createdDateTime": it.get("fs_created", it["created"]),
                                    "lastModifiedDateTime": it["modified"]}}
            if it["parent"]:
                r["parentReference"]["id"] = it["parent"]
            if it["folder"]:
                r["folder"] = {"childCount": sum(1 for c in st.items.values() if c["parent"] == it["id"])}
                r["size"] = 0
            else:
                r["file"] = {"mimeType": "application/octet-stream"}
                r["size"] = file_size(st, it)
                try:
                    r["fileSystemInfo"]["lastModifiedDateTime"] = time_text(os.path.getmtime(disk(st, it)))
                except OSError:
                    pass
            return r

        def item_call(self, method, base, relative, tail, q):
            target, missing = (st.items[base], None) if relative is None else self.walk(base, relative)
            if tail == "/content" and method == "PUT":
                data = self.read_body()
                if missing:
                    it, status = self.store(missing[0], missing[1], data), 201
                else:
                    it, status = self.replace(target, data), 200
                return self.reply(status, self.resource(it))
            if tail == "/createUploadSession" and method == "POST":
                body = self.json_body()
                item = body.get("item", {})
                if missing:
                    parent, name = missing
                elif relative is None:
                    parent, name = target["parent"], target["name"]
                else:
                    if item.get("@microsoft.graph.conflictBehavior") == "fail":
                        raise ApiError(409, "nameAlreadyExists", "The specified item name already exists.")
                    parent, name = target["parent"], target["name"]
                sid = secrets.token_urlsafe(18)
                path = st.blob()
                open(path, "wb").close()
                if st.items.get(parent) is None:
                    raise not_found()
                st.sessions[sid] = {"parent": parent, "name": name, "received": 0, "total": None, "file": path}
                return self.reply(200, {"uploadUrl": "%s/__upload/%s" % (self.base(), sid),
                                        "expirationDateTime": "2099-01-01T00:00:00Z", "nextExpectedRanges": ["0-"]})
            if target is None:
                raise not_found()
            if tail == "" and method == "GET":
                return self.reply(200, self.resource(target))
            if tail == "/children" and method == "GET":
                return self.children(target, q)
            if tail == "/children" and method == "POST":
                body = self.json_body()
                if not target["folder"]:
                    raise ApiError(400, "invalidRequest", "Parent is not a folder")
                existing = self.child(target["id"], body.get("name", ""))
                if existing is not None:
                    if body.get("@microsoft.graph.conflictBehavior", "fail") == "fail":
                        raise ApiError(409, "nameAlreadyExists", "The specified item name already exists.")
                    return self.reply(200, self.resource(existing))
                t = now_text()
                it = {"id": st.new_id(), "name": body["name"], "parent": target["id"], "folder": "folder" in body,
                      "modified": t, "created": t}
                st.items[it["id"]] = it
                if it["folder"]:
                    os.makedirs(disk(st, it))
                else:
                    open(disk(st, it), "wb").close()
                return self.reply(201, self.resource(it))
            if tail == "/content" and method == "GET":
                token = secrets.token_urlsafe(12)
                st.downloads[token] = target["id"]
                return self.empty(302, {"Location": "%s/__download/%s" % (self.base(), token)})
            if tail == "" and method == "PATCH":
                body = self.json_body()
                before = disk(st, target)
                name, pid = target["name"], target["parent"]
                if "name" in body:
                    name = body["name"]
                if "parentReference" in body:
                    pid = body["parentReference"].get("id")
                    pid = ROOT if pid == "root" else pid
                    if pid not in st.items:
                        raise not_found()
                if (name, pid) != (target["name"], target["parent"]):
                    other = self.child(pid, name)
                    if other is not None and other is not target:
                        raise ApiError(409, "nameAlreadyExists", "The specified item name already exists.")
                    target["name"], target["parent"] = name, pid
                    os.rename(before, disk(st, target))
                if "fileSystemInfo" in body:
                    fs = dict(body["fileSystemInfo"])
                    for v in fs.values():
                        if not DATE.match(v):
                            raise ApiError(400, "invalidRequest", "Invalid date")
                    if "createdDateTime" in fs:
                        target["fs_created"] = fs["createdDateTime"]
                    t = parse_time(fs.get("lastModifiedDateTime"))
                    if t is not None:
                        os.utime(disk(st, target), (t, t))
                    target["sent_fs"] = fs
                target["modified"] = now_text()
                return self.reply(200, self.resource(target))
            if tail == "" and method == "DELETE":
                self.delete_tree(target["id"])
                return self.empty(204)
            if tail == "/copy" and method == "POST":
                body = self.json_body()
                pid = body.get("parentReference", {}).get("id")
                pid = ROOT if pid == "root" else pid
                if pid not in st.items:
                    raise ApiError(400, "invalidRequest", "Invalid parent")
                if self.child(pid, body.get("name", target["name"])) is not None:
                    raise ApiError(409, "nameAlreadyExists", "The specified item name already exists.")
                copy = dict(target)
                copy["id"] = st.new_id()
                copy["parent"] = pid
                copy["name"] = body.get("name", target["name"])
                st.items[copy["id"]] = copy
                if target["folder"]:
                    shutil.copytree(disk(st, target), disk(st, copy))
                else:
                    shutil.copy2(disk(st, target), disk(st, copy))
                mid = secrets.token_urlsafe(10)
                st.monitors[mid] = {"polls": 0, "resource": copy["id"], "fail": st.fail_copy}
                st.fail_copy = False
                return self.empty(202, {"Location": "%s/__monitor/%s" % (self.base(), mid)})
            if tail == "/createLink" and method == "POST":
                body = self.json_body()
                return self.reply(201, {"id": "link1", "roles": ["write" if body.get("type") == "edit" else "read"],
                                        "link": {"type": body.get("type"), "scope": body.get("scope"),
                                                 "webUrl": "https://1drv.example/u/%s" % target["id"]}})
            if tail == "/thumbnails" and method == "GET":
                url = "%s/__download/thumb" % self.base()
                return self.reply(200, {"value": [{"id": "0",
                                                   "large": {"height": 800, "width": 600, "url": url},
                                                   "medium": {"height": 176, "width": 132, "url": url},
                                                   "small": {"height": 96, "width": 72, "url": url}}]})
            m = re.match(r"^/search\(q='(.*)'\)$", tail)
            if m and method == "GET":
                text = m.group(1).replace("''", "'").lower()
                found = [self.resource(it) for iid, it in st.items.items()
                         if iid not in (ROOT, APPROOT) and text in it["name"].lower()]
                return self.reply(200, {"value": found})
            raise ApiError(400, "invalidRequest", "Invalid request")

        def children(self, folder, q):
            kids = [it for it in st.items.values() if it["parent"] == folder["id"]]
            kids.sort(key=lambda it: it["id"], reverse=True)
            top = int(q.get("$top") or st.page_size)
            skip = int(q.get("$skiptoken") or 0)
            page = kids[skip:skip + top]
            body = {"value": [self.resource(it) for it in page]}
            if skip + top < len(kids):
                body["@odata.nextLink"] = "%s/v1.0/drives/%s/items/%s/children?$top=%d&$skiptoken=%d" % (
                    self.base(), DRIVE, urllib.parse.quote(folder["id"]), top, skip + top)
            self.reply(200, body)

        def store(self, parent, name, data):
            t = now_text()
            it = {"id": st.new_id(), "name": name, "parent": parent, "folder": False, "modified": t, "created": t}
            st.items[it["id"]] = it
            return self.replace(it, data)

        def replace(self, it, data):
            target = disk(st, it)
            if isinstance(data, bytes):
                incoming = st.blob()
                with open(incoming, "wb") as f:
                    f.write(data)
                data = incoming
            os.replace(data, target)
            it["modified"] = now_text()
            return it

        def delete_tree(self, iid, disk_of=None):
            if disk_of is None:
                disk_of = {iid: disk(st, st.items[iid])}
            for child in [c for c, it in st.items.items() if it["parent"] == iid]:
                self.delete_tree(child, {})
            it = st.items.pop(iid)
            path = disk_of.get(iid)
            if path and os.path.isdir(path) and not os.path.islink(path):
                shutil.rmtree(path)
            elif path and os.path.lexists(path):
                os.remove(path)

        # ---- pre-authorized URLs ----------------------------------------
        def session_request(self, method, sid):
            with st.lock:
                st.requests.append({"method": method, "path": "/__upload", "auth": bool(self.headers.get("Authorization")),
                                    "content_range": self.headers.get("Content-Range", "")})
            if self.headers.get("Authorization"):
                raise ApiError(401, "unauthenticated", "The upload URL is pre-authorized: no Authorization header")
            with st.lock:
                session = st.sessions.get(sid)
            if session is None:
                raise ApiError(404, "itemNotFound", "The upload session was not found")
            if method == "GET":
                return self.reply(200, {"expirationDateTime": "2099-01-01T00:00:00Z",
                                        "nextExpectedRanges": ["%d-" % session["received"]]})
            if method == "DELETE":
                with st.lock:
                    st.sessions.pop(sid, None)
                return self.empty(204)
            if method != "PUT":
                raise ApiError(405, "invalidRequest", "Method not allowed")
            m = re.match(r"^bytes (\d+)-(\d+)/(\d+)$", self.headers.get("Content-Range", ""))
            length = int(self.headers.get("Content-Length") or 0)
            if not m:
                raise ApiError(400, "invalidRequest", "Content-Range is required")
            start, end, total = int(m.group(1)), int(m.group(2)), int(m.group(3))
            if end - start + 1 != length or end >= total:
                raise ApiError(400, "invalidRequest", "Content-Range does not match the body")
            if length > MAX_FRAGMENT or (end != total - 1 and length % UNIT != 0):
                raise ApiError(400, "invalidRequest", "Fragments must be multiples of 320 KiB and at most 60 MiB")
            if session["total"] is not None and session["total"] != total:
                raise ApiError(400, "invalidRequest", "The total size changed")
            if start != session["received"]:
                raise ApiError(416, "invalidRange", "The uploaded fragment overlaps or leaves a gap",
                               {"Content-Range": "bytes */%d" % total})
            with st.lock:
                cut = st.cut_upload is not None and st.cut_upload == start
                if cut:
                    st.cut_upload = None
            self._body_read = True
            want = length // 2 if cut else length
            got = 0
            with open(session["file"], "ab") as f:
                while got < want:
                    piece = self.rfile.read(min(65536, want - got))
                    if not piece:
                        break
                    f.write(piece)
                    got += len(piece)
            session["total"] = total
            if cut or got != length:
                keep = (got // UNIT) * UNIT
                with open(session["file"], "r+b") as f:
                    f.truncate(start + keep)
                session["received"] = start + keep
                self.close_connection = True
                self.connection.shutdown(2)
                raise ConnectionError("cut")
            session["received"] = end + 1
            if session["received"] < total:
                return self.reply(202, {"expirationDateTime": "2099-01-01T00:00:00Z",
                                        "nextExpectedRanges": ["%d-" % session["received"]]})
            with st.lock:
                sync(st)
                st.sessions.pop(sid, None)
                if session["parent"] not in st.items:
                    raise not_found("The parent folder is gone")
                existing = self.child(session["parent"], session["name"])
                if existing is not None:
                    it, status = self.replace(existing, session["file"]), 200
                else:
                    it, status = self.store(session["parent"], session["name"], session["file"]), 201
                return self.reply(status, self.resource(it))

        def download(self, token):
            with st.lock:
                st.requests.append({"method": "GET", "path": "/__download", "auth": bool(self.headers.get("Authorization")),
                                    "range": self.headers.get("Range", "")})
            if self.headers.get("Authorization"):
                raise ApiError(401, "unauthenticated", "The download URL is pre-authorized")
            if token == "thumb":
                return self.reply(200, b"\xff\xd8\xff\xe0 fake jpeg", content_type="image/jpeg")
            with st.lock:
                iid = st.downloads.get(token)
                it = st.items.get(iid)
                cut = st.cut_download
                st.cut_download = False
            if it is None or it["folder"]:
                raise not_found()
            with open(disk(st, it), "rb") as f:
                data = f.read()
            status, headers = 200, {}
            m = re.match(r"^bytes=(\d+)-(\d*)$", self.headers.get("Range", ""))
            if m:
                s = int(m.group(1))
                e = int(m.group(2)) if m.group(2) else len(data) - 1
                e = min(e, len(data) - 1)
                if s >= len(data) or e < s:
                    return self.empty(416, {"Content-Range": "bytes */%d" % len(data)})
                headers["Content-Range"] = "bytes %d-%d/%d" % (s, e, len(data))
                data, status = data[s:e + 1], 206
            self.send_response(status)
            self.send_header("Content-Type", "application/octet-stream")
            self.send_header("Content-Length", str(len(data)))
            for k, v in headers.items():
                self.send_header(k, v)
            self.end_headers()
            if cut:
                self.wfile.write(data[:len(data) // 2])
                self.wfile.flush()
                self.close_connection = True
                self.connection.shutdown(2)
                return
            self.wfile.write(data)

        def monitor(self, mid):
            with st.lock:
                st.requests.append({"method": "GET", "path": "/__monitor", "auth": bool(self.headers.get("Authorization"))})
                m = st.monitors.get(mid)
                if m is None:
                    raise not_found()
                m["polls"] += 1
                if m["fail"]:
                    return self.reply(200, {"status": "failed", "errorCode": "generalException"})
                if m["polls"] < 2:
                    return self.reply(202, {"operation": "itemCopy", "percentageComplete": 50.0,
                                            "status": "inProgress"})
                return self.reply(200, {"operation": "itemCopy", "percentageComplete": 100.0,
                                        "resourceId": m["resource"], "status": "completed"})

    return Handler


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("port", type=int)
    ap.add_argument("folder")
    ap.add_argument("cert")
    ap.add_argument("key")
    ap.add_argument("--client-id", required=True)
    a = ap.parse_args()
    os.makedirs(a.folder, exist_ok=True)
    st = State(a.folder, a.client_id)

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
