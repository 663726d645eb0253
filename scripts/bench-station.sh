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
# threads' voluntary context switches) and CPU while no new picture comes, its web server on
# loopback and nobody watching.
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

bench_name=bench-station
source scripts/bench-lib.sh

require motion motion
require python3 python3
require curl curl

build_station

mkdir -p "$work/station"
cp -r resources/station/web "$work/station/web"
cut_footage
write_feeder
# Camera 0 watches the feeder's file; the web server runs on loopback, nobody watching; every
# other output stays as a fresh station has it.
web_port=$(( 20000 + RANDOM % 20000 ))
configure_station "$korvan" <<REG

[APPKEY\\Preferences]
"WebServer"=dword:00000001
"Polling"=dword:00000000

[APPKEY\\HttpServer]
"Port"=dword:$(printf '%08x' "$web_port")
"BindAddress"="127.0.0.1"
REG

# Context switches of all the process's threads: a voluntary one is a wake-up (the thread slept
# and was woken); the involuntary ones are preemptions on a busy machine.
switches() {  # pid, "voluntary" or "nonvoluntary"
  cat /proc/"$1"/task/*/status 2>/dev/null | awk -v f="$2_ctxt_switches:" '$1 == f { n += $2 } END { print n + 0 }'
}
bytes_read() { awk '/^rchar/ { print $2 }' "/proc/$1/io"; }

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

port=$(( web_port + 1 ))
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
  echo "stream_port 0" | write_motion_conf "http://127.0.0.1:$port/" "$rate"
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

# --- The idle station: no new pictures come, its web server runs and nobody watches; its
# wake-ups are what it costs a quiet server.
curl -sf -m 5 -o /dev/null "http://127.0.0.1:$web_port/" ||
  fail "the station's web server does not answer on port $web_port; its log: $(tail -n 5 "$work/station.log")"
# The footage raises alarms: let the last one run out its margin before measuring.
sleep "${BENCH_SETTLE:-20}"
alive "$station"
t0=$(now); k0=$(cpu_ticks "$station")
v0=$(switches "$station" voluntary); n0=$(switches "$station" nonvoluntary)
sleep "$idle_window"
alive "$station"
t1=$(now); k1=$(cpu_ticks "$station")
v1=$(switches "$station" voluntary); n1=$(switches "$station" nonvoluntary)
seconds=$(awk -v a="$t0" -v b="$t1" 'BEGIN { print b - a }')
echo
echo "Idle station over ${idle_window} s (no new pictures, web server on, nobody watching):"
echo "  $(ratio "$v0" "$v1" "$seconds") wake-ups/s (voluntary context switches of all its threads)," \
  "$(ratio "$n0" "$n1" "$seconds")/s involuntary, CPU $(share "$k0" "$k1" "$seconds")% of one core."
