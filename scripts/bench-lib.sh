# shellcheck shell=bash
# Shared by the side-by-side benchmarks (bench-station.sh, bench-web.sh, bench-rtsp.sh); sourced, not run,
# after the caller has set `bench_name` (for messages). Makes the temporary directory `work`,
# removed with every process started here when the script ends.

work=$(mktemp -d)
pids=()
declare -A names logs
trap cleanup EXIT
trap 'exit 130' INT TERM

fail() { echo "$bench_name: $*" >&2; exit 1; }

require() {  # command, Debian package
  command -v "$1" >/dev/null || fail "'$1' not found: install Debian's $2 package (sudo apt-get install $2)"
}

# Builds the Release station in build-release/ (the benchmarks measure optimised code) and sets
# `korvan` to it.
build_station() {
  require cmake cmake
  echo "Building the Release station (build-release/) ..." >&2
  cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DKORVAN_TESTS=OFF >/dev/null
  cmake --build build-release -j2 --target korvan >/dev/null
  korvan=$PWD/build-release/korvan
}

# The footage: vtest.avi of Debian's opencv-doc. Sets `clip` (the packaged file) and
# `source_clip` (the same, unpacked into $work when the package holds it compressed).
find_footage() {
  require ffmpeg ffmpeg
  require dpkg-query dpkg
  dpkg-query -W -f='${Status}' opencv-doc 2>/dev/null | grep -q 'ok installed' ||
    fail "the footage comes from Debian's opencv-doc package: sudo apt-get install opencv-doc"
  clip=$(dpkg -L opencv-doc | grep -m1 -E '/vtest\.avi(\.gz)?$' || true)
  if [ -z "$clip" ] || [ ! -f "$clip" ]; then fail "opencv-doc holds no vtest.avi; reinstall opencv-doc"; fi
  source_clip=$clip
  if [[ $clip == *.gz ]]; then
    zcat "$clip" >"$work/vtest.avi"
    source_clip=$work/vtest.avi
  fi
}

# The footage scaled to 640x480 and cut once into JPEG pictures in $work/frames that both sides
# get byte for byte. Sets `clip`.
cut_footage() {
  find_footage
  mkdir -p "$work/frames" "$work/staging"
  ffmpeg -nostdin -hide_banner -loglevel error -i "$source_clip" -vf scale=640:480 -q:v 5 \
    "$work/frames/%04d.jpg" || fail "ffmpeg could not cut $clip into pictures"
}

# The footage as a network camera sends it: H.264 at `width`x`height`, `rate` pictures a second
# (each picture of the clip once, the clip looped), no B-frames, a key frame every 2 s, lasting
# `seconds`, into the MP4 file `out`. Needs find_footage first.
encode_footage() {  # width, height, rate, seconds, out
  ffmpeg -nostdin -hide_banner -loglevel error -y -stream_loop -1 -r "$3" -i "$source_clip" \
    -t "$4" -vf "scale=$1:$2" -c:v libx264 -preset veryfast -bf 0 -g $(( 2 * $3 )) \
    -pix_fmt yuv420p -an "$5" || fail "ffmpeg could not encode $clip as H.264 at $1x$2"
}

# The feeder ($work/feeder.py): paces the pictures on an absolute schedule (a sleep per frame
# would drift) and keeps its frame count in a file, from which the rate it achieved is read.
#   feeder.py file <frames> <watched picture> <fps> <count file>   renames each picture into place
#   feeder.py http <frames> <host:port> <fps> <count file>         serves them as an MJPEG stream
write_feeder() {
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
}

# A fresh settings store in $work/settings whose camera 0 watches $work/watch/frame.jpg with the
# picture-file source or, given `url`, reads that network camera with the pipeline source;
# further registry lines (sections of the station's key, written with "APPKEY" for the key) may
# follow on standard input. Exports KORVAN_SETTINGS_DIR and XDG_RUNTIME_DIR for every station
# started afterwards. Called again, the values it imports replace those stored.
configure_station() {  # korvan binary [, url]
  mkdir -p "$work/watch" "$work/runtime"
  chmod 700 "$work/runtime"
  export KORVAN_SETTINGS_DIR=$work/settings XDG_RUNTIME_DIR=$work/runtime
  local app_key extra capture
  app_key=$("$1" --settings-export /c 0 | grep -m1 '^\[' || true)
  [ -n "$app_key" ] || fail "korvan --settings-export printed no settings"
  app_key=${app_key#[}
  app_key=${app_key%]}
  extra=$(cat)
  if [ $# -ge 2 ]; then
    capture=$(printf '"DeviceType"=dword:00000005\n"SelectedDevice"=dword:00000000\n'
              printf '"DSSource"=dword:00000001\n"DSUrl"="%s"' "$2")
  else
    capture=$(printf '"DeviceType"=dword:0000000b\n"FILEImage"="%s/watch/frame.jpg"\n' "$work"
              printf '"FILEType"=dword:00000000\n"FILEDelFile"=dword:00000000\n'
              printf '"FILESizeX"=dword:00000280\n"FILESizeY"=dword:000001e0')
  fi
  {
    printf 'REGEDIT4\n\n[%s\\Capture]\n%s\n' "$app_key" "$capture"
    printf '%s\n' "${extra//APPKEY/$app_key}"
  } >"$work/station.reg"
  "$1" --settings-import "$work/station.reg" /c 0 >/dev/null ||
    fail "korvan --settings-import refused the station's settings"
}

# Motion's configuration: one camera reading the network camera at `url` (an MJPEG stream, or
# rtsp:// over TCP) at `rate` pictures a second and `width`x`height` (640x480 unless given), every
# output off; further lines (its stream port, for example) follow on standard input.
write_motion_conf() {  # url, rate [, width, height]
  mkdir -p "$work/motion/out"
  {
    cat <<CONF
daemon off
setup_mode off
log_level 4
log_file $work/motion/motion.log
target_dir $work/motion/out
netcam_url $1
width ${3:-640}
height ${4:-480}
framerate $2
emulate_motion off
picture_output off
picture_output_motion off
movie_output off
movie_output_motion off
snapshot_interval 0
timelapse_interval 0
webcontrol_port 0
CONF
    cat
  } >"$work/motion/motion.conf"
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

alive() {  # pid...: fails with the process's log when one has died
  local pid
  for pid in "$@"; do
    if ! kill -0 "$pid" 2>/dev/null; then
      echo "$bench_name: ${names[$pid]} (pid $pid) has died; the end of its log:" >&2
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

cleanup() {
  local pid
  for pid in "${pids[@]}"; do kill -TERM "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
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
rss_kib() { awk '/^VmRSS/ { print $2 }' "/proc/$1/status"; }
fed() { tr -d ' \n' <"$1"; }
ratio() { awk -v a="$1" -v b="$2" -v s="$3" 'BEGIN { printf "%.2f", (b - a) / s }'; }
# CPU ticks a..b over s seconds as a percentage of one core.
share() { awk -v a="$1" -v b="$2" -v s="$3" -v t="$clk_tck" 'BEGIN { printf "%.1f", 100 * (b - a) / t / s }'; }
