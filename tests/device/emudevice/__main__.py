"""`python3 -m emudevice`: devices on 127.0.0.1 until SIGTERM, Ctrl+C or their lifetime."""
import argparse
import signal
import sys
import time

from .wire import Device


def port_number(text):
    port = int(text)
    if not 0 <= port <= 65535:
        raise argparse.ArgumentTypeError(f"not a port: {text}")
    return port


def positive(text):
    count = int(text)
    if count < 1:
        raise argparse.ArgumentTypeError(f"not a positive count: {text}")
    return count


class PortUnusable(Exception):
    def __init__(self, port, error):
        reason = error.strerror if isinstance(error, OSError) and error.strerror else str(error)
        super().__init__(f"cannot listen on 127.0.0.1:{port}: {reason}")


def open_devices(port, count, lifetime, verbose):
    """`count` devices on consecutive ports from `port`, or from any free one when it is 0."""
    # from any free port, a neighbour may be taken: then another free port is tried
    attempts = 20 if port == 0 and count > 1 else 1
    for attempt in range(attempts):
        devices = []
        try:
            for offset in range(count):
                wanted = port if offset == 0 else devices[0].port + offset
                try:
                    devices.append(Device(wanted, lifetime, verbose))
                except (OSError, OverflowError) as e:
                    raise PortUnusable(wanted, e) from e
            return devices
        except PortUnusable:
            for device in devices:
                device.listener.close()
            if attempt == attempts - 1:
                raise


def main(argv=None):
    parser = argparse.ArgumentParser(prog="emudevice", description="An emulated Android device on 127.0.0.1.")
    parser.add_argument("--port", type=port_number, default=0,
                        help="port to listen on (default: any free one)")
    parser.add_argument("--count", type=positive, default=1,
                        help="how many devices, on consecutive ports (default: 1)")
    parser.add_argument("--lifetime", type=float, default=8 * 3600,
                        help="seconds until the device stops by itself (default: 8 hours)")
    parser.add_argument("--verbose", action="store_true", help="show every service opened")
    args = parser.parse_args(argv)
    try:
        devices = open_devices(args.port, args.count, args.lifetime, args.verbose)
    except PortUnusable as e:
        print(f"{parser.prog}: {e}", file=sys.stderr, flush=True)
        return 2
    # The handler only notes the signal. It runs on this thread between two steps, so taking a
    # lock there (Event.set) can wait for one this thread holds, in Event.wait, for ever.
    terminated = []
    signal.signal(signal.SIGTERM, lambda *_: terminated.append(True))
    for device in devices:
        device.state.log_to = sys.stderr
        device.start()
        print(f"device listening on {device.serial}", flush=True)
    try:
        while not terminated and not all(device.stopping.is_set() for device in devices):
            time.sleep(0.05)
    except KeyboardInterrupt:
        pass
    for device in devices:
        device.stop()
    return 0


if __name__ == "__main__":
    sys.exit(main())
