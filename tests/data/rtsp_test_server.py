#!/usr/bin/python3
"""A network camera on loopback for the tests and benchmarks: an RTSP server streaming H.264.

Usage: rtsp_test_server.py PORT [WIDTH HEIGHT RATE [PATTERN [BACKGROUND]]]
       rtsp_test_server.py PORT --file VIDEO [--mounts NAME,...] [--counts DIR]
The first form serves a live test pattern, encoded once and shared by every client, at
rtsp://127.0.0.1:PORT/camera. BACKGROUND is the colour behind the ball as 0xAARRGGBB, black by
default.
The second form serves the H.264 video of VIDEO (an MP4 or Matroska file) at its own pace, without
encoding it again, on each mount point named (default "camera"); every client plays the file
from its start. With --counts, the number of frames sent on each mount point so far is kept in
DIR/NAME: a client that does not keep up holds its stream back rather than losing frames, so the
count is what that client really received.
Prints "ready" on standard error once it listens, and runs until it is terminated.
"""
import argparse
import os
import signal
import sys

import gi

gi.require_version("Gst", "1.0")
gi.require_version("GstRtspServer", "1.0")
from gi.repository import GLib, Gst, GstRtspServer  # noqa: E402


def parse_arguments():
    parser = argparse.ArgumentParser(description="RTSP server on 127.0.0.1 for tests and benchmarks")
    parser.add_argument("port")
    parser.add_argument("width", nargs="?", default="320")
    parser.add_argument("height", nargs="?", default="240")
    parser.add_argument("rate", nargs="?", default="10")
    parser.add_argument("pattern", nargs="?", default="ball")
    parser.add_argument("background", nargs="?", default="0xFF000000")
    parser.add_argument("--file", help="serve the H.264 video of this file instead of a pattern")
    parser.add_argument("--mounts", default="camera", help="mount points, separated by commas")
    parser.add_argument("--counts", help="directory of the frames-sent count of each mount point")
    return parser.parse_args()


def pattern_launch(args):
    background = int(args.background, 16)
    return (f"( videotestsrc is-live=true pattern={args.pattern} background-color={background} "
            f"! video/x-raw,width={args.width},height={args.height},framerate={args.rate}/1 "
            f"! x264enc tune=zerolatency speed-preset=ultrafast key-int-max={args.rate} "
            f"! rtph264pay name=pay0 pt=96 config-interval=1 )")


def file_launch(path):
    # One buffer per picture reaches the payloader, so that its buffers count pictures.
    location = os.path.abspath(path).replace("\\", "\\\\").replace('"', '\\"')
    return (f"( filesrc location=\"{location}\" ! parsebin ! h264parse "
            f"! video/x-h264,alignment=au ! rtph264pay name=pay0 pt=96 config-interval=1 )")


class FrameCounter:
    """Counts the pictures entering the payloader of every media of one mount point."""

    def __init__(self, path):
        self.count = 0
        self.fd = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)
        self.write()

    def write(self):
        os.pwrite(self.fd, b"%-20d\n" % self.count, 0)

    def attach(self, _factory, media):
        pay = media.get_element().get_by_name("pay0")
        pay.get_static_pad("sink").add_probe(Gst.PadProbeType.BUFFER, self.counted)

    def counted(self, _pad, _info):
        self.count += 1
        self.write()
        return Gst.PadProbeReturn.OK


def main():
    args = parse_arguments()
    Gst.init(None)
    server = GstRtspServer.RTSPServer()
    server.set_address("127.0.0.1")
    server.set_service(args.port)
    if args.file:
        # A client that lags waits for its stream instead of having pictures thrown away.
        server.connect("client-connected", lambda _server, client: client.set_property("drop-backlog", False))
    counters = []
    for mount in args.mounts.split(","):
        factory = GstRtspServer.RTSPMediaFactory()
        factory.set_launch(file_launch(args.file) if args.file else pattern_launch(args))
        # A file plays from its start for each client; a live pattern is one stream for all.
        factory.set_shared(not args.file)
        if args.counts:
            counter = FrameCounter(os.path.join(args.counts, mount))
            factory.connect("media-configure", counter.attach)
            counters.append(counter)
        server.get_mount_points().add_factory("/" + mount, factory)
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
