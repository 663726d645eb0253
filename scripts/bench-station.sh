#!/usr/bin/env bash
# Compares the CPU cost of a headless Korvan station with that of a Motion process watching the
# same real footage at the same frame rate, side by side in one run.
#
# The footage is vtest.avi of Debian's opencv-doc package, scaled to 640x480 and cut once into
# JPEG pictures. One feeder program paces those pictures for both sides: for the station it
# renames each picture over the file its picture-file source watches, for Motion it serves them
# as an MJPEG stream on loopback. Both run at the same time, so both see the same machine load.
# For each rate the script prints each process's CPU time as a share of one core over a fixed
# window, their ratio, and the rate each side really got; then the idle station's wake-ups (its
# threads' context switches) and CPU while no new picture comes.
#
# Everything (footage, settings, outputs) lives in a temporary directory removed at the end; the
# user's own Korvan settings are untouched. Timing may be set with BENCH_WARMUP, BENCH_WINDOW,
# BENCH_IDLE and BENCH_SETTLE (seconds) and the rates with BENCH_RATES (e.g. "5 30").
set -euo pipefail
cd "$(dirname "$0")/.."

warmup=${BENCH_WARMUP:-10}
window=${BENCH_WINDOW:-30}
idle_window=${BENCH_IDLE:-20}
rates=${BENCH_RATES:-"5 30"}

fail() { echo "bench-station: $*" >&2; exit 1; }

require() {  # command, Debian package
  command -v "$1" >/dev/null || fail "'$1' not found: install Debian's $2 package (sudo apt-get install $2)"
}
require ffmpeg ffmpeg
require motion motion
require python3 python3
require cmake cmake
require dpkg-query dpkg
dpkg-query -W -f='${Status}' opencv-doc 2>/dev/null | grep -q 'ok installed' ||
  fail "the footage comes from Debian's opencv-doc package: sudo apt-get install opencv-doc"
clip=$(dpkg -L opencv-doc | grep -m1 -E '/vtest\.avi(\.gz)?$' || true)
if [ -z "$clip" ] || [ ! -f "$clip" ]; then fail "opencv-doc holds no vtest.avi; reinstall opencv-doc"; fi

echo "Building the Release station (build-release/) ..." >&2
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DKORVAN_TESTS=OFF >/dev/null
cmake --build build-release -j2 --target korvan >/dev/null
korvan=$PWD/build-release/korvan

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

# --- Footage: the clip at 640x480, cut once into JPEG pictures both sides get byte for byte.
mkdir -p "$work/frames" "$work/watch" "$work/staging" "$work/station" "$work/motion" "$work/runtime"
chmod 700 "$work/runtime"
source_clip=$clip
if [[ $clip == *.gz ]]; then
  zcat "$clip" >"$work/vtest.avi"
  source_clip=$work/vtest.avi
fi
ffmpeg -nostdin -hide_banner -loglevel error -i "$source_clip" -vf scale=640:480 -q:v 5 \
  "$work/frames/%04d.jpg" || fail "ffmpeg could not cut $clip into pictures"

# --- The feeder: paces the pictures on an absolute schedule (a sleep per frame would drift) and
# keeps its frame count in a file, from which the script reads the rate it really achieved.
cat >"$work/feeder.py" <<'PY'
import glob, os, socket, sys, threading, time

mode, frames_dir, target, fps, count_path = sys.argv[1:6]
period = 1.0 / float(fps)
frames = [open(p, "rb").read() for p in sorted(glob.glob(os.path.join(frames_dir, "*.jpg")))]
count_fd = os.open(count_path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)
count = 0
lock = threading.Lock()

def counted():
    global count
    with lock:
        count += 1
        os.pwrite(count_fd, b"%-20d\n" % count, 0)

def paced(send):
    start = time.monotonic()
    i = 0
    while True:
        send(frames[i % len(frames)])
        counted()
        i += 1
        delay = start + i * period - time.monotonic()
        if delay > 0:
            time.sleep(delay)
        elif delay < -1.0:  # far behind (machine stalled): start a new schedule, no burst
            start, i = time.monotonic(), 0

if mode == "file":
    # Written beside, renamed into place: the watched directory sees one finished picture.
    staging = os.path.join(os.path.dirname(count_path), "staging", os.path.basename(target))
    def write(data):
        with open(staging, "wb") as f:
            f.write(data)
        os.replace(staging, target)
    paced(write)
