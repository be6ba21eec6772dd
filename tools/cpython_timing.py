"""The timing the CPython references share: thread CPU time, so that other processes on the machine
count as little as they do for the benchmark beside it."""
import statistics
import time


def median_seconds_per_call(work, rounds):
    """Calls WORK for at least 0.2 s of thread CPU time, ROUNDS times, and gives the median of the
    rounds' seconds per call."""
    results = []
    for _ in range(rounds):
        n = 0
        start = time.thread_time()
        while True:
            work()
            n += 1
            elapsed = time.thread_time() - start
            if elapsed >= 0.2:
                break
        results.append(elapsed / n)
    return statistics.median(results)
