#!/usr/bin/python3
"""A fake of the Dropbox API v2 for the tests, on 127.0.0.1 over TLS.

usage: dropbox_fake.py PORT FOLDER CERT KEY --client-id ID --client-secret S

Written from the service's public documentation for the calls the program
makes: the RPC endpoints ("/2/..." with a JSON body), the content endpoints
(the argument in "Dropbox-API-Arg", file bytes as the body, the result of a
download in "Dropbox-API-Result"), paging with "has_more" and "cursor", upload
sessions with offsets, 409 replies with "error_summary", the token endpoint
(refresh and authorization-code grants, PKCE S256 checked) and an authorize
endpoint that redirects straight to the redirect URI with a code. One server
serves all three hosts (API, content, authorization). Files live in FOLDER.

The files are a real folder tree below FOLDER/root, the one truth of what
the service holds: a test looks at the files it stores, and damages or
plants files there, as in any folder. Names are matched without regard to
letter case, as the service does, and keep the case they were made with.
A file's modification time on disk is its "client_modified".

Test hooks:
  GET  /__state     the files, the sessions, the requests, the tokens issued
  POST /__control   a JSON object of switches:
    {"expire_access": true}          every access token issued so far is
                                     rejected with 401 expired_access_token
    {"revoke_refresh": true}         every refresh token is rejected
    {"reject_access": true}          every API request gets 401 (until false)
    {"throttle": {"count": N, "retry_after": S, "status": 429}}
                                     the next N API requests are throttled
    {"fail_request": N}              the N-th API request from now gets 500
    {"cut_upload": OFFSET}           the next session request at this offset
                                     reads half its body and drops the
                                     connection (nothing is stored)
    {"cut_download": true}           the next download sends half the file
    {"page_size": N}                 entries per page (default 3)
    {"reset": true}                  no files, sessions, faults or log
"""
import argparse
import base64
import calendar
import hashlib
import http.server
import json
import os
import secrets
import shutil
import socketserver
import ssl
import threading
import time
import urllib.parse

MAX_REQUEST = 157286400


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
        shutil.rmtree(os.path.join(self.folder, "blobs"), ignore_errors=True)
        os.makedirs(os.path.join(self.folder, "blobs"), exist_ok=True)
        shutil.rmtree(os.path.join(self.folder, "root"), ignore_errors=True)
        os.makedirs(os.path.join(self.folder, "root"), exist_ok=True)
        self.tree = Tree(os.path.join(self.folder, "root"))
        self.sessions = {}
        self.requests = []
        self.appends = []
        self.changes = []  # (path_lower, metadata or deleted marker)
        self.jobs = {}
        self.page_size = 3
        self.throttle = None
        self.fail_at = None
        self.cut_upload = None
        self.cut_download = False
        self.counter = 0
        self.rev = 0
        self.api_requests = 0
        self.reject_access = False


def now_text():
    return time.strftime("%Y-%m-%dT%H:%M:%SZ", time.gmtime())


def time_text(seconds):
    return time.strftime("%Y-%m-%dT%H:%M:%SZ", time.gmtime(seconds))


def parse_time(text):
    try:
        return calendar.timegm(time.strptime(text, "%Y-%m-%dT%H:%M:%SZ"))
    except (TypeError, ValueError):
        return None


