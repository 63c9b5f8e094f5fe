"""Writes bench/RESULTS.md from one `make bench` run: the Google Benchmark figures (JSON with
repetitions) and the window probes' samples (JSON of bench/window_probe.py). Every figure is
the median of the runs with the least and the most beside it; every comparison is a ratio of
figures measured in the same run."""

import argparse
import datetime
import json
import os
import platform
import statistics
import subprocess

REFRESH_MS = 1000 / 60


def spread(values):
    """(median, min, max)."""
    return statistics.median(values), min(values), max(values)


def show(values, unit, digits=2, scale=1.0):
    m, lo, hi = (v * scale for v in spread(values))
    unit = f' {unit}' if unit else ''
    return f'{m:.{digits}f}{unit} ({lo:.{digits}f} – {hi:.{digits}f})'


def benchmark_runs(path):
    """Per benchmark name: its repetitions' real times in microseconds, and its label."""
    with open(path) as f:
        data = json.load(f)
    to_us = {'ns': 1e-3, 'us': 1.0, 'ms': 1e3, 's': 1e6}
    runs, labels = {}, {}
    for b in data['benchmarks']:
        if b.get('run_type') != 'iteration' or b.get('error_occurred'):
            continue
        name = b['run_name']
        runs.setdefault(name, []).append(b['real_time'] * to_us[b['time_unit']])
        labels[name] = b.get('label', '')
        for counter in ('disk_bytes_per_write',):
            if counter in b:
                runs.setdefault(f'{name}:{counter}', []).append(b[counter])
    return data.get('context', {}), runs, labels


# The program's benchmarks: (name in the binary, what it is, target in microseconds or None).
ACTIONS = [
    ('BM_DrawEditorScreen', 'DrawEditorScreen', None),
    ('BM_PaintCell', 'PaintCell (one cell and its preview pixel)', None),
    ('BM_LoadPictures/from_file:1', 'LoadPictures from a car file (start, RESET)', None),
    ('BM_LoadPictures/from_file:0', 'LoadPictures from the defaults (start, RESET)', None),
    ('BM_SavePictures', 'SavePictures (read-back and write, temp folder)', None),
    ('BM_Tool/CopyToRightPicture', 'CopyToRightPicture', None),
    ('BM_Tool/CopyToLeftPicture', 'CopyToLeftPicture', None),
    ('BM_Tool/MirrorHalves', 'MirrorHalves', None),
    ('BM_HandleClickCell', 'HandleClick of a cell', 20),
    ('BM_HandleClickPalette', 'HandleClick of a palette colour', None),
    ('BM_HandleClickReset', 'HandleClick of RESET (defaults)', 200),
    ('BM_RecordedClickCell', 'a click on a cell with its history step recorded', 20),
    ('BM_UndoRedoCopy', 'undo and redo of a copy to the right (225 cells each way)', None),
    ('BM_PresentWholeFrame/1', 'present a changed frame at 1x (plane + pointer)', None),
    ('BM_PresentWholeFrame/2', 'present a changed frame at 2x (plane + pointer)', 2000),
    ('BM_PresentWholeFrame/3', 'present a changed frame at 3x (plane + pointer)', None),
    ('BM_PresentPaintedCell', 'present the frame of one painted cell at 2x', None),
    ('BM_PresentTextScreen', 'present a changed text screen at 2x', None),
    ('BM_PresentBlink', 'present a blink of the menu\'s warning at 2x', None),
    ('BM_ScriptedSession', 'scripted session: menu, 10,000 clicks, EXIT (ScriptHost)', None),
    ('BM_JournalLookAfterAChange', 'the journal\'s look after a click that painted a cell '
     '(PaintCell included): both grids read and handed to its writer', None),
    ('BM_JournalLookUnchanged', 'the journal\'s look at a poll with nothing new', None),
]


