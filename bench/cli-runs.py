#!/usr/bin/python3
"""Whole quorvane-cli runs against the tools a user would use instead.

usage: bench/cli-runs.py [--quick] [--reps N] [--keep] [--markdown FILE]

Every timing is of a whole process, as a user meets it: `quorvane-cli
backup` or `restore` of a job made once beforehand with `quorvane-cli
create`, side by side with `cp -a`, `rsync -a`, `zip -r -6`, `smbclient` and
`curl -T` on the same data and the same warm page cache. Each row is the
median of --reps runs (default 5) in which the tools take turns, so that a
slow spell of a shared machine does not fall on one tool only; each run
writes to a target of its own (a tree deleted just before a timed run slows
the next file creations on ext4, whichever tool makes them).

Peak memory is the maximum resident set size of the process (wait4). The
memory per source file is the difference to the same run of a one-file job,
divided by the number of files.

--quick runs the rows of the 20,000-file tree only. Everything the script
writes lives below one temporary folder that is removed at the end (--keep
keeps it). Build folder: $QV_BUILD_DIR, default build.
"""
import argparse
import os
import random
import shutil
import signal
import socket
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def log(*a):
    print(*a, file=sys.stderr, flush=True)


# ---- processes ----

def run(cmd, env=None, cwd=None, check=True):
    """Runs cmd; returns (seconds, peak KiB, stdout+stderr).

    The peak is measured by /usr/bin/time: a process forked from this
    script would count the script's own pages in its peak (the kernel
    carries the high-water mark over the exec)."""
    out = tempfile.TemporaryFile()
    with tempfile.NamedTemporaryFile("r") as peak:
        t0 = time.perf_counter()
        p = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", peak.name] + cmd, env=env, cwd=cwd, stdout=out,
                           stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL)
        seconds = time.perf_counter() - t0
        kib = int(peak.read().split()[-1])
    out.seek(0)
    text = out.read().decode("utf-8", "replace")
    if check and p.returncode != 0:
        sys.exit("failed (%d): %s\n%s" % (p.returncode, " ".join(cmd), text[-4000:]))
    return seconds, kib, text


def sync():
    os.sync()


class Cli:
    """quorvane-cli with a data folder, home and temporary folder of its own."""

    def __init__(self, binary, work, name):
        self.binary = binary
        self.home = os.path.join(work, "cli-" + name)
        for d in ("config", "tmp", "home"):
            os.makedirs(os.path.join(self.home, d), exist_ok=True)
        self.env = dict(os.environ)
        self.env.update(XDG_CONFIG_HOME=os.path.join(self.home, "config"),
                        HOME=os.path.join(self.home, "home"),
                        TMPDIR=os.path.join(self.home, "tmp"))
        self.env.pop("DISPLAY", None)
        self.env.pop("WAYLAND_DISPLAY", None)

    def __call__(self, *args, check=True):
        return run([self.binary] + list(args), env=self.env, check=check)


# ---- source trees ----

class Pool:
    """Incompressible bytes to cut files from."""

    def __init__(self, rng, size=32 << 20):
        self.data = os.urandom(size)
        self.rng = rng

    def write(self, path, size):
        with open(path, "wb") as f:
            left = size
            while left > 0:
                off = self.rng.randrange(0, len(self.data) - 1)
                chunk = self.data[off:off + min(left, len(self.data) - off, 8 << 20)]
                f.write(chunk)
                left -= len(chunk)


