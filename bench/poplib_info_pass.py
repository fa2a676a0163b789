#!/usr/bin/env python3
"""The reference info pass: Python's poplib logs in and sends LIST n and TOP n 1 for every
message, as the clearing run's info pass does, then QUIT. Prints the seconds it took.

usage: poplib_info_pass.py HOST PORT USER PASSWORD plain|tls [CAFILE]
"""
import poplib
import ssl
import sys
import time

host, port, user, password, mode = sys.argv[1:6]
cafile = sys.argv[6] if len(sys.argv) > 6 else None
start = time.perf_counter()
if mode == "tls":
    context = ssl.create_default_context(cafile=cafile)
    pop = poplib.POP3_SSL(host, int(port), context=context)
else:
    pop = poplib.POP3(host, int(port))
pop.user(user)
pop.pass_(password)
count, _size = pop.stat()
for n in range(1, count + 1):
    pop.list(n)
    pop.top(n, 1)
pop.quit()
print(f"{time.perf_counter() - start:.6f} {count}")