def web_section(path, targets):
    """The page's figures (bench/web_probe.mjs), each beside the blank page of the same run."""
    with open(path) as f:
        data = json.load(f)
    runs = data['runs']
    lines = ['## The page in headless Chromium, beside a blank page with a canvas', '',
             f'{data["chromium"]}, headless, no GPU; the site served by tools/serve_site.py on '
             f'127.0.0.1 (brotli), the pages it is compared with by a plain server. Every figure '
             f'of a run is the median of its samples. The first frame is the program\'s own first '
             f'frame (its menu), made from the program at build time and shown by the page from '
             f'its first bytes while the program starts; the program\'s drawing of the same frame, '
             f'from which it listens (what was pressed before is handed to it then), is beside '
             f'it.', '']
    load_page = [statistics.median(r['loadPage']) for r in runs]
    load_blank = [statistics.median(r['loadBlank']) for r in runs]
    load_ratio = [p / b for p, b in zip(load_page, load_blank)]
    lines += ['| page load to the first frame | time | / blank page |', '| --- | --- | --- |',
              f'| the program\'s first frame, the menu (3 loads a run) | {show(load_page, "ms", 1)} | '
              f'{show(load_ratio, "x", 2)} |']
    if 'loadPageProgram' in runs[0]:
        own = [statistics.median(r['loadPageProgram']) for r in runs]
        lines.append(f'| the same drawn by the program, which listens from then | {show(own, "ms", 1)} | '
                     f'{show([p / b for p, b in zip(own, load_blank)], "x", 2)} |')
    lines.append(f'| blank page with a canvas (the same, by turns) | {show(load_blank, "ms", 1)} | |')
    parts_blank = [statistics.median(r['partsBlank']) for r in runs]
    lines.append(f'| blank page, in a browser of its own with the two below | '
                 f'{show(parts_blank, "ms", 1)} | |')
    for key, label in (('loadCode', 'only the program\'s code: quardovin.js run, the wasm compiled'),
                       ('loadCars', 'only the cars: their IndexedDB database opened and read')):
        load = [statistics.median(r[key]) for r in runs]
        ratio = [v / b for v, b in zip(load, parts_blank)]
        lines.append(f'| {label}, then the fill | {show(load, "ms", 1)} | {show(ratio, "x", 2)} |')
    lines.append('')
    drawn = [statistics.median(r['click']['drawn']) for r in runs]
    shown = [statistics.median(r['click']['shown']) for r in runs]
    worst = max(max(r['click']['drawn']) for r in runs)
    lines += ['| click on a cell to the canvas | time |', '| --- | --- |',
              f'| the canvas drawn with the painted cell ({data["clicks"]} clicks a run) | '
              f'{show(drawn, "ms")} |',
              f'| the next animation frame after it (the frame that shows it) | '
              f'{show(shown, "ms")} |',
              f'| the slowest draw of all runs | {worst:.2f} ms |', '']
    idle = {k: [r[k] for r in runs] for k in ('idleBlank', 'idleMenu', 'idleEditor')}
    lines += [f'| CPU of all browser processes left alone for {data["seconds"]} s, share of one '
              'core | share | / blank page |', '| --- | --- | --- |']
    for key, label in (('idleBlank', 'blank page'), ('idleMenu', 'the program in the menu'),
                       ('idleEditor', 'the program in the editor')):
        ratio = [v / max(b, 1e-9) for v, b in zip(idle[key], idle['idleBlank'])]
        lines.append(f'| {label} | {show(idle[key], "%", 2, 100)} | {show(ratio, "x", 2)} |')
    lines.append('')
    visit_lines, visit_targets = visits_section(runs)
    lines += visit_lines
    site = data['site']
    lines += ['| the site | raw | gzipped | as tools/serve_site.py sends it (brotli) |',
              '| --- | --- | --- | --- |']
    for name, size in sorted(site.items()):
        lines.append(f'| {name} | {size["raw"] / 1024:.1f} KB | {size["gzip"] / 1024:.1f} KB | '
                     f'{size["served"] / 1024:.1f} KB |')
    raw, gz, served = (sum(v[k] for v in site.values()) for k in ('raw', 'gzip', 'served'))
    lines += [f'| all | {raw / 1024:.1f} KB | {gz / 1024:.1f} KB | {served / 1024:.1f} KB |', '']

    m = statistics.median(load_ratio)
    targets.append(('page load to the menu / blank page', f'{m:.2f} x', 'under 2 x', verdict(m < 2)))
    m = statistics.median(drawn)
    targets.append(('click to the canvas showing the cell', f'{m:.2f} ms', 'under 16.7 ms',
                    verdict(m < REFRESH_MS)))
    for key, label in (('idleMenu', 'menu'), ('idleEditor', 'editor')):
        # Within 1.5 x of the blank page, or below it (a blank page is the floor).
        m = statistics.median(idle[key]) / max(statistics.median(idle['idleBlank']), 1e-9)
        targets.append((f'idle CPU in the {label} / blank page', f'{m:.2f} x', 'within 1.5 x',
                        verdict(m <= 1.5)))
    targets.extend(visit_targets)
    targets.append(('the whole site, every file once, gzipped', f'{gz / 1024:.1f} KB',
                    'at most 100 KB', verdict(gz <= 100 * 1024)))
    targets.append(('the whole site as tools/serve_site.py sends it', f'{served / 1024:.1f} KB',
                    'at most 150 KB', verdict(served <= 150 * 1024)))
    return lines


