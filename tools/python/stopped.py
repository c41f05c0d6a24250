"""Ending a program a benchmark started: SIGTERM, as a user's window manager or shell would
send, and SIGKILL only if it has not ended within the grace."""
import signal
import subprocess


def stop(process, grace_seconds=5):
    process.send_signal(signal.SIGTERM)
    try:
        process.wait(grace_seconds)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()
