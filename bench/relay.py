#!/usr/bin/env python3
"""A TCP relay on 127.0.0.1 that makes a loopback server look far away.

  bench/relay.py LISTEN_PORT TARGET_PORT RTT_MS

Every chunk read from either side is written to the other side half the
round trip after it arrived, in the order it arrived; there is no
bandwidth cap.  A new connection pays for its set-up as well: what the
client sends reaches the server no sooner than one round trip and a half
after the connection was accepted (the handshake a real link would need
before the first byte, then the byte's own way).  Prints "ready" once it
listens; runs until it is killed.
"""

import asyncio
import socket
import sys

CHUNK = 256 * 1024


async def pump(reader, writer, delay, not_before):
    """Copies reader to writer, each chunk `delay` seconds after it was
    read and never before `not_before` (monotonic time)."""
    loop = asyncio.get_running_loop()
    queue = asyncio.Queue()

    async def deliver():
        try:
            while True:
                at, data = await queue.get()
                wait = at - loop.time()
                if wait > 0:
                    await asyncio.sleep(wait)
                if data is None:
                    if writer.can_write_eof():
                        writer.write_eof()
                    return
                writer.write(data)
                await writer.drain()
        except (ConnectionError, OSError):
            pass

    sender = asyncio.ensure_future(deliver())
    try:
        while True:
            data = await reader.read(CHUNK)
            queue.put_nowait((max(loop.time() + delay, not_before), data or None))
            if not data:
                break
    except (ConnectionError, OSError):
        queue.put_nowait((loop.time(), None))
    await sender


async def main():
    listen_port, target_port, rtt_ms = int(sys.argv[1]), int(sys.argv[2]), float(sys.argv[3])
    one_way = rtt_ms / 2000.0

    async def serve(client_reader, client_writer):
        loop = asyncio.get_running_loop()
        opened = loop.time()
        try:
            server_reader, server_writer = await asyncio.open_connection("127.0.0.1", target_port)
        except OSError:
            client_writer.close()
            return
        for w in (client_writer, server_writer):
            sock = w.get_extra_info("socket")
            if sock is not None:
                sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        await asyncio.gather(pump(client_reader, server_writer, one_way, opened + 3 * one_way),
                             pump(server_reader, client_writer, one_way, 0.0))
        for w in (client_writer, server_writer):
            w.close()

    server = await asyncio.start_server(serve, "127.0.0.1", listen_port, backlog=512)
    print("ready", flush=True)
    async with server:
        await server.serve_forever()


if __name__ == "__main__":
    asyncio.run(main())