def visits_section(runs):
    """First and repeat visits on a network, each beside the blank page's of the same run."""
    if 'visitFast3gPage' not in runs[0]:
        return [], []
    lines = ['| visits, to the first frame (a fresh browser, then a new tab of it; 2 of each a run) '
             '| the program | blank page | / blank page |', '| --- | --- | --- | --- |']
    targets = []
    for name, label in (('Fast3g', 'emulated Fast 3G (562.5 ms, 1.44 Mbit/s)'),
                        ('Local', '127.0.0.1, no throttling')):
        for visit, what in (('first', 'first visit'), ('repeat', 'repeat visit, the service worker warm')):
            page = [statistics.median(r[f'visit{name}Page'][visit]) for r in runs]
            blank = [statistics.median(r[f'visit{name}Blank'][visit]) for r in runs]
            ratio = [p / b for p, b in zip(page, blank)]
            lines.append(f'| {label}: {what} | {show(page, "ms", 0)} | {show(blank, "ms", 0)} | '
                         f'{show(ratio, "x", 2)} |')
            if f'{visit}Program' in runs[0][f'visit{name}Page']:
                own = [statistics.median(r[f'visit{name}Page'][f'{visit}Program']) for r in runs]
                lines.append(f'| {label}: {what}, the program\'s own frame | {show(own, "ms", 0)} | | '
                             f'{show([p / b for p, b in zip(own, blank)], "x", 2)} |')
            m = statistics.median(ratio)
            if visit == 'repeat':
                targets.append((f'repeat visit with the service worker, {name}, / blank page\'s repeat',
                                f'{m:.2f} x', 'within 2.0 x', verdict(m <= 2.0)))
            else:
                targets.append((f'first visit, {name}, / blank page', f'{m:.2f} x',
                                'within 2.5 x', verdict(m <= 2.5)))
    lines.append('')
    return lines, targets


def lighthouse_section(path, targets):
    """Lighthouse's scores for mobile and desktop (bench/web_lighthouse.mjs)."""
    with open(path) as f:
        runs = json.load(f)['runs']
    first = runs[0]['mobile']
    lines = ['## Lighthouse', '',
             f'Lighthouse {first["lighthouse"]} (npm, pinned) on Debian\'s headless Chromium, a first '
             f'visit each (Lighthouse clears the site\'s storage), its own throttling (mobile: '
             f'simulated slow 4G and a 4 x slower CPU); {len(runs)} runs.', '',
             '| form factor | performance | accessibility | best practices | SEO | CLS | LCP |',
             '| --- | --- | --- | --- | --- | --- | --- |']
    goals = {'performance': 98, 'accessibility': 100, 'best-practices': 100, 'seo': 100}
    for form in ('mobile', 'desktop'):
        cells = [show([r[form]['scores'][c] for r in runs], '', 0) for c in goals]
        cls = [r[form]['cls'] for r in runs]
        lcp = [r[form]['lcp'] for r in runs]
        lines.append(f'| {form} | ' + ' | '.join(cells) + f' | {show(cls, "", 3)} | {show(lcp, "ms", 0)} |')
        for category, goal in goals.items():
            m = statistics.median(r[form]['scores'][category] for r in runs)
            targets.append((f'Lighthouse {form} {category}', f'{m:.0f}', f'at least {goal}',
                            verdict(m >= goal)))
        m = statistics.median(cls)
        targets.append((f'Lighthouse {form} CLS', f'{m:.3f}', 'under 0.05', verdict(m < 0.05)))
    missed = sorted({f'{r[form]["missed"][i]["id"]}' for r in runs for form in ('mobile', 'desktop')
                     for i in range(len(r[form]['missed']))})
    lines += ['', 'Audits that scored under 1 in some run: ' + (', '.join(missed) if missed else 'none') + '.', '']
    return lines


