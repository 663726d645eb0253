#!/usr/bin/env bash
# Load benchmarks of the web serving, side by side with Motion's stream in one run:
#  1. wrk -t2 -c50 on the live picture served from memory: requests/s, latency, errors, and
#     the server's memory before and after.
#  2. 100 stream clients on loopback: the frames per second each client gets, and the CPU the
#     clients cost (the server's CPU with 100 clients minus its CPU with none).
# Korvan's side is benchmarks/web/web_bench_server (the station's listener, live picture and
# live stream with its feed, fed by replayed footage); Motion's side is Debian's motion reading
# the same footage at the same rate as an MJPEG stream and serving it on its stream_port.
# The footage is vtest.avi of Debian's opencv-doc, cut once into 640x480 JPEG pictures.
# BENCH_RATE (default 10), BENCH_WINDOW (seconds, default 20) and BENCH_CLIENTS (100) adjust it.
set -euo pipefail
cd "$(dirname "$0")/.."

rate=${BENCH_RATE:-10}
window=${BENCH_WINDOW:-20}
clients=${BENCH_CLIENTS:-100}
warmup=${BENCH_WARMUP:-5}

fail() { echo "bench-web: $*" >&2; exit 1; }
for tool in ffmpeg motion wrk python3 cmake; do
  command -v "$tool" >/dev/null || fail "'$tool' not found: install Debian's $tool package"
done
clip=/usr/share/doc/opencv-doc/examples/data/vtest.avi
[ -f "$clip" ] || fail "no $clip: install Debian's opencv-doc package"

echo "Building the Release harness (build-release/) ..." >&2
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DKORVAN_TESTS=OFF >/dev/null
cmake --build build-release -j2 --target korvan_web_bench_server >/dev/null
server_bin=$PWD/build-release/benchmarks/korvan_web_bench_server