def tree_wide(root, count, mib, pool):
    """Folders of 100 files; about 1 % large files holding half of the bytes."""
    total = mib << 20
    rng = random.Random(20240501)
    big = max(1, count // 100)
    big_size = (total // 2) // big
    small_mean = max(1, (total - big * big_size) // max(1, count - big))
    paths = []
    for i in range(count):
        d = os.path.join(root, "d%03d" % (i // 100 // 20), "s%03d" % (i // 100))
        if i % 100 == 0:
            os.makedirs(d, exist_ok=True)
        size = big_size if i % 100 == 50 and i // 100 < big else rng.randint(0, 2 * small_mean)
        p = os.path.join(d, "file%05d.bin" % i)
        pool.write(p, size)
        paths.append(p)
    return paths


def tree_deep(root, count, pool):
    """A tree like a home folder: many folders of a few to a few dozen
    entries, up to seven levels deep, mostly files under 16 KiB."""
    rng = random.Random(7)
    paths = []
    folders = [root]
    os.makedirs(root, exist_ok=True)
    i = 0
    while len(paths) < count:
        parent = folders[rng.randrange(len(folders))] if rng.random() < 0.7 else folders[-1]
        if parent.count(os.sep) - root.count(os.sep) >= 7:
            parent = root
        d = os.path.join(parent, "folder%05d" % i)
        i += 1
        os.makedirs(d)
        folders.append(d)
        for _ in range(rng.randint(2, 40)):
            if len(paths) >= count:
                break
            r = rng.random()
            size = rng.randint(0, 8 << 10) if r < 0.95 else rng.randint(8 << 10, 64 << 10) if r < 0.999 else rng.randint(1 << 20, 4 << 20)
            p = os.path.join(d, "f%06d.dat" % len(paths))
            pool.write(p, size)
            paths.append(p)
    return paths


def change_files(paths, fraction, rng, pool):
    """Rewrites a fraction of the files (new content and time)."""
    chosen = rng.sample(paths, max(1, int(len(paths) * fraction)))
    for p in chosen:
        pool.write(p, rng.randint(0, 8 << 10))
    return chosen


def tree_size(root):
    files = total = 0
    for d, _, names in os.walk(root):
        for n in names:
            files += 1
            total += os.lstat(os.path.join(d, n)).st_size
    return files, total


def same_trees(a, b):
    return subprocess.run(["diff", "-rq", a, b], stdout=subprocess.DEVNULL).returncode == 0


# ---- rounds and rows ----

class Results:
    def __init__(self):
        self.rows = []      # (label, ours s, baseline name, baseline s, goal, extra)
        self.memory = []    # (label, value, goal)

    def ratio(self, label, ours, base_name, base, goal, extra=""):
        self.rows.append((label, ours, base_name, base, goal, extra))
        r = ours / base if base > 0 else float("inf")
        log("  %s: ours %.3f s, %s %.3f s, ratio %.2f (goal <= %.2f)%s" % (label, ours, base_name, base, r, goal, extra))

    def note(self, label, value, goal):
        self.memory.append((label, value, goal))
        log("  %s: %s (goal %s)" % (label, value, goal))


def rounds(reps, tools, before_round=None):
    """tools: {name: function(round) -> (seconds, kib)}; the start tool rotates
    from round to round. Returns {name: (median seconds, max kib)}."""
    names = list(tools)
    times = {n: [] for n in names}
    peaks = {n: 0 for n in names}
    for r in range(reps):
        if before_round:
            before_round(r)
        order = names[r % len(names):] + names[:r % len(names)]
        for n in order:
            sync()
            s, kib = tools[n](r)
            times[n].append(s)
            peaks[n] = max(peaks[n], kib)
    return {n: (statistics.median(times[n]), peaks[n]) for n in names}


def summary_says(text, what):
    if what not in text:
        sys.exit("unexpected run summary (wanted %r):\n%s" % (what, text[-2000:]))


def bench_local_20k(a, work, cli_bin, res, paths20k, src):
    log("full plain backup, 20,000 files, local folder")
    jobs = []

    def ours(r):
        cli = Cli(cli_bin, work, "full20k-%d" % r)
        dest = os.path.join(work, "ours-full20k-%d" % r)
        os.makedirs(dest)
        cli("create", "Bench", "--source", src, "--to", dest, "--type", "incremental")
        jobs.append((cli, dest))
        s, kib, _ = cli("backup", "Bench")
        return s, kib

    m = rounds(a.reps, {
        "cp": lambda r: run(["cp", "-a", src, os.path.join(work, "cp-full20k-%d" % r)])[:2],
        "rsync": lambda r: run(["rsync", "-a", src + "/", os.path.join(work, "rsync-full20k-%d" % r) + "/"])[:2],
        "ours": ours,
    })
    res.ratio("full plain backup, 20k files, local", m["ours"][0], "cp -a", m["cp"][0], 1.1)
    res.ratio("full plain backup, 20k files, local", m["ours"][0], "rsync -a", m["rsync"][0], 0.6)

    log("no-change incremental, 20,000 files")
    cli, _ = jobs[-1]
    rsync_dest = os.path.join(work, "rsync-full20k-%d" % (a.reps - 1)) + "/"
    last = {}

    def ours_nochange(r):
        s, kib, text = cli("backup", "Bench")
        last["text"] = text
        return s, kib

    m = rounds(a.reps, {
        "rsync": lambda r: run(["rsync", "-a", src + "/", rsync_dest])[:2],
        "ours": ours_nochange,
    })
    res.ratio("no-change incremental, 20k files", m["ours"][0], "rsync -a", m["rsync"][0], 0.6)
    for i in range(a.reps):
        for prefix in ("cp-full20k-", "rsync-full20k-"):
            shutil.rmtree(os.path.join(work, prefix + str(i)), ignore_errors=True)
    for c, dest in jobs[:-1]:
        shutil.rmtree(dest)
        shutil.rmtree(c.home)
    return jobs[-1]


def bench_restore_chain(a, work, cli_bin, res, paths, src, pool):
    log("restore of the latest point of a five-run incremental chain, 20,000 files")
    cli = Cli(cli_bin, work, "chain")
    dest = os.path.join(work, "ours-chain")
    os.makedirs(dest)
    cli("create", "Chain", "--source", src, "--to", dest, "--type", "incremental")
    rng = random.Random(11)
    for i in range(5):
        if i:
            change_files(paths, 0.01, rng, pool)
        cli("backup", "Chain")
    _, _, text = cli("points", "Chain")
    outs = []

    def ours(r):
        out = os.path.join(work, "ours-restore-%d" % r)
        outs.append(out)
        s, kib, _ = cli("restore", "Chain", "--latest", "--to", out)
        return s, kib

    m = rounds(a.reps, {
        "cp": lambda r: run(["cp", "-a", src, os.path.join(work, "cp-restore-%d" % r)])[:2],
        "ours": ours,
    })
    # A folder item is restored under its own name.
    restored = os.path.join(outs[-1], os.path.basename(src))
    if not same_trees(src, restored):
        sys.exit("the restored tree differs from the source (%s)" % restored)
    res.ratio("restore of a 5-run incremental chain, 20k files", m["ours"][0], "cp -a", m["cp"][0], 1.2)
    for i in range(a.reps):
        shutil.rmtree(os.path.join(work, "cp-restore-%d" % i), ignore_errors=True)
        shutil.rmtree(os.path.join(work, "ours-restore-%d" % i), ignore_errors=True)
    shutil.rmtree(dest)


def bench_zip(a, work, cli_bin, res):
    # A real, compressible tree of many files: a copy of /usr/include
    # without its links (zip would store the files they point to, and a
    # backup never follows a link).
    tree = os.path.join(work, "include")
    log("one-archive ZIP, level normal, a copy of /usr/include without links")
    run(["cp", "-a", "/usr/include", tree])
    run(["find", tree, "-type", "l", "-delete"])
    sizes = {}

    def ours(r):
        cli = Cli(cli_bin, work, "zip-%d" % r)
        dest = os.path.join(work, "ours-zip-%d" % r)
        os.makedirs(dest)
        cli("create", "Zip", "--source", tree, "--to", dest, "--type", "full", "--zip", "single",
            "--zip-level", "normal")
        s, kib, _ = cli("backup", "Zip")
        for d, _, names in os.walk(dest):
            for n in names:
                if n.endswith(".zip"):
                    sizes["ours"] = os.path.getsize(os.path.join(d, n))
        return s, kib

    def infozip(r):
        out = os.path.join(work, "infozip-%d.zip" % r)
        s, kib, _ = run(["zip", "-q", "-r", "-6", out, os.path.basename(tree)], cwd=os.path.dirname(tree))
        sizes["zip"] = os.path.getsize(out)
        return s, kib

    m = rounds(a.reps, {"zip": infozip, "ours": ours})
    diff = (sizes["ours"] - sizes["zip"]) * 100.0 / sizes["zip"]
    res.ratio("one-archive ZIP, level normal, /usr/include", m["ours"][0], "zip -r -6", m["zip"][0], 0.8,
              " (archive %+.2f %%, goal within 1 %%)" % diff)


def bench_constant(a, work, cli_bin, res):
    log("the command line's constant: a no-change run of a one-file job")
    src = os.path.join(work, "one-file")
    os.makedirs(src)
    with open(os.path.join(src, "note.txt"), "w") as f:
        f.write("one file\n")
    cli = Cli(cli_bin, work, "one")
    dest = os.path.join(work, "ours-one")
    os.makedirs(dest)
    cli("create", "One", "--source", src, "--to", dest)
    full_s, full_kib, _ = cli("backup", "One")
    times, kibs = [], []
    for _ in range(max(11, a.reps)):
        s, kib, _ = cli("backup", "One")
        times.append(s)
        kibs.append(kib)
    _, restore_kib, _ = cli("restore", "One", "--latest", "--to", os.path.join(work, "one-restored"))
    ms = statistics.median(times) * 1000
    res.note("no-change run of a one-file job", "%.1f ms" % ms, "< 40 ms")
    return {"full": full_kib, "nochange": max(kibs), "restore": restore_kib}


def bench_200k(a, work, cli_bin, res, pool, constant):
    log("building the %d-file tree" % a.deep_files)
    src = os.path.join(work, "src200k")
    paths = tree_deep(src, a.deep_files, pool)
    files, total = tree_size(src)
    log("  %d files, %.0f MiB" % (files, total / 1048576))
    cli = Cli(cli_bin, work, "200k")
    dest = os.path.join(work, "ours-200k")
    os.makedirs(dest)
    cli("create", "Deep", "--source", src, "--to", dest, "--type", "incremental")
    rsync_dest = os.path.join(work, "rsync-200k") + "/"
    sync()
    _, full_kib, _ = cli("backup", "Deep")
    run(["rsync", "-a", src + "/", rsync_dest])

    log("no-change incremental, 200,000 files")
    peaks = {}

    def ours(r):
        s, kib, _ = cli("backup", "Deep")
        peaks["nochange"] = max(peaks.get("nochange", 0), kib)
        return s, kib

    m = rounds(a.reps, {"rsync": lambda r: run(["rsync", "-a", src + "/", rsync_dest])[:2], "ours": ours})
    res.ratio("no-change incremental, 200k files", m["ours"][0], "rsync -a", m["rsync"][0], 0.6)

    log("incremental with 1 % of the files changed, 200,000 files")
    rng = random.Random(3)
    m = rounds(a.reps, {"rsync": lambda r: run(["rsync", "-a", src + "/", rsync_dest])[:2],
                        "ours": lambda r: cli("backup", "Deep")[:2]},
               before_round=lambda r: change_files(paths, 0.01, rng, pool))
    res.ratio("incremental, 1 % changed, 200k files", m["ours"][0], "rsync -a", m["rsync"][0], 0.8)

    log("restore of the latest point, 200,000 files")
    out = os.path.join(work, "ours-200k-restored")
    _, restore_kib, _ = cli("restore", "Deep", "--latest", "--to", out)
    if not same_trees(src, os.path.join(out, os.path.basename(src))):
        sys.exit("the restored 200k tree differs from the source")
    per = lambda kib, base: "%.0f" % ((kib - base) * 1024.0 / files)
    res.note("peak memory per file, 200k files: full / no change / restore",
             "%s / %s / %s bytes (constant %d / %d / %d MiB)" % (
                 per(full_kib, constant["full"]), per(peaks["nochange"], constant["nochange"]),
                 per(restore_kib, constant["restore"]),
                 constant["full"] // 1024, constant["nochange"] // 1024, constant["restore"] // 1024),
             "< 250 bytes per file")
    for p in (src, dest, rsync_dest, out, cli.home):
        shutil.rmtree(p, ignore_errors=True)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wait_port(port, proc, what):
    for _ in range(200):
        if proc.poll() is not None:
            sys.exit("%s ended at start" % what)
        try:
            socket.create_connection(("127.0.0.1", port), 0.2).close()
            return
        except OSError:
            time.sleep(0.05)
    sys.exit("%s does not answer" % what)


def start_server(cmd, port, what, logfile):
    p = subprocess.Popen(cmd, stdout=logfile, stderr=subprocess.STDOUT, start_new_session=True)
    wait_port(port, p, what)
    return p


def stop_server(p):
    try:
        os.kill(p.pid, signal.SIGTERM)
        p.wait(10)
    except (ProcessLookupError, subprocess.TimeoutExpired):
        p.kill()


def bench_samba(a, work, cli_bin, res, src20k, pool):
    log("full backup to a Samba share on loopback")
    root = os.path.join(work, "samba")
    for d in ("share", "private", "lock", "state", "cache", "pid", "ncalrpc", "log"):
        os.makedirs(os.path.join(root, d))
    os.chmod(os.path.join(root, "share"), 0o777)
    port = free_port()
    user = __import__("pwd").getpwuid(os.geteuid()).pw_name
    conf = os.path.join(root, "smb.conf")
    with open(conf, "w") as f:
        f.write("""[global]
  server role = standalone server
  smb ports = {port}
  interfaces = 127.0.0.1
  bind interfaces only = yes
  disable netbios = yes
  private dir = {r}/private
  lock directory = {r}/lock
  state directory = {r}/state
  cache directory = {r}/cache
  pid directory = {r}/pid
  ncalrpc dir = {r}/ncalrpc
  log file = {r}/log/log.%m
  map to guest = Bad User
  guest account = {user}
  load printers = no
  disable spoolss = yes
  server min protocol = SMB2
  store dos attributes = no
[public]
  path = {r}/share
  read only = no
  guest ok = yes
""".format(port=port, r=root, user=user))
    smbd = shutil.which("smbd") or "/usr/sbin/smbd"
    logf = open(os.path.join(root, "smbd.out"), "w")
    server = start_server([smbd, "-F", "--no-process-group", "-s", conf, "--debug-stdout"], port, "smbd", logf)
    big_dir = os.path.join(work, "big")
    os.makedirs(big_dir)
    log("  writing one %d MiB file" % a.big_mib)
    pool.write(os.path.join(big_dir, "disk.img"), a.big_mib << 20)
    unc = "smb://127.0.0.1:%d/public" % port
    try:
        for label, src in (("one 4 GiB file", big_dir), ("20k files", src20k)):
            def ours(r, src=src, label=label):
                name = "smb-%s-%d" % (label.split()[0], r)
                cli = Cli(cli_bin, work, name)
                os.makedirs(os.path.join(root, "share", name))
                cli("create", "Share", "--source", src, "--to-smb", unc + "/" + name, "--type", "full")
                return cli("backup", "Share")[:2]

            def smbclient(r, src=src, label=label):
                name = "smbclient-%s-%d" % (label.split()[0], r)
                os.makedirs(os.path.join(root, "share", name))
                parent, base = os.path.split(src)
                return run(["smbclient", "//127.0.0.1/public", "-p", str(port), "-N", "-m", "SMB3",
                            "-D", name, "-c", "prompt; recurse; lcd %s; mput %s" % (parent, base)])[:2]

            m = rounds(a.reps, {"smbclient": smbclient, "ours": ours})
            res.ratio("full backup to Samba, %s" % label, m["ours"][0], "smbclient mput", m["smbclient"][0], 1.0)
            for d in os.listdir(os.path.join(root, "share")):
                shutil.rmtree(os.path.join(root, "share", d))
    finally:
        stop_server(server)
        shutil.rmtree(big_dir, ignore_errors=True)


def bench_ftp(a, work, cli_bin, res, src20k):
    log("full backup over FTP to pyftpdlib")
    home = os.path.join(work, "ftp-home")
    os.makedirs(home)
    pwfile = os.path.join(work, "ftp-password")
    with open(pwfile, "w") as f:
        f.write("bench-secret")
    port = free_port()
    logf = open(os.path.join(work, "ftp.out"), "w")
    server = start_server(["/usr/bin/python3", os.path.join(ROOT, "tests/servers/ftp_server.py"), str(port), home,
                           "bench", pwfile], port, "the FTP server", logf)
    try:
        cli = Cli(cli_bin, work, "ftp-account")
        env = dict(cli.env, QV_FTP_PASSWORD="bench-secret")
        _, _, text = run([cli_bin, "ftp-account", "add", "Bench", "--host", "127.0.0.1", "--port", str(port),
                          "--user", "bench"], env=env)
        account = text.strip().split()[-1]

        def ours(r):
            name = "ours-%d" % r
            os.makedirs(os.path.join(home, name))
            run([cli_bin, "create", "Ftp%d" % r, "--source", src20k, "--to-ftp", "%s:/%s" % (account, name),
                 "--type", "full"], env=env)
            return run([cli_bin, "backup", "Ftp%d" % r], env=env)[:2]

        def curl(r):
            name = "curl-%d" % r
            cfg = os.path.join(work, "curl-%d.cfg" % r)
            base = os.path.dirname(src20k)
            with open(cfg, "w") as f:
                for d, _, names in os.walk(src20k):
                    for n in names:
                        p = os.path.join(d, n)
                        rel = os.path.relpath(p, base)
                        f.write('upload-file = "%s"\nurl = "ftp://127.0.0.1:%d/%s/%s"\n' % (p, port, name, rel))
            return run(["curl", "-s", "--ftp-create-dirs", "--user", "bench:bench-secret", "-K", cfg])[:2]

        m = rounds(a.reps, {"curl": curl, "ours": ours})
        res.ratio("full backup over FTP, 20k files", m["ours"][0], "curl -T", m["curl"][0], 1.1)
    finally:
        stop_server(server)


def print_table(res, out):
    lines = ["| Run | Ours (s) | Baseline | Baseline (s) | Ratio | Goal |", "|---|---|---|---|---|---|"]
    for label, ours, base_name, base, goal, extra in res.rows:
        r = ours / base if base > 0 else float("inf")
        lines.append("| %s | %.3f | `%s` | %.3f | %.2f%s | <= %.2f %s |" % (
            label, ours, base_name, base, r, extra, goal, "met" if r <= goal else "**missed**"))
    for label, value, goal in res.memory:
        lines.append("| %s | %s | | | | %s |" % (label, value, goal))
    text = "\n".join(lines) + "\n"
    print(text)
    if out:
        with open(out, "w") as f:
            f.write(text)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--quick", action="store_true", help="the 20,000-file rows only")
    ap.add_argument("--reps", type=int, default=5)
    ap.add_argument("--keep", action="store_true")
    ap.add_argument("--markdown")
    ap.add_argument("--files", type=int, default=20000, help=argparse.SUPPRESS)
    ap.add_argument("--mib", type=int, default=1024, help=argparse.SUPPRESS)
    ap.add_argument("--deep-files", type=int, default=200000, help=argparse.SUPPRESS)
    ap.add_argument("--big-mib", type=int, default=4096, help=argparse.SUPPRESS)
    a = ap.parse_args()

    build = os.environ.get("QV_BUILD_DIR", os.path.join(ROOT, "build"))
    if not os.path.exists(os.path.join(build, "build.ninja")):
        subprocess.run(["cmake", "-S", ROOT, "-B", build, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=RelWithDebInfo"],
                       check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", build, "--target", "quorvane-cli"], check=True, stdout=subprocess.DEVNULL)
    cli_bin = os.path.join(build, "bin", "quorvane-cli")

    work = tempfile.mkdtemp(prefix="qv-bench-", dir=os.environ.get("TMPDIR", "/tmp"))
    res = Results()
    started = time.time()
    try:
        pool = Pool(random.Random(1))
        log("building the %d-file tree in %s" % (a.files, work))
        src20k = os.path.join(work, "src20k")
        paths20k = tree_wide(src20k, a.files, a.mib, pool)
        constant = bench_constant(a, work, cli_bin, res)
        bench_local_20k(a, work, cli_bin, res, paths20k, src20k)
        bench_zip(a, work, cli_bin, res)
        if not a.quick:
            bench_200k(a, work, cli_bin, res, pool, constant)
            bench_samba(a, work, cli_bin, res, src20k, pool)
            bench_ftp(a, work, cli_bin, res, src20k)
        # Last of the 20k rows: it changes the tree.
        bench_restore_chain(a, work, cli_bin, res, paths20k, src20k, pool)
    finally:
        if a.keep:
            log("kept " + work)
        else:
            shutil.rmtree(work, ignore_errors=True)
    log("\n%d runs each, medians; %.0f s in all" % (a.reps, time.time() - started))
    print_table(res, a.markdown)


if __name__ == "__main__":
    main()
