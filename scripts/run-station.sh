#!/usr/bin/env bash
# Starts a station in the ready station directory build/station. Arguments go to korvan,
# e.g. "/c 0" for camera 0. Without a display the station runs headless.
#
# A station that has no capture device chosen yet gets the demo scene: its picture-file source
# reads demo/frame.jpg (demo/frame_CAM<N>.jpg for camera N), which a feeder started here keeps
# rewriting with a room a person walks through every 30 seconds; its alarms save JPEG pictures
# and end 10 seconds after the person has left. Its web server answers on port 8080.
# A station with a device of its own is started as it is.
set -euo pipefail
cd "$(dirname "$0")/.."
[ -x build/korvan ] || scripts/setup.sh
scripts/build.sh station
cd build/station

args=("$@")
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [[ " $* " != *" --headless "* ]]; then
  echo "No display found: starting the station headless (stop it with Ctrl+C)." >&2
  args=(--headless "$@")
fi

# The station's own arguments (the camera option) without our "--" options.
station_args=()
for arg in "$@"; do
  [[ $arg == --* ]] || station_args+=("$arg")
done

settings=$(../korvan --settings-export "${station_args[@]}")
# The first header is the station's application key, e.g. [HKEY_CURRENT_USER\...\Tessaro 3.0 CAM0].
app_key=$(printf '%s\n' "$settings" | grep -m1 '^\[' || true)
if [ -z "$app_key" ]; then
  echo "run-station: cannot read the station's settings; starting it as it is." >&2
  exec ../korvan "${args[@]}"
fi
app_key=${app_key#[}
app_key=${app_key%]}

# A value of one section of the export, as it stands after the '=' ("" when absent).
setting() {
  SECTION="[$app_key$1]" NAME="\"$2\"=" awk '
    /^\[/ { inside = ($0 == ENVIRON["SECTION"]) }
    inside && index($0, ENVIRON["NAME"]) == 1 { print substr($0, length(ENVIRON["NAME"]) + 1); exit }
  ' <<<"$settings"
}

demo_file=demo/frame.jpg
if [[ $app_key =~ \ CAM([0-9]+)$ ]]; then
  demo_file="demo/frame_CAM${BASH_REMATCH[1]}.jpg"
fi
device_type=$(setting '\Capture' DeviceType)
demo_type=dword:0000000b  # the picture-file source

if [ -n "$device_type" ] && { [ "$device_type" != "$demo_type" ] ||
                              [ "$(setting '\Capture' FILEImage)" != "\"$demo_file\"" ]; }; then
  exec ../korvan "${args[@]}"
fi

import_file=$(mktemp)
feeder_pid=
cleanup() {
  rm -f "$import_file"
  if [ -n "$feeder_pid" ]; then
    kill "$feeder_pid" 2>/dev/null || true
    wait "$feeder_pid" 2>/dev/null || true
  fi
}
trap cleanup EXIT

if [ -z "$device_type" ]; then
  {
    echo "REGEDIT4"
    echo
    # A first start empties a key that carries no layout version; this is the version it would write.
    if [[ ! $app_key =~ \ CAM[0-9]+$ ]] && [ -z "$(setting '' Version)" ]; then
      echo "[$app_key]"
      echo '"Version"="V3.0_S"'
      echo
    fi
    echo "[$app_key\\Capture]"
    echo "\"DeviceType\"=$demo_type"
    echo "\"FILEImage\"=\"$demo_file\""
    echo '"FILEDelFile"=dword:00000000'
    echo '"FILEType"=dword:00000000'
    echo '"FILESizeX"=dword:00000280'
    echo '"FILESizeY"=dword:000001e0'
    echo
    echo "[$app_key\\Archive]"
    echo '"JPGEnable"=dword:00000001'
    echo '"JPGEnablePrev"=dword:00000001'
    echo
    # The person comes every 30 seconds: an alarm that ends 10 seconds after the last motion
    # shows the whole cycle (alarm, pictures, end, next alarm) within the first minute.
    echo "[$app_key\\Alarm]"
    echo '"AlarmMarginTime"=dword:0000000a'
    echo
    # Port 80 is the administrator's on Linux: the demo serves http://localhost:8080/.
    echo "[$app_key\\HttpServer]"
    echo '"Port"=dword:00001f90'
  } >"$import_file"
  ../korvan --settings-import "$import_file" "${station_args[@]}"
fi

mkdir -p demo
../korvan --demo-feeder "$demo_file" --size 640x480 &
feeder_pid=$!
echo "Demo scene in use (build/station/$demo_file): choose a real camera in the station's capture" \
     "device dialog, or import its \"Capture\" settings with korvan --settings-import." >&2

../korvan "${args[@]}" &
station_pid=$!
# Ctrl+C or a TERM for this script ends the station in its orderly way, then the feeder.
trap 'kill -TERM "$station_pid" 2>/dev/null || true' INT TERM
status=0
while kill -0 "$station_pid" 2>/dev/null; do
  wait "$station_pid" && status=0 || status=$?
done
exit "$status"