def labels_of(path, name):
    """The label a benchmark gave itself (the folder the journal's writes went to)."""
    return benchmark_runs(path)[2].get(name, '')


def micro(us):
    return f'{us / 1000:.2f} ms' if us >= 1000 else f'{us:.2f} µs'


def verdict(ok):
    return 'meets' if ok else '**misses**'


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--benchmarks', required=True)
    parser.add_argument('--web', help='the page probes of bench/web_probe.mjs')
    parser.add_argument('--lighthouse', help='the Lighthouse runs of bench/web_lighthouse.mjs')
    parser.add_argument('--targets', help="the editor's targets of bench/web_targets.mjs")
    parser.add_argument('--probe', required=True)
    parser.add_argument('--before-name', default='the build before',
                        help='what the probe\'s earlier build is, as the tables name it')
    parser.add_argument('--out', required=True)
    args = parser.parse_args()

    context, runs, _ = benchmark_runs(args.benchmarks)
    with open(args.probe) as f:
        probe = json.load(f)
    per_run = probe['per_run']
    targets = []  # (what, figure, target, verdict)
    lines = ['# Benchmark results', '',
             f'One `make bench` run, {datetime.date.today().isoformat()}. Every figure is the '
             f'median of {probe["runs"]} runs with the least and the most in brackets; every '
             'ratio is taken run by run between figures of the same run. Written by '
             '`bench/results.py`; `bench/README.md` tells how each figure is measured.', '',
             '## The machine', '']
    sdl = subprocess.run(['pkg-config', '--modversion', 'sdl2'], capture_output=True, text=True)
    lines += [f'- {platform.machine()}, {os.cpu_count()} cores seen, Linux {platform.release()}; '
              f'load average at the start {context.get("load_avg", ["?"])[0]:.2f}'
              if context.get('load_avg') else f'- {platform.machine()}, {os.cpu_count()} cores',
              f'- SDL {sdl.stdout.strip() or "?"}, Xvfb 1280 x 1024 x 24 started with -noreset, '
              'the program at its default 2x (1280 x 960)',
              f'- Google Benchmark: {len(next(iter(runs.values()), []))} repetitions of each case',
              '']

    lines += ['## What each action costs the program', '',
              '| action | time | target |', '| --- | --- | --- |']
    for name, what, target in ACTIONS:
        if name not in runs:
            continue
        m, lo, hi = spread(runs[name])
        figure = f'{micro(m)} ({micro(lo)} – {micro(hi)})'
        goal = ''
        if target is not None:
            goal = f'under {micro(target)}: {verdict(m < target)}'
            targets.append((what, micro(m), f'under {micro(target)}', verdict(m < target)))
        lines.append(f'| {what} | {figure} | {goal} |')
    if 'BM_ScriptedSession' in runs:
        per_click = [t / 10000 for t in runs['BM_ScriptedSession']]
        lines.append(f'| the same, per click | {show(per_click, "µs")} | |')
    lines.append('')

    def across(key, who='program'):
        return [r[who][key] for r in per_run]

    overhead = probe['overhead_event_ms']
    confirmed = probe['overhead_confirmed_ms']
    lines += ['## The whole program in its window, beside the alternatives', '',
              f'Detection: the probe\'s own DAMAGE event arrives {statistics.median(overhead):.3f}'
              f' ms (at most {max(overhead):.3f} ms) after a drawing request is flushed, '
              f'{statistics.median(confirmed):.3f} ms with the pixel read that confirms it '
              f'({len(overhead)} samples); launch times have the median event delay taken off.',
              '']

    # Launch.
    program_launch = [statistics.median(r['launches']['program']) for r in per_run]
    bare_launch = [statistics.median(r['launches']['bare']) for r in per_run]
    launch_ratio = [p / b for p, b in zip(program_launch, bare_launch)]
    grafx2_launch = [r['grafx2']['launch_ms'] for r in per_run]
    grafx2_ratio = [g / p for g, p in zip(grafx2_launch, program_launch)]
    lines += ['| launch to the first frame | time |', '| --- | --- |',
              f'| the program, to the menu (median of {probe["launches"]} launches a run) | '
              f'{show(program_launch, "ms", 1)} |',
              f'| bare SDL window, blocking on its queue (the same, by turns) | '
              f'{show(bare_launch, "ms", 1)} |',
              f'| grafx2 | {show(grafx2_launch, "ms", 1)} |',
              f'| program / bare window | {show(launch_ratio, "x")} |',
              f'| grafx2 / program | {show(grafx2_ratio, "x", 1)} |', '']
    m = statistics.median(launch_ratio)
    targets.append(('launch to the menu, as a multiple of the bare window\'s', f'{m:.2f} x',
                    'within 1.15 x', verdict(m <= 1.15)))

    # Clicks.
    cells = [statistics.median(r['program']['click_cell_ms']) for r in per_run]
    picks = [statistics.median(r['program']['click_palette_ms']) for r in per_run]
    worst = max(max(r['program']['click_cell_ms']) for r in per_run)
    lines += ['| click to the presented frame | time |', '| --- | --- |',
              f'| a cell painted (median of {probe["clicks"]} clicks a run) | '
              f'{show(cells, "ms")} |',
              f'| a colour picked, the swatch changed | {show(picks, "ms")} |',
              f'| the slowest cell click of all runs | {worst:.2f} ms |', '']
    m = statistics.median(cells)
    targets.append(('click to the frame that shows the painted cell', f'{m:.2f} ms '
                    f'(slowest {worst:.2f} ms)', f'under {REFRESH_MS:.1f} ms',
                    verdict(m < REFRESH_MS and worst < REFRESH_MS)))

    # Clicks with the journal and without it, by turns.
    on = [statistics.median(r['clicks']['journal']) for r in per_run]
    off = [statistics.median(r['clicks']['without']) for r in per_run]
    ratio = [a / b for a, b in zip(on, off)]
    worst_on = max(max(r['clicks']['journal']) for r in per_run)
    worst_off = max(max(r['clicks']['without']) for r in per_run)
    lines += ['| click on a cell to the presented frame, fresh runs by turns | the journal on | '
              'the window without it |', '| --- | --- | --- |',
              f'| median of {probe["clicks"]} clicks a run | {show(on, "ms")} | '
              f'{show(off, "ms")} |',
              f'| the slowest click of all runs | {worst_on:.2f} ms | {worst_off:.2f} ms |',
              f'| journal on / off | {show(ratio, "x")} | |', '']
    m = statistics.median(ratio)
    targets.append(('click to the frame with the journal on, beside the window without it',
                    f'{m:.2f} x (slowest {worst_on:.2f} ms)', 'within noise (1.2 x), no click '
                    'above 2 ms', verdict(m <= 1.2 and worst_on < 2)))

    # Clicks beside an earlier build (BENCH_BEFORE), by turns.
    if all('before' in r['clicks'] for r in per_run):
        now = [statistics.median(r['clicks']['now']) for r in per_run]
        then = [statistics.median(r['clicks']['before']) for r in per_run]
        ratio = [a / b for a, b in zip(now, then)]
        worst_now = max(max(r['clicks']['now']) for r in per_run)
        worst_then = max(max(r['clicks']['before']) for r in per_run)
        lines += [f'| click on a cell to the presented frame, fresh runs by turns | this build | '
                  f'{args.before_name} |', '| --- | --- | --- |',
                  f'| median of {probe["clicks"]} clicks a run | {show(now, "ms")} | '
                  f'{show(then, "ms")} |',
                  f'| the slowest click of all runs | {worst_now:.2f} ms | {worst_then:.2f} ms |',
                  f'| this build / {args.before_name} | {show(ratio, "x")} | |', '']
        m = statistics.median(ratio)
        targets.append((f'click to the frame beside {args.before_name}',
                        f'{m:.2f} x (slowest {worst_now:.2f} ms)', 'within noise (1.2 x), no '
                        'click above 2 ms', verdict(m <= 1.2 and worst_now < 2)))

    # The journal.
    lines += ['| the journal | figure |', '| --- | --- |']
    if 'BM_JournalWrite' in runs:
        lines.append(f'| one write: the drawing\'s hidden file written, flushed and renamed, the '
                     f'folder flushed, in {labels_of(args.benchmarks, "BM_JournalWrite")}) '
                     f'| {show([t / 1000 for t in runs["BM_JournalWrite"]], "ms")} |')
    if 'BM_JournalWrite:disk_bytes_per_write' in runs:
        lines.append(f'| bytes one write sends to the disk (/proc/self/io write_bytes) | '
                     f'{show(runs["BM_JournalWrite:disk_bytes_per_write"], "bytes", 0)} |')
    flushed, unflushed = runs.get('BM_CarCommit/flush:1'), runs.get('BM_CarCommit/flush:0')
    if flushed and unflushed:
        lines += [f'| a car\'s commit at EXIT: written, flushed, renamed, its folder flushed '
                  f'before the journal goes | {show([t / 1000 for t in flushed], "ms")} |',
                  f'| the same commit without the folder\'s flush (before) | '
                  f'{show([t / 1000 for t in unflushed], "ms")} |',
                  f'| with the folder\'s flush / without, run by run | '
                  f'{show([a / b for a, b in zip(flushed, unflushed)], "x")} |']
    writes = [r['program']['burst']['writes'] for r in per_run]
    disk = [r['program']['burst']['disk_bytes'] for r in per_run]
    to_disk = [r['program']['burst']['to_disk_ms'] for r in per_run]
    lines += [f'| a burst (a colour and 10 cells, sent at once): journal writes | '
              f'{show(writes, "writes", 0)} |',
              f'| the burst: bytes the program sent to the disk | {show(disk, "bytes", 0)} |',
              f'| the burst\'s end to the journal holding its last cell | '
              f'{show(to_disk, "ms", 0)} |']
    journaled = across('idle_editor_journaled')
    lines += [f'| left alone {probe["seconds"]:.0f} s in the editor once the clicks are '
              f'journaled: wake-ups | {show([p[2] for p in journaled], "a second", 1)} |',
              f'| the same: CPU (scheduler) | {show([p[1] for p in journaled], "%", 3, 100)} |',
              '']
    m = statistics.median(p[2] for p in journaled)
    targets.append(('wake-ups in the editor after a change is journaled', f'{m:.1f} a second',
                    'none', verdict(m == 0)))
    m = statistics.median(writes)
    targets.append(('journal writes of a burst of clicks', f'{m:.0f}', 'one',
                    verdict(m == 1)))

    # Idle CPU.
    idle = {
        'the program in the menu': across('idle_menu'),
        'the program in the list of existing cars': across('idle_list'),
        'the program at "EXISTING FILE", its warning blinking': across('idle_warning'),
        'the program in the editor': across('idle_editor'),
        'bare SDL window (blocks on its queue)': [r['bare']['idle'] for r in per_run],
        'naive SDL poll loop (never sleeps)': [r['naive']['idle'] for r in per_run],
        'dosbox at its prompt': [r['dosbox']['idle'] for r in per_run],
        'grafx2 with its start screen': [r['grafx2']['idle'] for r in per_run],
    }
    lines += [f'| CPU left alone for {probe["seconds"]:.0f} s, share of one core | '
              'stat (utime + stime) | scheduler (schedstat) |', '| --- | --- | --- |']
    for what, pairs in idle.items():
        lines.append(f'| {what} | {show([p[0] for p in pairs], "%", 2, 100)} | '
                     f'{show([p[1] for p in pairs], "%", 3, 100)} |')
    lines.append('')
    for key, what in (('idle_menu', 'the menu'), ('idle_list', 'the list'),
                      ('idle_warning', 'the warning, blinking'), ('idle_editor', 'the editor')):
        stat = statistics.median(p[0] for p in across(key))
        exact = statistics.median(p[1] for p in across(key))
        targets.append((f'idle in {what}', f'{100 * stat:.2f}% (scheduler {100 * exact:.3f}%)',
                        'under 0.5% of one core', verdict(stat < 0.005 and exact < 0.005)))

    # Wake-ups: voluntary context switches of every thread, per second.
    lines += [f'| left alone for {probe["seconds"]:.0f} s | wake-ups (voluntary context '
              'switches of every thread) |', '| --- | --- |']
    for what, pairs in idle.items():
        lines.append(f'| {what} | {show([p[2] for p in pairs], "a second", 1)} |')
    lines += ['', 'A loop that never sleeps never wakes either: the naive loop\'s none comes with '
              'its whole core.', '']
    for key, what in (('idle_menu', 'the menu'), ('idle_list', 'the list'),
                      ('idle_editor', 'the editor')):
        m = statistics.median(p[2] for p in across(key))
        targets.append((f'wake-ups in {what}', f'{m:.1f} a second', 'none, as the bare window',
                        verdict(m == 0)))
    # A blink phase every 250 ms: the wake at its deadline and the wait for the X server's
    # answer to its present.
    m = statistics.median(p[2] for p in across('idle_warning'))
    targets.append(('wake-ups while the warning blinks', f'{m:.1f} a second',
                    'two a blink phase, 4 phases a second: 8', verdict(m <= 8.5)))

    lines += ['| idle, how many times the program\'s CPU (scheduler time) | at "EXISTING '
              'FILE", blinking | in the editor |', '| --- | --- | --- |']
    for who, label, need in (('dosbox', 'dosbox', 25), ('grafx2', 'grafx2', 100),
                             ('naive', 'naive poll loop', None)):
        cells_out = []
        for key in ('idle_warning', 'idle_editor'):
            # A program that never woke used no CPU at all: no ratio is a figure then.
            used = [r['program'][key][1] for r in per_run]
            if min(used) == 0:
                cells_out.append(f'no ratio: the program used none in {used.count(0)} runs')
                m = float('inf')
            else:
                ratios = [r[who]['idle'][1] / p for r, p in zip(per_run, used)]
                cells_out.append(show(ratios, 'x', 0))
                m = statistics.median(ratios)
            if need is not None:
                place = 'warning, blinking' if key == 'idle_warning' else 'editor'
                figure = f'{m:.0f} x' if m != float('inf') else 'the program used none'
                targets.append((f'{label} idle / program idle ({place})', figure,
                                f'at least {need} x', verdict(m >= need)))
        lines.append(f'| {label} | {cells_out[0]} | {cells_out[1]} |')
    lines.append('')

    # Memory.
    lines += ['| peak resident memory (VmHWM) | MB | threads |', '| --- | --- | --- |']
    for who, label in (('program', 'the program, after the whole session'),
                       ('bare', 'bare SDL window'), ('naive', 'naive SDL poll loop'),
                       ('dosbox', 'dosbox'), ('grafx2', 'grafx2')):
        mb = [r[who]['peak_mb'] for r in per_run]
        threads = sorted({r[who]['threads'] for r in per_run})
        lines.append(f'| {label} | {show(mb, "MB", 1)} | {", ".join(map(str, threads))} |')
    lines.append('')
    m = statistics.median(across('peak_mb'))
    targets.append(('peak resident memory', f'{m:.1f} MB', 'under 20 MB', verdict(m < 20)))

    if args.web:
        lines += web_section(args.web, targets)
    if args.lighthouse:
        lines += lighthouse_section(args.lighthouse, targets)
    if args.targets:
        with open(args.targets) as table:
            lines += ["## The editor's targets for a finger", '',
                      'The CSS size of a grid cell (20 logical pixels), a palette swatch (20 x 20) and a '
                      'tool button (40 x 20) in headless Chromium with DevTools\' device emulation, as '
                      'the page shows the editor on a touch screen (the screen filling the space) and '
                      'zoomed in as far as two fingers take it (bench/web_targets.mjs). The guidance '
                      'for a finger\'s target is 44 to 48 CSS pixels.', '', table.read().strip(), '']

    lines += ['## Targets', '', '| target | figure | goal | |', '| --- | --- | --- | --- |']
    lines += [f'| {what} | {figure} | {goal} | {v} |' for what, figure, goal, v in targets]
    lines.append('')
    missed = [t for t in targets if t[3] != 'meets']
    if missed:
        lines += ['Missed in this run: ' + '; '.join(t[0] for t in missed) +
                  '. `bench/README.md` tells what bounds each of them.', '']
    with open(args.out, 'w') as out:
        out.write('\n'.join(lines))
    print('\n'.join(lines))


if __name__ == '__main__':
    main()
