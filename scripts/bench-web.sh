#!/usr/bin/env bash
# Load benchmarks of a running station's web server, side by side with Motion's stream in one run:
#  1. wrk -t2 -c50 on the live picture (served from memory), twice: requests/s, latency, errors,
#     and the station's memory before, between and after (flat memory: the second run adds
#     nothing).
#  2. 100 stream clients on loopback: the frames per second each client gets, and the CPU the
#     clients cost (the process's CPU with 100 clients beside its CPU with none).
# Korvan's side is a headless Release station whose picture-file source gets the footage; its
# live picture is refreshed at the footage's rate and its stream capped at it. Motion's side is
# Debian's motion reading the same footage at the same rate as an MJPEG stream and serving it on
# its stream_port. Both look for motion in every frame; the station keeps its own alarm outputs
# as a fresh station has them, Motion has every output off.
# The footage is vtest.avi of Debian's opencv-doc, cut once into 640x480 JPEG pictures.
# BENCH_RATE (default 10), BENCH_WINDOW (seconds, default 20), BENCH_CLIENTS (100), BENCH_WRK
# (seconds per wrk run, 30) and BENCH_WARMUP (10) adjust it. Everything lives in a temporary
# directory removed at the end; the user's own settings are untouched.
set -euo pipefail
cd "$(dirname "$0")/.."

rate=${BENCH_RATE:-10}
window=${BENCH_WINDOW:-20}
clients=${BENCH_CLIENTS:-100}
warmup=${BENCH_WARMUP:-10}
wrk_seconds=${BENCH_WRK:-30}

bench_name=bench-web
source scripts/bench-lib.sh

for tool in motion wrk python3 curl; do require "$tool" "$tool"; done

build_station

mkdir -p "$work/station"
cp -r resources/station/web "$work/station/web"
cut_footage
write_feeder

base=$(( 20000 + RANDOM % 20000 ))
korvan_port=$base; feeder_port=$(( base + 1 )); motion_port=$(( base + 2 ))
refresh_ms=$(( 1000 / rate ))
configure_station "$korvan" <<REG

[APPKEY\\HttpServer]
"Port"=dword:$(printf '%08x' "$korvan_port")
"BindAddress"="127.0.0.1"
"WebRefreshSpeed"=dword:$(printf '%08x' "$refresh_ms")
"WebJpegQuality"=dword:00000032
"StreamMaxFps"=dword:$(printf '%08x' "$rate")

[APPKEY\\Preferences]
"Polling"=dword:00000000
REG

# The station in its own directory, which holds the web root it serves.
start "the Korvan station" "$work/station.log" \
  bash -c 'cd "$1" && exec "$2" --headless /c 0' station "$work/station" "$korvan"
station=$started_pid
start "the station's feeder" "$work/feed-file.log" \
  python3 "$work/feeder.py" file "$work/frames" "$work/watch/frame.jpg" "$rate" "$work/fed-file"
file_feeder=$started_pid
start "Motion's feeder" "$work/feed-http.log" \
  python3 "$work/feeder.py" http "$work/frames" "127.0.0.1:$feeder_port" "$rate" "$work/fed-http"
http_feeder=$started_pid
sleep 0.5
write_motion_conf "http://127.0.0.1:$feeder_port/" "$rate" <<CONF
stream_port $motion_port
stream_localhost on
stream_quality 50
stream_maxrate $rate
CONF
start "motion" "$work/motion/stdout.log" motion -n -c "$work/motion/motion.conf"
motion_pid=$started_pid
sleep "$warmup"
alive "$station" "$file_feeder" "$http_feeder" "$motion_pid"
curl -sf -m 5 -o /dev/null "http://127.0.0.1:$korvan_port/kv.jpg" ||
  fail "the station serves no live picture on port $korvan_port; its log: $(tail -n 5 "$work/station.log")"

# --- The stream watchers: N clients on one thread, counting whole parts per client.
cat >"$work/watchers.py" <<'PY'
import selectors, socket, sys, time
port, path, count, seconds = int(sys.argv[1]), sys.argv[2], int(sys.argv[3]), float(sys.argv[4])
sel = selectors.DefaultSelector()
state = []
for i in range(count):
    s = socket.create_connection(("127.0.0.1", port))
    s.sendall(("GET %s HTTP/1.0\r\nHost: bench\r\n\r\n" % path).encode())
    s.setblocking(False)
    st = {"buf": b"", "frames": 0, "counting": False, "need": None}
    state.append(st)
    sel.register(s, selectors.EVENT_READ, st)
def parse(st):
    while True:
        if st["need"] is not None:
            if len(st["buf"]) < st["need"]:
                return
            st["buf"] = st["buf"][st["need"]:]
            st["need"] = None
            if st["counting"]:
                st["frames"] += 1
            continue
        end = st["buf"].find(b"\r\n\r\n")
        if end < 0:
            return
        head = st["buf"][:end].lower()
        st["buf"] = st["buf"][end + 4:]
        at = head.find(b"content-length:")
        if at >= 0:
            st["need"] = int(head[at + 15:].split(b"\r\n")[0])
