#!/usr/bin/python3
# Runs Apertium's translation server (APy, Debian package apertium-apy) listening on 127.0.0.1
# only. APy itself binds every interface; this sets the address before it starts, and passes
# its arguments on unchanged (e.g. "-p 2737 /usr/share/apertium/modes"). APy still logs
# "Serving on all interfaces"; the socket is on the loopback address all the same.
import sys

import tornado.tcpserver
from apertium_apy import apy

_bind = tornado.tcpserver.TCPServer.bind


def bind_loopback(self, port, address=None, *args, **kwargs):
    return _bind(self, port, "127.0.0.1", *args, **kwargs)


tornado.tcpserver.TCPServer.bind = bind_loopback
sys.argv[0] = "apertium-apy"
sys.exit(apy.main())