work=$(mktemp -d)
pids=()
cleanup() {
  local pid
  for pid in "${pids[@]}"; do kill -TERM "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

mkdir -p "$work/frames" "$work/motion/out"
ffmpeg -nostdin -hide_banner -loglevel error -i "$clip" -vf scale=640:480 -q:v 5 \
  "$work/frames/%04d.jpg" || fail "ffmpeg could not cut $clip into pictures"

# --- Motion's camera: the pictures as an MJPEG stream on loopback, paced on an absolute schedule.
cat >"$work/feeder.py" <<'PY'
import glob, os, socket, sys, threading, time
frames_dir, port, fps = sys.argv[1], int(sys.argv[2]), float(sys.argv[3])
frames = [open(p, "rb").read() for p in sorted(glob.glob(os.path.join(frames_dir, "*.jpg")))]
server = socket.create_server(("127.0.0.1", port))
def serve(conn):
    try:
        conn.recv(4096)
        conn.sendall(b"HTTP/1.0 200 OK\r\nContent-Type: multipart/x-mixed-replace; boundary=frame\r\n\r\n")
        start, i = time.monotonic(), 0
        while True:
            data = frames[i % len(frames)]
            conn.sendall(b"--frame\r\nContent-Type: image/jpeg\r\nContent-Length: %d\r\n\r\n" % len(data) + data + b"\r\n")
            i += 1
            delay = start + i / fps - time.monotonic()
            if delay > 0:
                time.sleep(delay)
    except OSError:
        pass
    finally:
        conn.close()
while True:
    conn, _ = server.accept()
    threading.Thread(target=serve, args=(conn,), daemon=True).start()
PY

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

clk_tck=$(getconf CLK_TCK)
cpu_ticks() {
  local stat fields
  stat=$(<"/proc/$1/stat")
  read -r -a fields <<<"${stat##*) }"
  echo $(( fields[11] + fields[12] ))
}
rss_kib() { awk '/^VmRSS/ { print $2 }' "/proc/$1/status"; }
share() { awk -v a="$1" -v b="$2" -v s="$3" -v t="$clk_tck" 'BEGIN { printf "%.1f", 100 * (b - a) / t / s }'; }
cpu_over() {  # pid, seconds: CPU share of one core over the next `seconds`
  local a b
  a=$(cpu_ticks "$1"); sleep "$2"; b=$(cpu_ticks "$1")
  share "$a" "$b" "$2"
}
# wrk's summary: requests/s, mean latency, 99th percentile, errors
wrk_run() {  # url
  wrk -t2 -c50 -d"${BENCH_WRK:-30}s" --latency "$1" 2>&1 | awk '
    /Requests\/sec/ { rps = $2 }
    /^    Latency/ { mean = $2 }
    /^ +99%/ { p99 = $2 }
    /Socket errors/ { err = $0; sub(/.*errors: /, "", err) }
    /Non-2xx/ { non2xx = $NF }
    END { printf "%s req/s, latency mean %s p99 %s, errors: %s%s\n", rps, mean, p99,
          (err == "" ? "none" : err), (non2xx == "" ? "" : ", non-2xx " non2xx) }'
}

base=$(( 20000 + RANDOM % 20000 ))
korvan_port=$base; feeder_port=$(( base + 1 )); motion_port=$(( base + 2 ))

"$server_bin" "$work/frames" "$rate" "$korvan_port" >"$work/korvan.log" 2>&1 &
korvan=$!; pids+=("$korvan")
python3 "$work/feeder.py" "$work/frames" "$feeder_port" "$rate" >"$work/feeder.log" 2>&1 &
pids+=("$!")
sleep 0.5
cat >"$work/motion/motion.conf" <<CONF
daemon off
setup_mode off
log_level 4
log_file $work/motion/motion.log
target_dir $work/motion/out
netcam_url http://127.0.0.1:$feeder_port/
width 640
height 480
framerate $rate
emulate_motion off
picture_output off
movie_output off
snapshot_interval 0
webcontrol_port 0
stream_port $motion_port
stream_localhost on
stream_quality 50
stream_maxrate $rate
CONF
motion -n -c "$work/motion/motion.conf" >"$work/motion/stdout.log" 2>&1 &
motion_pid=$!; pids+=("$motion_pid")
sleep "$warmup"
kill -0 "$korvan" 2>/dev/null || { cat "$work/korvan.log"; fail "the harness died"; }
kill -0 "$motion_pid" 2>/dev/null || { tail "$work/motion/motion.log"; fail "motion died"; }

echo "Footage: $(ls "$work/frames" | wc -l) pictures of $clip at 640x480, $rate frames/s, quality 50."
echo
echo "== wrk -t2 -c50 on the live picture"
before=$(rss_kib "$korvan")
echo "Korvan /kv.jpg:            $(wrk_run "http://127.0.0.1:$korvan_port/kv.jpg")"
after=$(rss_kib "$korvan")
echo "Korvan memory (RSS):       ${before} KiB before, ${after} KiB after"
# Motion answers a single picture on its stream port at /current.
if curl -s -m 5 -o "$work/current.jpg" -w '%{content_type}' "http://127.0.0.1:$motion_port/current" | grep -q jpeg; then
  mbefore=$(rss_kib "$motion_pid")
  echo "Motion /current:           $(wrk_run "http://127.0.0.1:$motion_port/current")"
  echo "Motion memory (RSS):       ${mbefore} KiB before, $(rss_kib "$motion_pid") KiB after"
else
  echo "Motion: its stream port gave no single picture at /current; not measured."
fi

echo
echo "== $clients stream clients for ${window} s (frames/s per client: min mean max, clients with none)"
k_idle=$(cpu_over "$korvan" 5); m_idle=$(cpu_over "$motion_pid" 5)
k0=$(cpu_ticks "$korvan"); t0=$(date +%s.%N)
k_rates=$(python3 "$work/watchers.py" "$korvan_port" /stream.mjpg "$clients" "$window")
k1=$(cpu_ticks "$korvan"); t1=$(date +%s.%N)
m0=$(cpu_ticks "$motion_pid"); t2=$(date +%s.%N)
m_rates=$(python3 "$work/watchers.py" "$motion_port" / "$clients" "$window")
m1=$(cpu_ticks "$motion_pid"); t3=$(date +%s.%N)
k_busy=$(share "$k0" "$k1" "$(awk -v a="$t0" -v b="$t1" 'BEGIN { print b - a }')")
m_busy=$(share "$m0" "$m1" "$(awk -v a="$t2" -v b="$t3" 'BEGIN { print b - a }')")
printf '%-8s frames/s per client %-28s CPU %5s%% of a core with the clients, %5s%% without\n' \
  Korvan "$k_rates" "$k_busy" "$k_idle" Motion "$m_rates" "$m_busy" "$m_idle"
echo "(Motion's CPU includes its own decoding and motion detection of every frame; Korvan's"
echo " harness includes decoding every replayed frame. Compare the rise that the clients cause.)"