else:
    host, port = target.rsplit(":", 1)
    server = socket.create_server((host, int(port)))
    def serve(conn):
        try:
            conn.sendall(b"HTTP/1.0 200 OK\r\nCache-Control: no-cache\r\n"
                         b"Content-Type: multipart/x-mixed-replace; boundary=frame\r\n\r\n")
            paced(lambda data: conn.sendall(
                b"--frame\r\nContent-Type: image/jpeg\r\nContent-Length: %d\r\n\r\n" % len(data)
                + data + b"\r\n"))
        except OSError:
            pass
        finally:
            conn.close()
    while True:
        conn, _ = server.accept()
        conn.recv(4096)  # the request; every path gets the stream
        threading.Thread(target=serve, args=(conn,), daemon=True).start()
PY

# --- Station: a fresh settings store whose camera 0 watches the feeder's file.
export KORVAN_SETTINGS_DIR=$work/settings XDG_RUNTIME_DIR=$work/runtime
app_key=$("$korvan" --settings-export /c 0 | grep -m1 '^\[' || true)
[ -n "$app_key" ] || fail "korvan --settings-export printed no settings"
app_key=${app_key#[}
app_key=${app_key%]}
cat >"$work/capture.reg" <<REG
REGEDIT4

[$app_key\\Capture]
"DeviceType"=dword:0000000b
"FILEImage"="$work/watch/frame.jpg"
"FILEType"=dword:00000000
"FILEDelFile"=dword:00000000
"FILESizeX"=dword:00000280
"FILESizeY"=dword:000001e0
REG
"$korvan" --settings-import "$work/capture.reg" /c 0 >/dev/null ||
  fail "korvan --settings-import refused the capture settings"

# --- Motion: one camera reading the MJPEG stream, every output off, no ports opened.
write_motion_conf() {  # port, rate
  cat >"$work/motion/motion.conf" <<CONF
daemon off
setup_mode off
log_level 4
log_file $work/motion/motion.log
target_dir $work/motion/out
netcam_url http://127.0.0.1:$1/
width 640
height 480
framerate $2
emulate_motion off
picture_output off
picture_output_motion off
movie_output off
movie_output_motion off
snapshot_interval 0
timelapse_interval 0
webcontrol_port 0
stream_port 0
CONF
}

started_pid=
start() {  # name, log file, command...
  local name=$1 log=$2
  shift 2
  "$@" >"$log" 2>&1 &
  started_pid=$!
  pids+=("$started_pid")
  names[$started_pid]=$name
  logs[$started_pid]=$log
}
declare -A names logs

alive() {  # pid...: fails with the process's log when one has died
  local pid
  for pid in "$@"; do
    if ! kill -0 "$pid" 2>/dev/null; then
      echo "bench-station: ${names[$pid]} (pid $pid) has died; the end of its log:" >&2
      tail -n 15 "${logs[$pid]}" >&2 || true
      exit 1
    fi
  done
}

stop() {  # pid
  kill -TERM "$1" 2>/dev/null || true
  wait "$1" 2>/dev/null || true
  local kept=() pid
  for pid in "${pids[@]}"; do [ "$pid" = "$1" ] || kept+=("$pid"); done
  pids=("${kept[@]}")
}

