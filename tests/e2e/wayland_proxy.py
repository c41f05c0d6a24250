"""A socket between a Wayland client and its compositor, for the faults a real compositor will
not make: it stops answering, it sends a protocol error, it sends a keymap whose size lies; and
for a compositor of another kind: one that does not offer some of its globals.

Messages pass whole, with their descriptors. The proxy follows the client's requests far
enough to know its keyboard (wl_registry.bind of a wl_seat, then wl_seat.get_keyboard), so that
it can rewrite that keyboard's keymap event.
"""

import os
import select
import socket
import struct
import threading

DISPLAY_ID = 1
GET_REGISTRY, REGISTRY_BIND, SEAT_GET_KEYBOARD = 1, 0, 1
CREATE_SURFACE, SURFACE_COMMIT, SURFACE_DAMAGE_BUFFER = 0, 6, 9
KEYBOARD_KEYMAP, DISPLAY_ERROR, REGISTRY_GLOBAL = 0, 0, 0


def messages(buffer):
    """The whole messages at the front of `buffer`, and what is left after them."""
    found = []
    while len(buffer) >= 8:
        _object, word = struct.unpack_from("<II", buffer)
        size = word >> 16
        if size < 8 or len(buffer) < size:
            break
        found.append(bytes(buffer[:size]))
        buffer = buffer[size:]
    return found, buffer


def wire_string(text):
    data = text.encode() + b"\0"
    return struct.pack("<I", len(data)) + data + b"\0" * (-len(data) % 4)


class WaylandProxy:
    def __init__(self, runtime, upstream, name="wayland-proxy", keymap_size=None, hidden=()):
        self.path = os.path.join(runtime, name)
        self.name = name
        self.upstream = os.path.join(runtime, upstream)
        self.keymap_size = keymap_size
        self.hidden = {name.encode() for name in hidden}  # globals the client is not told of
        self.stalled = threading.Event()
        self.error_wanted = threading.Event()
        self.keymaps_rewritten = 0
        self.connections = 0
        # What the client's first surface asked for, in order: ("damage", x, y, width, height)
        # in buffer pixels, and ("commit",).
        self.surface_requests = []
        self.listener = None
        self.thread = None
        self.done = False

    def __enter__(self):
        self.listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.listener.bind(self.path)
        os.chmod(self.path, 0o777)
        self.listener.listen(4)
        self.thread = threading.Thread(target=self._serve, daemon=True)
        self.thread.start()
        return self

    def __exit__(self, *exc):
        self.done = True
        self.listener.close()
        self.thread.join(timeout=5)
        if os.path.exists(self.path):
            os.unlink(self.path)
        return False

    def stall(self):
        """From now on nothing passes either way: the compositor has stopped answering."""
        self.stalled.set()

    def send_error(self):
        """A protocol error on the client's display, as the compositor would send it."""
        self.error_wanted.set()

    def _serve(self):
        while not self.done:
            ready, _, _ = select.select([self.listener], [], [], 0.05)
            if not ready:
                continue
            try:
                client, _ = self.listener.accept()
            except OSError:
                return
            self.connections += 1
            threading.Thread(target=self._pass, args=(client,), daemon=True).start()

    def _pass(self, client):
        server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        server.connect(self.upstream)
        pending = {client: b"", server: b""}
        # Descriptors go with the bytes of the messages they came with.
        held_fds = {client: [], server: []}
        seats, keyboards, registries, compositors = set(), set(), set(), set()
        surface = None
        ends = [client, server]
        while not self.done:
            if self.error_wanted.is_set():
                self.error_wanted.clear()
                body = struct.pack("<II", DISPLAY_ID, 1) + wire_string("a fault of the test")
                client.sendall(struct.pack("<II", DISPLAY_ID, (8 + len(body)) << 16 |
                                           DISPLAY_ERROR) + body)
            ready, _, _ = select.select(ends, [], [], 0.05)
            for end in ready:
                other = server if end is client else client
                try:
                    data, fds, _flags, _addr = socket.recv_fds(end, 65536, 32)
                except OSError:
                    data, fds = b"", []
                if not data:
                    client.close()
                    server.close()
                    return
                if self.stalled.is_set():
                    for fd in fds:
                        os.close(fd)
                    continue
                whole, pending[end] = messages(pending[end] + data)
                out = []
                for message in whole:
                    target, word = struct.unpack_from("<II", message)
                    opcode = word & 0xFFFF
                    if end is client:
                        if target == DISPLAY_ID and opcode == GET_REGISTRY:
                            registries.add(struct.unpack_from("<I", message, 8)[0])
                        elif target in registries and opcode == REGISTRY_BIND:
                            length = struct.unpack_from("<I", message, 12)[0]
                            interface = message[16:16 + length - 1]
                            at = 16 + length + (-length % 4) + 4
                            if interface == b"wl_seat":
                                seats.add(struct.unpack_from("<I", message, at)[0])
                            elif interface == b"wl_compositor":
                                compositors.add(struct.unpack_from("<I", message, at)[0])
                        elif target in compositors and opcode == CREATE_SURFACE:
                            if surface is None:
                                surface = struct.unpack_from("<I", message, 8)[0]
                        elif target == surface and opcode == SURFACE_DAMAGE_BUFFER:
                            self.surface_requests.append(
                                ("damage", *struct.unpack_from("<iiii", message, 8)))
                        elif target == surface and opcode == SURFACE_COMMIT:
                            self.surface_requests.append(("commit",))
                        elif target in seats and opcode == SEAT_GET_KEYBOARD:
                            keyboards.add(struct.unpack_from("<I", message, 8)[0])
                    elif target in registries and opcode == REGISTRY_GLOBAL:
                        length = struct.unpack_from("<I", message, 12)[0]
                        if message[16:16 + length - 1] in self.hidden:
                            continue
                    elif (target in keyboards and opcode == KEYBOARD_KEYMAP and
                          self.keymap_size is not None):
                        message = message[:12] + struct.pack("<I", self.keymap_size)
                        self.keymaps_rewritten += 1
                    out.append(message)
                held_fds[end] += fds
                if out:
                    socket.send_fds(other, [b"".join(out)], held_fds[end])
                    for fd in held_fds[end]:
                        os.close(fd)
                    held_fds[end] = []