class Tree:
    """The service's files as a folder tree on disk, addressed by Dropbox
    paths ("/a/b", "" for the root) without regard to letter case."""

    def __init__(self, root):
        self.root = root
        self.meta = {}  # path_lower -> {"id", "rev", "server_modified"}
        self.counter = 0

    def resolve(self, path):
        """(disk path, display path) of an existing item, or None."""
        disk, display = self.root, ""
        for name in [n for n in path.split("/")[1:]] if path else []:
            try:
                names = os.listdir(disk)
            except OSError:
                return None
            match = name if name in names else next((n for n in names if n.lower() == name.lower()), None)
            if match is None:
                return None
            disk, display = os.path.join(disk, match), display + "/" + match
            # The service has no symbolic links: one planted in the tree
            # is nothing it holds.
            if os.path.islink(disk):
                return None
        return disk, display

    def metadata(self, disk, display):
        lower = display.lower()
        meta = self.meta.get(lower)
        if meta is None:
            self.counter += 1
            meta = {"id": "id:t%d" % self.counter, "rev": "%09x" % (0x20000000 + self.counter)}
            self.meta[lower] = meta
        name = display.rsplit("/", 1)[1]
        if os.path.isdir(disk):
            return {".tag": "folder", "name": name, "id": meta["id"], "path_lower": lower, "path_display": display}
        info = os.stat(disk)
        return {".tag": "file", "name": name, "id": meta["id"], "path_lower": lower, "path_display": display,
                "client_modified": time_text(info.st_mtime),
                "server_modified": meta.get("server_modified") or time_text(info.st_mtime),
                "rev": meta["rev"], "size": info.st_size, "_blob": disk}

    def get(self, path):
        found = self.resolve(path)
        return None if found is None else self.metadata(*found)

    def walk(self, path="", recursive=True):
        """Metadata of the items below `path`, sorted by lower-case path."""
        found = self.resolve(path)
        if found is None or not os.path.isdir(found[0]):
            return []
        out = []
        stack = [found]
        while stack:
            disk, display = stack.pop()
            for name in os.listdir(disk):
                child = (os.path.join(disk, name), display + "/" + name)
                if os.path.islink(child[0]):
                    continue
                out.append(self.metadata(*child))
                if recursive and os.path.isdir(child[0]):
                    stack.append(child)
        return sorted(out, key=lambda m: m["path_lower"])

    def forget(self, lower):
        for p in [p for p in self.meta if p == lower or p.startswith(lower + "/")]:
            del self.meta[p]


class ApiError(Exception):
    def __init__(self, status, body, headers=None):
        super().__init__(status)
        self.status = status
        self.body = body
        self.headers = headers or {}


def conflict(summary_path, error):
    return ApiError(409, {"error_summary": summary_path + "/..", "error": error})


def not_found(field):
    return conflict("%s/not_found" % field, {".tag": field, field: {".tag": "not_found"}})


def bad_request(text):
    return ApiError(400, text)


# Names the service will not store (its own files and other systems').
DISALLOWED = {"desktop.ini", "thumbs.db", ".ds_store", "icon\r", ".dropbox", ".dropbox.attr"}


def check_name(path):
    if path.rsplit("/", 1)[-1].lower() in DISALLOWED:
        raise conflict("path/disallowed_name", {".tag": "path", "reason": {".tag": "disallowed_name"}})


def parent_of(lower):
    return lower.rsplit("/", 1)[0]