clk_tck=$(getconf CLK_TCK)
now() { date +%s.%N; }
# User plus system CPU ticks of a whole process (all threads); the name field may hold spaces.
cpu_ticks() {
  local stat fields
  stat=$(<"/proc/$1/stat")
  read -r -a fields <<<"${stat##*) }"  # from the state on: utime and stime are the 12th and 13th
  echo $(( fields[11] + fields[12] ))
}
# Context switches of all the process's threads: each one is a wake-up.
switches() { cat /proc/"$1"/task/*/status 2>/dev/null | awk '/^(non)?voluntary_ctxt_switches/ { n += $2 } END { print n + 0 }'; }
bytes_read() { awk '/^rchar/ { print $2 }' "/proc/$1/io"; }
fed() { tr -d ' \n' <"$1"; }
ratio() { awk -v a="$1" -v b="$2" -v s="$3" 'BEGIN { printf "%.2f", (b - a) / s }'; }
share() { awk -v a="$1" -v b="$2" -v s="$3" -v t="$clk_tck" 'BEGIN { printf "%.1f", 100 * (b - a) / t / s }'; }

(cd "$work/station" && exec "$korvan" --headless /c 0) >"$work/station.log" 2>&1 &
station=$!
pids+=("$station")
names[$station]="the Korvan station"
logs[$station]=$work/station.log
frame_bytes=$(cat "$work"/frames/*.jpg | wc -c)
frame_count=$(find "$work/frames" -name '*.jpg' | wc -l)
mean_frame=$(( frame_bytes / frame_count ))

echo "Footage: $clip, $frame_count pictures at 640x480 (mean JPEG $(( mean_frame / 1024 )) KiB)."
echo "Warm-up ${warmup} s, measured ${window} s per rate. The machine's other load makes the"
echo "figures noisy: compare the two sides of one run, and run it more than once."
echo
printf '%6s | %16s %16s %8s | %14s %14s\n' "rate" "Korvan CPU" "Motion CPU" "K/M" \
  "Korvan got" "Motion got"

port=$(( 20000 + RANDOM % 20000 ))
for rate in $rates; do
  port=$(( port + 1 ))
  start "the station's feeder" "$work/feed-file.log" \
    python3 "$work/feeder.py" file "$work/frames" "$work/watch/frame.jpg" "$rate" "$work/fed-file"
  file_feeder=$started_pid
  start "Motion's feeder" "$work/feed-http.log" \
    python3 "$work/feeder.py" http "$work/frames" "127.0.0.1:$port" "$rate" "$work/fed-http"
  http_feeder=$started_pid
  sleep 0.5
  alive "$http_feeder"
  write_motion_conf "$port" "$rate"
  start "motion" "$work/motion/stdout.log" motion -n -c "$work/motion/motion.conf"
  motion_pid=$started_pid
  sleep "$warmup"
  alive "$station" "$motion_pid" "$file_feeder" "$http_feeder"

  t0=$(now); k0=$(cpu_ticks "$station"); m0=$(cpu_ticks "$motion_pid"); r0=$(bytes_read "$station")
  f0=$(fed "$work/fed-file"); h0=$(fed "$work/fed-http")
  sleep "$window"
  alive "$station" "$motion_pid" "$file_feeder" "$http_feeder"
  t1=$(now); k1=$(cpu_ticks "$station"); m1=$(cpu_ticks "$motion_pid"); r1=$(bytes_read "$station")
  f1=$(fed "$work/fed-file"); h1=$(fed "$work/fed-http")
  seconds=$(awk -v a="$t0" -v b="$t1" 'BEGIN { print b - a }')

  korvan_cpu=$(share "$k0" "$k1" "$seconds")
  motion_cpu=$(share "$m0" "$m1" "$seconds")
  k_over_m=$(awk -v k="$korvan_cpu" -v m="$motion_cpu" 'BEGIN { if (m > 0) printf "%.2f", k / m; else print "-" }')
  # The station's rate: pictures it read (bytes read over the mean picture), bounded by the feed.
  station_fps=$(awk -v a="$r0" -v b="$r1" -v f="$mean_frame" -v s="$seconds" 'BEGIN { printf "%.1f", (b - a) / f / s }')
  printf '%4s/s | %15s%% %15s%% %8s | %5s/%-5s fps %5s fps\n' "$rate" "$korvan_cpu" "$motion_cpu" \
    "$k_over_m" "$station_fps" "$(ratio "$f0" "$f1" "$seconds")" "$(ratio "$h0" "$h1" "$seconds")"

  stop "$motion_pid"
  stop "$http_feeder"
  stop "$file_feeder"
done
echo "(CPU: user+system time as a share of one core. Korvan got: pictures the station read,"
echo " estimated from its bytes read / pictures the feeder renamed into place. Motion got: pictures"
echo " its stream delivered; Motion looks at most 'framerate' of them a second, set to the rate.)"

# --- The idle station: no new pictures come; its wake-ups are what it costs a quiet server.
# The footage raises alarms: let the last one run out its margin before measuring.
sleep "${BENCH_SETTLE:-20}"
alive "$station"
t0=$(now); k0=$(cpu_ticks "$station"); w0=$(switches "$station")
sleep "$idle_window"
alive "$station"
t1=$(now); k1=$(cpu_ticks "$station"); w1=$(switches "$station")
seconds=$(awk -v a="$t0" -v b="$t1" 'BEGIN { print b - a }')
echo
echo "Idle station over ${idle_window} s (no new pictures): $(ratio "$w0" "$w1" "$seconds") wake-ups/s" \
  "(context switches of all its threads), CPU $(share "$k0" "$k1" "$seconds")% of one core."
