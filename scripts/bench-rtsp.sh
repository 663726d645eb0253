#!/usr/bin/env bash
# Compares the CPU and memory of a headless Korvan station with those of a Motion process, both
# reading the same network camera side by side in one run, at 640x480, 1280x720 and 1920x1080.
#
# The camera is GStreamer's RTSP server on loopback (tests/data/rtsp_test_server.py) serving
# vtest.avi of Debian's opencv-doc as H.264, encoded once per size at 25 pictures a second with
# the clip looped, so that serving costs no encoding. The station reads it with its pipeline
# source (an rtsp:// address), Motion with its netcam; both over TCP, both decode every picture
# and look for motion in it, every output off on Motion's side and as a fresh station has them on
# the station's (its web server off: Motion's stream and web control are off too). Each side has
# a mount point of its own on the same server, playing the same file from its start, so that the
# server counts the pictures each one really received: a side that lags holds its stream back.
# For each size the script prints each process's CPU time as a share of one core over a fixed
# window, their ratio, each one's resident memory at the end of the window and the rate each
# really got.
#
# Everything (footage, settings, outputs) lives in a temporary directory removed at the end; the
# user's own Korvan settings are untouched. BENCH_SIZES (e.g. "640x480 1920x1080"), BENCH_RATE
# (pictures a second, 25), BENCH_WARMUP (10) and BENCH_WINDOW (30, seconds) adjust it.
set -euo pipefail
cd "$(dirname "$0")/.."

sizes=${BENCH_SIZES:-"640x480 1280x720 1920x1080"}
rate=${BENCH_RATE:-25}
warmup=${BENCH_WARMUP:-10}
window=${BENCH_WINDOW:-30}

bench_name=bench-rtsp
source scripts/bench-lib.sh

# The server needs Debian's own Python, where python3-gi lives.
rtsp_python=/usr/bin/python3
require motion motion
[ -x "$rtsp_python" ] || fail "$rtsp_python not found: install Debian's python3 package"
"$rtsp_python" -c 'import gi; gi.require_version("GstRtspServer", "1.0")' 2>/dev/null ||
  fail "GStreamer's RTSP server is missing: install Debian's python3-gi and gir1.2-gst-rtsp-server-1.0"
for size in $sizes; do
  [[ $size =~ ^[0-9]+x[0-9]+$ ]] || fail "'$size' is no size: write it as WIDTHxHEIGHT"
done

build_station
find_footage
mkdir -p "$work/station" "$work/counts"

# The server's count of the pictures sent on a mount point.
sent() { tr -d ' \n' <"$work/counts/$1"; }
# Waits up to `seconds` for `text` in `file`.
wait_for() {  # file, text, seconds
  local deadline=$(( SECONDS + $3 ))
  until grep -q "$2" "$1" 2>/dev/null; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.2
  done
}

echo "Footage: $clip as H.264 (x264 veryfast, no B-frames, key frame every 2 s) at $rate pictures/s."
echo "Warm-up ${warmup} s, measured ${window} s per size. The machine's other load makes the"
echo "figures noisy: compare the two sides of one run, and run it more than once."
echo
printf '%9s | %12s %12s %6s | %17s | %13s %13s\n' "stream" "Korvan CPU" "Motion CPU" "K/M" \
  "memory K/M (MiB)" "Korvan got" "Motion got"

port=$(( 20000 + RANDOM % 20000 ))
for size in $sizes; do
  width=${size%x*} height=${size#*x}
  port=$(( port + 1 ))
  footage=$work/footage.mp4
  # Both sides start within a few seconds of each other; the file must outlast the window.
  encode_footage "$width" "$height" "$rate" $(( warmup + window + 30 )) "$footage"

  rm -f "$work/counts"/*
  start "the RTSP server" "$work/rtsp.log" "$rtsp_python" tests/data/rtsp_test_server.py "$port" \
    --file "$footage" --mounts station,motion --counts "$work/counts"
  server=$started_pid
  wait_for "$work/rtsp.log" '^ready' 15 || { alive "$server"; fail "the RTSP server did not start"; }

  configure_station "$korvan" "rtsp://127.0.0.1:$port/station" <<REG

[APPKEY\\Preferences]
"WebServer"=dword:00000000
"Polling"=dword:00000000
REG
  start "the Korvan station" "$work/station.log" \
    bash -c 'cd "$1" && exec "$2" --headless /c 0' station "$work/station" "$korvan"
  station=$started_pid
  echo "stream_port 0" | write_motion_conf "rtsp://127.0.0.1:$port/motion" "$rate" "$width" "$height"
  start "motion" "$work/motion/stdout.log" motion -n -c "$work/motion/motion.conf"
  motion_pid=$started_pid
  sleep "$warmup"
  alive "$server" "$station" "$motion_pid"
  for side in station motion; do
    [ "$(sent "$side")" -gt 0 ] || fail "the $side side has received no picture after ${warmup} s; logs in $work"
  done

  t0=$(now); k0=$(cpu_ticks "$station"); m0=$(cpu_ticks "$motion_pid")
  s0=$(sent station); n0=$(sent motion)
  sleep "$window"
  alive "$server" "$station" "$motion_pid"
  t1=$(now); k1=$(cpu_ticks "$station"); m1=$(cpu_ticks "$motion_pid")
  s1=$(sent station); n1=$(sent motion)
  k_rss=$(rss_kib "$station"); m_rss=$(rss_kib "$motion_pid")
  seconds=$(awk -v a="$t0" -v b="$t1" 'BEGIN { print b - a }')

  korvan_cpu=$(share "$k0" "$k1" "$seconds")
  motion_cpu=$(share "$m0" "$m1" "$seconds")
  k_over_m=$(awk -v k="$korvan_cpu" -v m="$motion_cpu" 'BEGIN { if (m > 0) printf "%.2f", k / m; else print "-" }')
  memory=$(awk -v k="$k_rss" -v m="$m_rss" 'BEGIN { printf "%d / %d", k / 1024 + 0.5, m / 1024 + 0.5 }')
  printf '%9s | %11s%% %11s%% %6s | %17s | %9s fps %9s fps\n' "$size" "$korvan_cpu" "$motion_cpu" \
    "$k_over_m" "$memory" "$(ratio "$s0" "$s1" "$seconds")" "$(ratio "$n0" "$n1" "$seconds")"

  stop "$motion_pid"
  stop "$station"
  stop "$server"
  # A camera lost within the window would make the station's figures those of an idle one.
  if grep -q "stopped delivering pictures" "$work/station.log"; then
    echo "  (the station lost the camera during this run; its log says:" \
      "$(grep -m1 "stopped delivering pictures" "$work/station.log"))"
  fi
done
station_pictures=$(find "$work/station" -name '*.jpg' | wc -l)
motion_files=$(find "$work/motion/out" -type f | wc -l)
echo "(CPU: user+system time as a share of one core. Memory: resident set at the end of the window."
echo " Got: pictures the RTSP server sent to each side, which holds a side's stream back while it"
echo " lags; Motion looks at $rate of them a second. Written: $station_pictures event pictures by the"
echo " station, whose alarms always join its event list, and $motion_files files by Motion.)"
