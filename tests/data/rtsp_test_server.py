#!/usr/bin/python3
"""A network camera on loopback for the tests: an RTSP server streaming H.264 of a test pattern.

Usage: rtsp_test_server.py PORT [WIDTH HEIGHT RATE [PATTERN [BACKGROUND]]]
Serves rtsp://127.0.0.1:PORT/camera and prints "ready" on standard error once it listens.
BACKGROUND is the colour behind the ball as 0xAARRGGBB, black by default.
It runs until it is terminated.
"""
import signal
import sys

import gi

gi.require_version("Gst", "1.0")
gi.require_version("GstRtspServer", "1.0")
from gi.repository import GLib, Gst, GstRtspServer  # noqa: E402


def main():
    port = sys.argv[1]
    width, height, rate = (sys.argv[2:5] + ["320", "240", "10"][len(sys.argv[2:5]):])
    pattern = sys.argv[5] if len(sys.argv) > 5 else "ball"
    background = int(sys.argv[6], 16) if len(sys.argv) > 6 else 0xFF000000
    Gst.init(None)
    server = GstRtspServer.RTSPServer()
    server.set_address("127.0.0.1")
    server.set_service(port)
    factory = GstRtspServer.RTSPMediaFactory()
    factory.set_launch(
        f"( videotestsrc is-live=true pattern={pattern} background-color={background} "
        f"! video/x-raw,width={width},height={height},framerate={rate}/1 "
        f"! x264enc tune=zerolatency speed-preset=ultrafast key-int-max={rate} "
        f"! rtph264pay name=pay0 pt=96 config-interval=1 )")
    factory.set_shared(True)
    server.get_mount_points().add_factory("/camera", factory)
    if server.attach(None) == 0:
        print("cannot listen", file=sys.stderr, flush=True)
        return 1
    loop = GLib.MainLoop()
    GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGTERM, loop.quit)
    print("ready", file=sys.stderr, flush=True)
    loop.run()
    return 0


if __name__ == "__main__":
    sys.exit(main())