def make_handler(st):
    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, *args):
            pass

        # ---- plumbing -------------------------------------------------
        def reply(self, status, body, headers=None, content_type="application/json"):
            data = body if isinstance(body, bytes) else (
                body.encode() if isinstance(body, str) else json.dumps(body).encode())
            if isinstance(body, str):
                content_type = "text/plain; charset=utf-8"
            self.send_response(status)
            self.send_header("Content-Type", content_type)
            self.send_header("Content-Length", str(len(data)))
            for k, v in (headers or {}).items():
                self.send_header(k, v)
            self.end_headers()
            self.wfile.write(data)

        def read_body(self):
            length = int(self.headers.get("Content-Length") or 0)
            return self.rfile.read(length) if length else b""

        def do_GET(self):
            url = urllib.parse.urlsplit(self.path)
            if url.path == "/__state":
                with st.lock:
                    self.reply(200, self.state_view())
                return
            if url.path == "/oauth2/authorize":
                self.authorize(urllib.parse.parse_qs(url.query))
                return
            self.reply(404, "not found")

        def do_POST(self):
            url = urllib.parse.urlsplit(self.path)
            if url.path == "/__control":
                self.control(json.loads(self.read_body() or b"{}"))
                return
            if url.path == "/oauth2/token":
                self.token(urllib.parse.parse_qs(self.read_body().decode(), keep_blank_values=True))
                return
            if not url.path.startswith("/2/"):
                self.read_body()
                self.reply(404, "not found")
                return
            try:
                self.api(url.path[2:])
            except ApiError as e:
                self.reply(e.status, e.body, e.headers)
            except ConnectionError:
                self.close_connection = True
            except Exception as e:  # a fault of the fake: an answer, never a silent hang
                self.close_connection = True
                self.reply(500, "fake failed: %r" % (e,))

        # ---- test hooks -----------------------------------------------
        def state_view(self):
            files = {}
            for md in st.tree.walk(""):
                item = {k: v for k, v in md.items() if not k.startswith("_")}
                if md[".tag"] == "file":
                    with open(md["_blob"], "rb") as f:
                        item["sha256"] = hashlib.sha256(f.read()).hexdigest()
                files[md["path_display"]] = item
            return {"files": files,
                    "sessions": {k: {"offset": v["offset"], "closed": v["closed"]} for k, v in st.sessions.items()},
                    "requests": st.requests, "appends": st.appends,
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
                if "page_size" in c:
                    st.page_size = int(c["page_size"])
            self.reply(200, {})

        # ---- OAuth ----------------------------------------------------
        def authorize(self, q):
            one = {k: v[0] for k, v in q.items()}
            if one.get("client_id") != st.client_id or one.get("response_type") != "code":
                self.reply(400, "invalid client_id or response_type")
                return
            code = secrets.token_urlsafe(16)
            redirect = one.get("redirect_uri", "")
            challenge = one.get("code_challenge")
            if challenge and one.get("code_challenge_method") != "S256":
                self.reply(400, "only S256")
                return
            if redirect and not challenge:
                self.reply(400, "a redirect needs PKCE here")
                return
            with st.lock:
                st.codes[code] = {"challenge": challenge, "redirect": redirect,
                                  "offline": one.get("token_access_type") == "offline", "scope": one.get("scope", "")}
            if redirect:
                self.send_response(302)
                self.send_header("Location", redirect + "?" + urllib.parse.urlencode({"code": code}))
                self.send_header("Content-Length", "0")
                self.end_headers()
            else:
                self.reply(200, b"<html><body>Your code: " + code.encode() + b"</body></html>",
                           content_type="text/html")

        def token(self, form):
            f = {k: v[0] for k, v in form.items()}
            if self.headers.get("Content-Type", "").split(";")[0] != "application/x-www-form-urlencoded":
                self.reply(400, {"error": "invalid_request", "error_description": "form body expected"})
                return
            if f.get("client_id") != st.client_id or f.get("client_secret") != st.client_secret:
                self.reply(400, {"error": "invalid_client", "error_description": "Invalid client_id or client_secret"})
                return
            with st.lock:
                if f.get("grant_type") == "refresh_token":
                    if f.get("refresh_token") not in st.refresh_tokens:
                        self.reply(400, {"error": "invalid_grant", "error_description": "refresh token is invalid or revoked"})
                        return
                    access = self.new_access()
                    self.reply(200, {"access_token": access, "token_type": "bearer", "expires_in": 14400})
                    return
                if f.get("grant_type") == "authorization_code":
                    code = st.codes.pop(f.get("code", ""), None)
                    if code is None:
                        self.reply(400, {"error": "invalid_grant", "error_description": "code doesn't exist or has expired"})
                        return
                    if code["challenge"]:
                        verifier = f.get("code_verifier", "")
                        digest = base64.urlsafe_b64encode(hashlib.sha256(verifier.encode()).digest()).rstrip(b"=").decode()
                        if digest != code["challenge"]:
                            self.reply(400, {"error": "invalid_grant", "error_description": "invalid code verifier"})
                            return
                    if code["redirect"] != f.get("redirect_uri", ""):
                        self.reply(400, {"error": "invalid_grant", "error_description": "redirect_uri mismatch"})
                        return
                    access = self.new_access()
                    reply = {"access_token": access, "token_type": "bearer", "expires_in": 14400,
                             "scope": code["scope"], "uid": "12345", "account_id": "dbid:fake"}
                    if code["offline"]:
                        refresh = secrets.token_urlsafe(24)
                        st.refresh_tokens.add(refresh)
                        st.issued_refresh.append(refresh)
                        reply["refresh_token"] = refresh
                    self.reply(200, reply)
                    return
            self.reply(400, {"error": "unsupported_grant_type"})

        def new_access(self):
            access = "sl." + secrets.token_urlsafe(24)
            st.access_tokens.add(access)
            st.issued_access.append(access)
            return access

        # ---- the API --------------------------------------------------
        def api(self, route):
            content = route in CONTENT
            with st.lock:
                st.api_requests += 1
                number = st.api_requests
                throttle = None
                if st.throttle and st.throttle.get("count", 0) > 0:
                    st.throttle["count"] -= 1
                    throttle = dict(st.throttle)
                fail = st.fail_at == number
            auth = self.headers.get("Authorization", "")
            if throttle:
                self.read_body()
                wait = int(throttle.get("retry_after", 1))
                raise ApiError(int(throttle.get("status", 429)),
                               {"error_summary": "too_many_requests/..",
                                "error": {"reason": {".tag": "too_many_requests"}, "retry_after": wait}},
                               {"Retry-After": str(wait)})
            if fail:
                self.read_body()
                raise ApiError(500, "Internal Server Error")
            if st.reject_access or not auth.startswith("Bearer ") or auth[7:] not in st.access_tokens:
                self.read_body()
                raise ApiError(401, {"error_summary": "expired_access_token/..", "error": {".tag": "expired_access_token"}})
            if content:
                raw = self.headers.get("Dropbox-API-Arg", "")
                if any(ord(ch) >= 0x7f for ch in raw):
                    self.read_body()
                    raise bad_request("Error in call to API function: Dropbox-API-Arg must be ASCII")
                try:
                    arg = json.loads(raw)
                except ValueError:
                    self.read_body()
                    raise bad_request("Error in call to API function: could not decode Dropbox-API-Arg")
                ctype = self.headers.get("Content-Type")
                if route == "/files/download":
                    if ctype:
                        self.read_body()
                        raise bad_request("Error in call to API function: unexpected Content-Type " + ctype)
                elif ctype != "application/octet-stream":
                    self.read_body()
                    raise bad_request("Error in call to API function: bad Content-Type " + str(ctype))
                body = None  # content routes read the body themselves
            else:
                if self.headers.get("Content-Type", "").split(";")[0].strip() != "application/json":
                    self.read_body()
                    raise bad_request("Error in call to API function: bad Content-Type")
                body = self.read_body()
                try:
                    arg = json.loads(body.decode("utf-8"))
                except ValueError:
                    raise bad_request("Error in call to API function: request body could not be decoded as JSON")
            with st.lock:
                st.requests.append({"route": route, "arg": arg})
            handler = ROUTES.get(route)
            if handler is None:
                if body is None:
                    self.read_body()
                raise bad_request("Unknown API function: " + route)
            handler(self, arg)

        # ---- helpers --------------------------------------------------
        def lookup(self, path, field="path"):
            if not isinstance(path, str) or (path and not path.startswith("/")) or path == "/":
                raise bad_request("Error in call to API function: 'path' did not match pattern")
            with st.lock:
                md = st.tree.get(path)
            if md is None:
                raise not_found(field)
            return md

        def public(self, md, with_tag=True):
            out = {k: v for k, v in md.items() if not k.startswith("_")}
            if not with_tag:
                out.pop(".tag", None)
            return out

        def make_parents(self, path):
            parts = path.split("/")[1:-1]
            current = ""
            for name in parts:
                current += "/" + name
                md = st.tree.get(current)
                if md is None:
                    self.add_folder(current)
                    md = st.tree.get(current)
                elif md[".tag"] != "folder":
                    raise conflict("path/conflict/file", {".tag": "path", "path": {".tag": "conflict", "conflict": {".tag": "file"}}})

        def add_folder(self, path):
            parent, name = path.rsplit("/", 1)
            os.mkdir(os.path.join(st.tree.resolve(parent)[0], name))
            md = st.tree.get(path)
            st.changes.append(md)
            return md

        def store_file(self, path, data_file, mode, client_modified=None):
            check_name(path)
            existing = st.tree.get(path)
            if existing is not None and existing[".tag"] == "folder":
                raise conflict("path/conflict/folder", {".tag": "path", "reason": {".tag": "conflict", "conflict": {".tag": "folder"}}})
            if mode == "add" and existing is not None:
                raise conflict("path/conflict/file", {".tag": "path", "reason": {".tag": "conflict", "conflict": {".tag": "file"}}})
            if isinstance(mode, dict):
                if mode.get(".tag") != "update" or existing is None or existing.get("rev") != mode.get("update"):
                    raise conflict("path/conflict/file", {".tag": "path", "reason": {".tag": "conflict", "conflict": {".tag": "file"}}})
            elif mode not in ("add", "overwrite"):
                raise bad_request("Error in call to API function: unknown write mode " + json.dumps(mode))
            self.make_parents(path)
            st.counter += 1
            st.rev += 1
            if existing is not None:
                target = existing["_blob"]
            else:
                parent, name = path.rsplit("/", 1)
                target = os.path.join(st.tree.resolve(parent)[0], name)
            shutil.move(data_file, target)
            stamp = parse_time(client_modified)
            if stamp is None:
                stamp = int(time.time())
            os.utime(target, (stamp, stamp))
            display = st.tree.resolve(path)[1]
            st.tree.meta[display.lower()] = {"id": existing["id"] if existing else "id:%d" % st.counter,
                                             "rev": "%09x" % (0x10000000 + st.rev), "server_modified": now_text()}
            md = st.tree.get(path)
            st.changes.append(md)
            return md

        def children(self, path, recursive=False):
            return st.tree.walk(path, recursive)

        def page(self, items, kind, extra=None):
            size = st.page_size
            taken, rest = items[:size], items[size:]
            cursor = None
            if True:
                token = "c%d" % len(st.jobs)
                st.jobs[token] = {"kind": kind, "rest": rest, "extra": extra}
                cursor = token
            return taken, cursor, bool(rest)

        # ---- routes ---------------------------------------------------
        def list_folder(self, arg):
            path = arg.get("path")
            with st.lock:
                if path != "":
                    md = self.lookup(path)
                    if md[".tag"] != "folder":
                        raise conflict("path/not_folder", {".tag": "path", "path": {".tag": "not_folder"}})
                items = [self.public(m) for m in self.children(path, arg.get("recursive", False))]
                taken, cursor, more = self.page(items, "list")
            self.reply(200, {"entries": taken, "cursor": cursor, "has_more": more})

        def list_continue(self, arg):
            with st.lock:
                job = st.jobs.get(arg.get("cursor"))
                if job is None:
                    raise conflict("reset", {".tag": "reset"})
                if job["kind"] == "delta":
                    items = [self.public(m) for m in st.changes[job["extra"]:]]
                    taken, _, more = self.page(items, "list")
                    start = job["extra"] + len(taken)
                    cursor = "c%d" % len(st.jobs)
                    st.jobs[cursor] = {"kind": "delta", "extra": start}
                    self.reply(200, {"entries": taken, "cursor": cursor, "has_more": more})
                    return
                taken, cursor, more = self.page(job["rest"], "list")
            self.reply(200, {"entries": taken, "cursor": cursor, "has_more": more})

        def latest_cursor(self, arg):
            with st.lock:
                cursor = "c%d" % len(st.jobs)
                st.jobs[cursor] = {"kind": "delta", "extra": len(st.changes)}
            self.reply(200, {"cursor": cursor})

        def search(self, arg):
            query = arg.get("query", "").lower()
            with st.lock:
                items = [{"match_type": {".tag": "filename"},
                          "metadata": {".tag": "metadata", "metadata": self.public(m)}}
                         for m in st.tree.walk("")
                         if query and query in m["name"].lower()]
                taken, cursor, more = self.page(items, "search")
            self.reply(200, {"matches": taken, "has_more": more, "cursor": cursor})

        def search_continue(self, arg):
            with st.lock:
                job = st.jobs.get(arg.get("cursor"))
                if job is None:
                    raise bad_request("invalid cursor")
                taken, cursor, more = self.page(job["rest"], "search")
            self.reply(200, {"matches": taken, "has_more": more, "cursor": cursor})

        def get_metadata(self, arg):
            with st.lock:
                md = self.public(self.lookup(arg.get("path")))
            self.reply(200, md)

        def create_folder(self, arg):
            path = arg.get("path", "")
            with st.lock:
                if not path.startswith("/") or path == "/":
                    raise bad_request("Error in call to API function: 'path' did not match pattern")
                check_name(path)
                existing = st.tree.get(path)
                if existing is not None:
                    tag = "folder" if existing[".tag"] == "folder" else "file"
                    raise conflict("path/conflict/" + tag, {".tag": "path", "path": {".tag": "conflict", "conflict": {".tag": tag}}})
                self.make_parents(path)
                md = self.public(self.add_folder(path), with_tag=False)
            self.reply(200, {"metadata": md})

        def delete_path(self, path, field="path_lookup"):
            md = self.lookup(path, field)
            lower = md["path_lower"]
            for gone in [md] + st.tree.walk(path):
                st.changes.append({".tag": "deleted", "name": gone["name"], "path_lower": gone["path_lower"],
                                   "path_display": gone["path_display"]})
            if md[".tag"] == "folder":
                shutil.rmtree(md["_blob"] if "_blob" in md else st.tree.resolve(path)[0])
            else:
                os.remove(md["_blob"])
            st.tree.forget(lower)
            return self.public(md)

        def delete(self, arg):
            with st.lock:
                md = self.delete_path(arg.get("path"))
            self.reply(200, {"metadata": md})

        def relocate(self, from_path, to_path, move):
            src = self.lookup(from_path, "from_lookup")
            if not isinstance(to_path, str) or not to_path.startswith("/"):
                raise bad_request("Error in call to API function: 'to_path' did not match pattern")
            lower_from, lower_to = src["path_lower"], to_path.lower()
            if st.tree.get(to_path) is not None and lower_to != lower_from:
                raise conflict("to/conflict/file", {".tag": "to", "to": {".tag": "conflict", "conflict": {".tag": "file"}}})
            if lower_to.startswith(lower_from + "/"):
                raise conflict("duplicated_or_nested_paths", {".tag": "duplicated_or_nested_paths"})
            self.make_parents(to_path)
            source_disk = st.tree.resolve(from_path)[0]
            parent, name = to_path.rsplit("/", 1)
            target = os.path.join(st.tree.resolve(parent)[0], name)
            if move:
                os.rename(source_disk, target)
                for p in [p for p in st.tree.meta if p == lower_from or p.startswith(lower_from + "/")]:
                    st.tree.meta[lower_to + p[len(lower_from):]] = st.tree.meta.pop(p)
            elif os.path.isdir(source_disk):
                shutil.copytree(source_disk, target)
            else:
                shutil.copy2(source_disk, target)
            for md in [st.tree.get(to_path)] + st.tree.walk(to_path):
                st.changes.append(md)
            return self.public(st.tree.get(to_path))

        def move(self, arg):
            with st.lock:
                md = self.relocate(arg.get("from_path"), arg.get("to_path"), True)
            self.reply(200, {"metadata": md})

        def copy(self, arg):
            with st.lock:
                md = self.relocate(arg.get("from_path"), arg.get("to_path"), False)
            self.reply(200, {"metadata": md})

        def new_job(self, result):
            job = "dbjid:%d" % len(st.jobs)
            st.jobs[job] = {"kind": "batch", "result": result}
            return job

        def relocate_batch(self, arg, move):
            if "allow_shared_folder" in arg:
                raise bad_request("Error in call to API function: unknown field 'allow_shared_folder'")
            if not move and "allow_ownership_transfer" in arg:
                raise bad_request("Error in call to API function: unknown field 'allow_ownership_transfer'")
            with st.lock:
                entries = []
                for e in arg.get("entries", []):
                    try:
                        entries.append({".tag": "success", "success": self.relocate(e["from_path"], e["to_path"], move)})
                    except ApiError as err:
                        entries.append({".tag": "failure", "failure": err.body.get("error") if isinstance(err.body, dict) else {}})
                job = self.new_job({".tag": "complete", "entries": entries})
            self.reply(200, {".tag": "async_job_id", "async_job_id": job})

        def batch_check(self, arg):
            with st.lock:
                job = st.jobs.get(arg.get("async_job_id"))
                if job is None or job.get("kind") != "batch":
                    raise conflict("invalid_async_job_id", {".tag": "invalid_async_job_id"})
                # The first check finds the job still running.
                if not job.get("checked"):
                    job["checked"] = True
                    result = {".tag": "in_progress"}
                else:
                    result = job["result"]
            self.reply(200, result)

        def delete_batch(self, arg):
            with st.lock:
                entries = []
                for e in arg.get("entries", []):
                    try:
                        entries.append({".tag": "success", "metadata": self.delete_path(e["path"])})
                    except ApiError as err:
                        entries.append({".tag": "failure", "failure": err.body.get("error") if isinstance(err.body, dict) else {}})
                job = self.new_job({".tag": "complete", "entries": entries})
            self.reply(200, {".tag": "async_job_id", "async_job_id": job})

        def share(self, arg):
            with st.lock:
                md = self.lookup(arg.get("path"))
            self.reply(200, {".tag": md[".tag"], "url": "https://www.dropbox.com/s/%s/%s?dl=0" % (md["id"][3:], urllib.parse.quote(md["name"])),
                             "name": md["name"], "path_lower": md["path_lower"]})

        def account(self, arg):
            self.reply(200, {"account_id": "dbid:fake", "name": {"given_name": "Ada", "surname": "Lovelace",
                                                                 "familiar_name": "Ada", "display_name": "Ada Lovelace",
                                                                 "abbreviated_name": "AL"},
                             "email": "ada@example.org", "email_verified": True, "disabled": False, "locale": "en",
                             "referral_link": "https://db.tt/fake", "is_paired": False,
                             "account_type": {".tag": "basic"}, "country": "GB",
                             "root_info": {".tag": "user", "root_namespace_id": "1", "home_namespace_id": "1"}})

        def space(self, arg):
            with st.lock:
                used = sum(m.get("size", 0) for m in st.tree.walk(""))
            self.reply(200, {"used": used, "allocation": {".tag": "individual", "allocated": 2147483648}})

        # ---- content --------------------------------------------------
        def receive(self, cut_offset=None):
            """The request body into a temporary file; cut in the middle when asked."""
            length = int(self.headers.get("Content-Length") or 0)
            if length >= MAX_REQUEST:
                raise ApiError(400, "payload too large")
            with st.lock:
                st.counter += 1
                path = os.path.join(st.folder, "blobs", "in%d" % st.counter)
            left = length // 2 if cut_offset else length
            with open(path, "wb") as f:
                while left > 0:
                    piece = self.rfile.read(min(left, 65536))
                    if not piece:
                        break
                    f.write(piece)
                    left -= len(piece)
            if cut_offset:
                os.remove(path)
                self.close_connection = True
                self.connection.shutdown(2)
                raise ConnectionError("cut")
            return path, length

        def should_cut(self, offset):
            with st.lock:
                if st.cut_upload is not None and st.cut_upload == offset:
                    st.cut_upload = None
                    return True
            return False

        def upload(self, arg):
            data, _ = self.receive()
            with st.lock:
                md = self.store_file(arg.get("path", ""), data, arg.get("mode", "add"), arg.get("client_modified"))
            self.reply(200, self.public(md))

        def session_start(self, arg):
            data, length = self.receive(self.should_cut(0))
            with st.lock:
                sid = "AAA" + secrets.token_hex(8)
                st.sessions[sid] = {"file": data, "offset": length, "closed": bool(arg.get("close"))}
                st.appends.append({"session": sid, "offset": 0, "length": length, "result": "start"})
            self.reply(200, {"session_id": sid})

        def check_cursor(self, cursor, nested):
            def fail(error):
                if nested:
                    raise conflict("lookup_failed/" + error[".tag"], {".tag": "lookup_failed", "lookup_failed": error})
                raise conflict(error[".tag"], error)
            session = st.sessions.get(cursor.get("session_id"))
            if session is None:
                fail({".tag": "not_found"})
            if cursor.get("offset") != session["offset"]:
                fail({".tag": "incorrect_offset", "correct_offset": session["offset"]})
            if session["closed"] and nested is False:
                fail({".tag": "closed"})
            return session

        def session_append(self, arg):
            cursor = arg.get("cursor", {})
            data, length = self.receive(self.should_cut(cursor.get("offset")))
            with st.lock:
                try:
                    session = self.check_cursor(cursor, False)
                except ApiError:
                    st.appends.append({"session": cursor.get("session_id"), "offset": cursor.get("offset"),
                                       "length": length, "result": "refused"})
                    os.remove(data)
                    raise
                with open(session["file"], "ab") as out, open(data, "rb") as f:
                    shutil.copyfileobj(f, out)
                os.remove(data)
                session["offset"] += length
                session["closed"] = bool(arg.get("close"))
                st.appends.append({"session": cursor["session_id"], "offset": cursor["offset"], "length": length,
                                   "result": "append"})
            self.reply(200, "null".encode(), content_type="application/json")

        def session_finish(self, arg):
            cursor = arg.get("cursor", {})
            data, length = self.receive(self.should_cut(cursor.get("offset")))
            with st.lock:
                try:
                    session = self.check_cursor(cursor, True)
                except ApiError:
                    st.appends.append({"session": cursor.get("session_id"), "offset": cursor.get("offset"),
                                       "length": length, "result": "refused"})
                    os.remove(data)
                    raise
                with open(session["file"], "ab") as out, open(data, "rb") as f:
                    shutil.copyfileobj(f, out)
                os.remove(data)
                commit = arg.get("commit", {})
                md = self.store_file(commit.get("path", ""), session["file"], commit.get("mode", "add"),
                                     commit.get("client_modified"))
                del st.sessions[cursor["session_id"]]
                st.appends.append({"session": cursor["session_id"], "offset": cursor["offset"], "length": length,
                                   "result": "finish"})
            self.reply(200, self.public(md))

        def finish_batch(self, arg):
            with st.lock:
                entries = []
                for e in arg.get("entries", []):
                    session = st.sessions.get(e["cursor"]["session_id"])
                    if session is None or session["offset"] != e["cursor"]["offset"]:
                        entries.append({".tag": "failure", "failure": {".tag": "lookup_failed"}})
                        continue
                    md = self.store_file(e["commit"]["path"], session["file"], e["commit"].get("mode", "add"),
                                     e["commit"].get("client_modified"))
                    del st.sessions[e["cursor"]["session_id"]]
                    entry = self.public(md)
                    entry[".tag"] = "success"
                    entries.append(entry)
                job = self.new_job({".tag": "complete", "entries": entries})
            self.reply(200, {".tag": "async_job_id", "async_job_id": job})

        def download(self, arg):
            self.read_body()
            with st.lock:
                md = self.lookup(arg.get("path"))
                if md[".tag"] != "file":
                    raise conflict("path/not_file", {".tag": "path", "path": {".tag": "not_file"}})
                cut = st.cut_download
                st.cut_download = False
                with open(md["_blob"], "rb") as f:
                    data = f.read()
                result = json.dumps(self.public(md), ensure_ascii=True)
            self.send_response(200)
            self.send_header("Content-Type", "application/octet-stream")
            self.send_header("Content-Length", str(len(data)))
            self.send_header("Dropbox-API-Result", result)
            self.end_headers()
            if cut:
                self.wfile.write(data[:len(data) // 2])
                self.wfile.flush()
                self.close_connection = True
                self.connection.shutdown(2)
                return
            self.wfile.write(data)

    ROUTES = {
        "/files/list_folder": Handler.list_folder,
        "/files/list_folder/continue": Handler.list_continue,
        "/files/list_folder/get_latest_cursor": Handler.latest_cursor,
        "/files/search_v2": Handler.search,
        "/files/search/continue_v2": Handler.search_continue,
        "/files/get_metadata": Handler.get_metadata,
        "/files/create_folder_v2": Handler.create_folder,
        "/files/delete_v2": Handler.delete,
        "/files/move_v2": Handler.move,
        "/files/copy_v2": Handler.copy,
        "/files/move_batch_v2": lambda h, a: h.relocate_batch(a, True),
        "/files/copy_batch_v2": lambda h, a: h.relocate_batch(a, False),
        "/files/move_batch/check_v2": Handler.batch_check,
        "/files/copy_batch/check_v2": Handler.batch_check,
        "/files/delete_batch": Handler.delete_batch,
        "/files/delete_batch/check": Handler.batch_check,
        "/files/upload_session/finish_batch/check": Handler.batch_check,
        "/sharing/create_shared_link_with_settings": Handler.share,
        "/users/get_current_account": Handler.account,
        "/users/get_space_usage": Handler.space,
        "/files/upload": Handler.upload,
        "/files/upload_session/start": Handler.session_start,
        "/files/upload_session/append_v2": Handler.session_append,
        "/files/upload_session/finish": Handler.session_finish,
        "/files/upload_session/finish_batch": Handler.finish_batch,
        "/files/download": Handler.download,
    }
    global CONTENT
    CONTENT = {"/files/upload", "/files/upload_session/start", "/files/upload_session/append_v2",
               "/files/upload_session/finish", "/files/download"}
    globals()["ROUTES"] = ROUTES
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
