"""Real sound without a sound card: a private PulseAudio server whose one output is a
null sink, and a recorder on the sink's monitor that timestamps what arrives.

The recorder is connected before anything plays and stays connected: a null sink with
no client renders in blocks of its longest latency (2 s), so a recorder that connects
only when a program starts waits up to 2 s for its first bytes, and what it records
then says nothing about the program.

    with NullSink() as sink:
        started = time.monotonic()
        subprocess.run(["lyrane", "play", "song.lrn"], env=sink.environment())
        arrival = sink.first_sound_after(started)   # monotonic seconds, or None
"""
import array
import os
import shutil
import subprocess
import tempfile
import threading
import time

RATE = 44100
CHANNELS = 2


class NullSink:
    def __init__(self, threshold=300):
        self.threshold = threshold
        self._chunks = []  # (monotonic arrival time, bytes)
        self._lock = threading.Lock()

    def __enter__(self):
        self._folder = tempfile.mkdtemp(prefix="lyrane-pulse-")
        os.chmod(self._folder, 0o700)
        self._env = dict(os.environ, XDG_RUNTIME_DIR=self._folder,
                         PULSE_SERVER="unix:" + os.path.join(self._folder, "native"))
        self._env.pop("LYRANE_AUDIO", None)
        self._server = subprocess.Popen(
            ["pulseaudio", "--daemonize=no", "--exit-idle-time=-1", "-n", "--use-pid-file=no",
             "--disallow-exit", "--log-target=stderr", "--log-level=error",
             "-L", "module-null-sink sink_name=out",
             "-L", "module-native-protocol-unix socket=" + os.path.join(self._folder, "native")],
            env=self._env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + 10
        while subprocess.run(["pactl", "info"], env=self._env, stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL).returncode != 0:
            if time.monotonic() > deadline or self._server.poll() is not None:
                self.__exit__(None, None, None)
                raise RuntimeError("the PulseAudio server did not start")
            time.sleep(0.05)
        self._recorder = subprocess.Popen(
            ["parec", "-d", "out.monitor", "--format=s16le", f"--rate={RATE}",
             f"--channels={CHANNELS}", "--latency-msec=5"],
            env=self._env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, bufsize=0)
        threading.Thread(target=self._record, daemon=True).start()
        # Ready once the monitor delivers steadily (past the sink's first long block).
        deadline = time.monotonic() + 10
        while len(self._chunks) < 20:
            if time.monotonic() > deadline:
                self.__exit__(None, None, None)
                raise RuntimeError("the recorder receives nothing")
            time.sleep(0.01)
        return self

    def __exit__(self, *exc):
        for process in (getattr(self, "_recorder", None), getattr(self, "_server", None)):
            if process is not None and process.poll() is None:
                process.terminate()
                try:
                    process.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    process.kill()
        shutil.rmtree(self._folder, ignore_errors=True)

    def _record(self):
        while True:
            data = self._recorder.stdout.read(1024)
            if not data:
                return
            with self._lock:
                self._chunks.append((time.monotonic(), data))

    def environment(self):
        """The environment that sends a program's sound to this server."""
        return dict(self._env)

    def first_sound_after(self, since, wait=5.0):
        """The arrival time of the first chunk louder than the threshold after since."""
        deadline = time.monotonic() + wait
        index = 0
        while True:
            with self._lock:
                chunks = self._chunks[index:]
            index += len(chunks)
            for arrival, data in chunks:
                if arrival >= since and max(map(abs, array.array("h", data)), default=0) > self.threshold:
                    return arrival
            if time.monotonic() > deadline:
                return None
            time.sleep(0.001)

    def loudest_after(self, since):
        """The loudest sample recorded after since."""
        with self._lock:
            chunks = [data for arrival, data in self._chunks if arrival >= since]
        return max((max(map(abs, array.array("h", d)), default=0) for d in chunks), default=0)