def run(until, counting):
    for st in state:
        st["counting"] = counting
    while time.monotonic() < until:
        for key, _ in sel.select(timeout=0.2):
            data = key.fileobj.recv(1 << 20)
            if not data:
                sel.unregister(key.fileobj)
                continue
            key.data["buf"] += data
            parse(key.data)
run(time.monotonic() + 3, False)  # warm-up: every client has its first frame
start = time.monotonic()
run(start + seconds, True)
elapsed = time.monotonic() - start
rates = sorted(st["frames"] / elapsed for st in state)
print("%.2f %.2f %.2f %d" % (rates[0], sum(rates) / len(rates), rates[-1], sum(1 for r in rates if r == 0)))
PY

# wrk's summary: requests/s, mean latency, 99th percentile, errors
wrk_run() {  # url
  wrk -t2 -c50 -d"${wrk_seconds}s" --latency "$1" 2>&1 | awk '
    /Requests\/sec/ { rps = $2 }
    /^    Latency/ { mean = $2 }
    /^ +99%/ { p99 = $2 }
    /Socket errors/ { err = $0; sub(/.*errors: /, "", err) }
    /Non-2xx/ { non2xx = $NF }
    END { printf "%s req/s, latency mean %s p99 %s, errors: %s%s\n", rps, mean, p99,
          (err == "" ? "none" : err), (non2xx == "" ? "" : ", non-2xx " non2xx) }'
}
cpu_over() {  # pid, seconds: CPU share of one core over the next `seconds`
  local a b
  a=$(cpu_ticks "$1"); sleep "$2"; b=$(cpu_ticks "$1")
  share "$a" "$b" "$2"
}

echo "Footage: $(ls "$work/frames" | wc -l) pictures of $clip at 640x480, $rate frames/s;"
echo "live picture and stream at quality 50, both sides on loopback."
echo
echo "== wrk -t2 -c50 -d${wrk_seconds}s on the live picture, twice"
rss0=$(rss_kib "$station")
echo "Korvan /kv.jpg, run 1:     $(wrk_run "http://127.0.0.1:$korvan_port/kv.jpg")"
rss1=$(rss_kib "$station")
echo "Korvan /kv.jpg, run 2:     $(wrk_run "http://127.0.0.1:$korvan_port/kv.jpg")"
rss2=$(rss_kib "$station")
echo "Korvan memory (RSS):       ${rss0} KiB before, ${rss1} KiB after run 1, ${rss2} KiB after run 2"
alive "$station" "$motion_pid"
# Motion answers a single picture on its stream port at /current.
if curl -s -m 5 -o "$work/current.jpg" -w '%{content_type}' "http://127.0.0.1:$motion_port/current" | grep -q jpeg; then
  m0=$(rss_kib "$motion_pid")
  echo "Motion /current, run 1:    $(wrk_run "http://127.0.0.1:$motion_port/current")"
  m1=$(rss_kib "$motion_pid")
  echo "Motion /current, run 2:    $(wrk_run "http://127.0.0.1:$motion_port/current")"
  echo "Motion memory (RSS):       ${m0} KiB before, ${m1} KiB after run 1, $(rss_kib "$motion_pid") KiB after run 2"
else
  echo "Motion: its stream port gave no single picture at /current; not measured."
fi
alive "$station" "$motion_pid"

echo
echo "== $clients stream clients for ${window} s (frames/s per client: min mean max, clients with none)"
k_idle=$(cpu_over "$station" 5); m_idle=$(cpu_over "$motion_pid" 5)
k0=$(cpu_ticks "$station"); t0=$(now)
k_rates=$(python3 "$work/watchers.py" "$korvan_port" /stream.mjpg "$clients" "$window")
k1=$(cpu_ticks "$station"); t1=$(now)
m0=$(cpu_ticks "$motion_pid"); t2=$(now)
m_rates=$(python3 "$work/watchers.py" "$motion_port" / "$clients" "$window")
m1=$(cpu_ticks "$motion_pid"); t3=$(now)
alive "$station" "$motion_pid"
k_busy=$(share "$k0" "$k1" "$(awk -v a="$t0" -v b="$t1" 'BEGIN { print b - a }')")
m_busy=$(share "$m0" "$m1" "$(awk -v a="$t2" -v b="$t3" 'BEGIN { print b - a }')")
printf '%-8s frames/s per client %-28s CPU %5s%% of a core with the clients, %5s%% without\n' \
  Korvan "$k_rates" "$k_busy" "$k_idle" Motion "$m_rates" "$m_busy" "$m_idle"
echo "(Both CPU figures include each side's own decoding and motion detection of every frame;"
echo " compare the rise that the clients cause.)"
