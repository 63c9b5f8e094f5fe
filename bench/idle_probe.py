"""The idle probe: the real program waiting in its window under Xvfb, and the naive poll loop
beside it. Reports the CPU time each uses in a quiet stretch (from /proc/PID/stat), as a share
of one core, and the program's peak resident memory (VmHWM)."""

import argparse
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'tests', 'e2e'))
import e2e  # noqa: E402

TICKS = os.sysconf('SC_CLK_TCK')


def cpu_seconds(pid):
    with open(f'/proc/{pid}/stat') as stat:
        fields = stat.read().rsplit(')', 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICKS  # utime + stime


def cpu_seconds_exact(pid):
    """The CPU time the scheduler counted, in nanoseconds: finer than the clock ticks of stat."""
    with open(f'/proc/{pid}/schedstat') as schedstat:
        return int(schedstat.read().split()[0]) / 1e9


def status(pid, key):
    with open(f'/proc/{pid}/status') as info:
        for line in info:
            if line.startswith(key + ':'):
                return int(line.split()[1])
    raise KeyError(key)


def idle_share(pid, seconds):
    """The share of one core the process used over `seconds` of quiet: from stat's clock
    ticks, and from the scheduler's nanoseconds."""
    start, exact, begin = cpu_seconds(pid), cpu_seconds_exact(pid), time.monotonic()
    time.sleep(seconds)  # the stretch measured: nothing is sent to the program meanwhile
    elapsed = time.monotonic() - begin
    return ((cpu_seconds(pid) - start) / elapsed, (cpu_seconds_exact(pid) - exact) / elapsed)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--binary', required=True)
    parser.add_argument('--naive', required=True)
    parser.add_argument('--seconds', type=float, default=10)
    args = parser.parse_args()

    results = {}
    with e2e.Xvfb() as x:
        with e2e.App(x, args.binary) as app:
            pid = app.process.pid
            app.wait_for(lambda: app.shot().colour(0, 0) >= 0, 'a first frame')
            shot = app.shot()
            if shot.colour(shot.width // 2, shot.height - 1) == 7:  # the grey menu screen
                results['program idle in the menu'] = idle_share(pid, args.seconds)
                app.key('Return')
                app.type('bench1')
                app.key('Return')
            app.wait_for(lambda: app.shot().logical(0, 0) == 15, 'the editor')
            app.move(200, 400)
            results['program idle in the editor'] = idle_share(pid, args.seconds)
            hwm_kb = status(pid, 'VmHWM')
            threads = status(pid, 'Threads')
            app.close_window()
            app.wait_exit()
        with e2e.App(x, args.naive) as naive:
            naive.wait_for(lambda: naive.shot().colour(0, 0) == 7, 'the naive loop\'s window')
            naive_share = idle_share(naive.process.pid, args.seconds)
            naive_hwm_kb = status(naive.process.pid, 'VmHWM')

    print(f'Idle probe, {args.seconds:.0f} s each, under Xvfb:')
    for what, (share, exact) in results.items():
        verdict = 'meets' if share < 0.005 else 'MISSES'
        print(f'  {what:32} {100 * share:6.2f}% of one core (scheduler: {100 * exact:.3f}%)  '
              f'({verdict} the 0.5% target)')
    print(f'  {"naive poll loop":32} {100 * naive_share[0]:6.2f}% of one core '
          f'(scheduler: {100 * naive_share[1]:.3f}%)')
    editor = results['program idle in the editor'][1]
    print(f'  naive loop / program in the editor (scheduler time): {naive_share[1] / editor:.0f} x')
    verdict = 'meets' if hwm_kb < 20 * 1024 else 'MISSES'
    print(f'  peak resident memory (VmHWM)     {hwm_kb / 1024:6.1f} MB, {threads} thread(s)  '
          f'({verdict} the 20 MB target); naive loop {naive_hwm_kb / 1024:.1f} MB')


if __name__ == '__main__':
    main()
