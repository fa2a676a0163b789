#!/usr/bin/env python3
"""A TCP proxy on 127.0.0.1 that delays everything it forwards by a fixed time in each
direction, keeping the order and the throughput: a long-distance link for bench/clearing-run
where netem cannot be set up. Prints its port, then serves until killed.

usage: delay_proxy.py TARGET_PORT ONE_WAY_MS
"""
import asyncio
import sys

target_port, one_way = int(sys.argv[1]), float(sys.argv[2]) / 1000


async def pump(reader, writer):
    loop = asyncio.get_running_loop()
    queue = asyncio.Queue()

    async def receive():
        while True:
            data = await reader.read(65536)
            await queue.put((loop.time() + one_way, data))
            if not data:
                return

    async def deliver():
        while True:
            due, data = await queue.get()
            delay = due - loop.time()
            if delay > 0:
                await asyncio.sleep(delay)
            if not data:
                writer.close()
                return
            writer.write(data)
            await writer.drain()

    try:
        await asyncio.gather(receive(), deliver())
    except (ConnectionError, OSError):
        writer.close()


async def handle(client_reader, client_writer):
    server_reader, server_writer = await asyncio.open_connection("127.0.0.1", target_port)
    await asyncio.gather(pump(client_reader, server_writer), pump(server_reader, client_writer),
                         return_exceptions=True)


async def main():
    server = await asyncio.start_server(handle, "127.0.0.1", 0)
    print(server.sockets[0].getsockname()[1], flush=True)
    async with server:
        await server.serve_forever()


asyncio.run(main())
