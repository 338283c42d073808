#!/usr/bin/python3
# A GStreamer RTSP server on loopback for the camera tests: a moving test pattern as JPEG (4:2:0,
# as RTP's JPEG payload requires) over RTP at rtsp://127.0.0.1:PORT/live, over TCP and UDP. Prints "ready PORT" once it listens.
# Ends when its standard input closes (the test that started it went).
import sys
import gi

gi.require_version("Gst", "1.0")
gi.require_version("GstRtspServer", "1.0")
from gi.repository import GLib, Gst, GstRtspServer  # noqa: E402

port = int(sys.argv[1]) if len(sys.argv) > 1 else 0
size = sys.argv[2] if len(sys.argv) > 2 else "320x240"
width, height = size.split("x")
Gst.init(None)
server = GstRtspServer.RTSPServer()
server.set_address("127.0.0.1")
server.set_service(str(port))
factory = GstRtspServer.RTSPMediaFactory()
factory.set_launch(
    "( videotestsrc is-live=true pattern=ball ! videoconvert "
    "! video/x-raw,format=I420,width=%s,height=%s,framerate=25/1 "
    "! jpegenc quality=70 ! rtpjpegpay name=pay0 pt=26 )" % (width, height))
# Every client gets a pipeline of its own: a shared one that is still being torn down for the
# previous client answers the next one's PLAY with 503.
factory.set_shared(False)
server.get_mount_points().add_factory("/live", factory)
loop = GLib.MainLoop()
if server.attach(None) == 0:
    print("failed to listen", flush=True)
    sys.exit(1)
print("ready %d" % server.get_bound_port(), flush=True)
GLib.io_add_watch(sys.stdin.fileno(), GLib.IO_HUP | GLib.IO_IN, lambda *a: loop.quit() or False)
loop.run()
