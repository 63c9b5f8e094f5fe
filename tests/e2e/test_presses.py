"""No press is lost: clicks sent faster than the program takes them, or while it is stopped,
all count, in order, however many moves come between; and a button released while the window
was hidden does not swallow the next click."""

import random
import signal
import unittest

import e2e

OPTIONS = e2e.options()


def every_cell_once(default, seed):
    """500 clicks: each of the 450 cells of both pictures once, in a shuffled order, in runs of
    nine after a click on a colour. Each run's colour differs from the run before and from what
    its cells held, so a click lost anywhere leaves a cell the wrong colour. Returns the clicks
    and the car they paint."""
    cells = [(panel, column, row) for panel in (1, 2) for column in range(1, 16)
             for row in range(1, 16)]
    random.Random(seed).shuffle(cells)
    car = e2e.Car(default)
    clicks, colour = [], None
    for start in range(0, len(cells), 9):
        run = cells[start:start + 9]
        taken = {colour} | {car.colour(*cell) for cell in run}
        colour = next(c for c in range(16) if c not in taken)
        clicks.append(e2e.palette_point(colour))
        for cell in run:
            clicks.append(e2e.cell_point(*cell))
            car.paint(*cell, colour)
    assert len(clicks) == 500
    return clicks, car


def pairs_ending_in_every_cell_once(default, count, seed):
    """`count` palette-and-cell click pairs: random ones, then 450 that paint each cell of both
    pictures once in a shuffled order, each pair's colour differing from the pair's before and
    from what its cell held, so that losing any of those last clicks (where a full queue loses
    them) leaves a cell the wrong colour. Returns the clicks and the car all of them paint."""
    rng = random.Random(seed)
    cells = [(panel, column, row) for panel in (1, 2) for column in range(1, 16)
             for row in range(1, 16)]
    car = e2e.Car(default)
    clicks, colour = [], None
    last = list(cells)
    rng.shuffle(last)
    for i in range(count):
        cell = rng.choice(cells) if i < count - len(last) else last[i - (count - len(last))]
        taken = {colour, car.colour(*cell)}
        colour = rng.choice([c for c in range(16) if c not in taken])
        clicks += [e2e.palette_point(colour), e2e.cell_point(*cell)]
        car.paint(*cell, colour)
    return clicks, car


class Presses(unittest.TestCase):
    def test_500_clicks_all_count(self):
        reference = e2e.Reference(OPTIONS.frames)
        for stopped in (True, False):
            name = 'stop500' if stopped else 'run500'
            with self.subTest(stopped=stopped), e2e.Xvfb() as x, \
                    e2e.App(x, OPTIONS.binary) as app:
                default = reference.saved('editor', name, 200, 400)
                clicks, car = every_cell_once(default, seed=500 + stopped)
                app.reach_editor(reference, name)
                if stopped:
                    app.process.send_signal(signal.SIGSTOP)
                app.clicks(clicks + [e2e.EXIT])
                if stopped:
                    app.process.send_signal(signal.SIGCONT)
                app.ends_with(0)
                saved = app.read(f'cars/{name.upper()}.mat')
                wrong = [i for i in range(450) if saved[i] != car.data[i]]
                self.assertEqual(wrong, [], f'{len(wrong)} cells not as painted')

    def test_20000_click_pairs_while_stopped_all_count(self):
        # 40,000 clicks, each a move, a press and a release: more than the window library's own
        # queue holds (65,535 events), all made while the program is stopped.
        reference = e2e.Reference(OPTIONS.frames)
        with e2e.Xvfb() as x, e2e.App(x, OPTIONS.binary) as app:
            default = reference.saved('editor', 'pairs', 200, 400)
            clicks, car = pairs_ending_in_every_cell_once(default, 20000, seed=20000)
            app.reach_editor(reference, 'pairs')
            points = app.screen_points(clicks + [e2e.EXIT])
            app.process.send_signal(signal.SIGSTOP)
            e2e.fake_clicks(x.display, points)
            app.process.send_signal(signal.SIGCONT)
            app.ends_with(0, timeout=120)
            saved = app.read('cars/PAIRS.mat')
            wrong = [i for i in range(450) if saved[i] != car.data[i]]
            self.assertEqual(wrong, [], f'{len(wrong)} cells not as painted')

    def test_a_flood_of_moves_while_stopped_loses_no_click(self):
        # More moves than the window library's queue holds (65,535 events), between two clicks.
        reference = e2e.Reference(OPTIONS.frames)
        with e2e.Xvfb() as x, e2e.App(x, OPTIONS.binary) as app:
            app.reach_editor(reference, 'flood')
            app.process.send_signal(signal.SIGSTOP)
            app.clicks([e2e.palette_point(12), e2e.cell_point(1, 1, 1)])
            ends = [app.screen_point(100, 300), app.screen_point(300, 300)]
            e2e.fake_moves(x.display, (ends[i % 2] for i in range(80000)))
            app.clicks([e2e.cell_point(2, 15, 15), e2e.EXIT])
            app.process.send_signal(signal.SIGCONT)
            app.ends_with(0)
            saved = e2e.Car(app.read('cars/FLOOD.mat'))
            self.assertEqual((saved.colour(1, 1, 1), saved.colour(2, 15, 15)), (12, 12))

    def test_a_release_made_while_hidden_does_not_swallow_the_next_click(self):
        reference = e2e.Reference(OPTIONS.frames)
        with e2e.Xvfb() as x, e2e.App(x, OPTIONS.binary) as app:
            app.reach_editor(reference, 'held')
            app.click(*e2e.palette_point(14))
            first, second = e2e.cell_point(1, 3, 3), e2e.cell_point(2, 5, 5)
            # The pointer covers a cell's centre; its interior's top left corner shows.
            corner = lambda point: (point[0] - 9, point[1] - 9)
            app.x.xdotool('mousemove', '--window', app.window, *app.window_point(*first),
                          'mousedown', 1)
            app.wait_for(lambda: app.shot().logical(*corner(first)) == 14, 'the cell painted at the press')
            app.x.xdotool('windowunmap', '--sync', app.window)
            app.x.xdotool('mouseup', 1)
            app.x.xdotool('windowmap', '--sync', app.window)
            app.click(*second)
            app.wait_for(lambda: app.shot().logical(*corner(second)) == 14, 'the next click painting')
            app.click(*e2e.EXIT)
            app.ends_with(0)
            saved = e2e.Car(app.read('cars/HELD.mat'))
            self.assertEqual((saved.colour(1, 3, 3), saved.colour(2, 5, 5)), (14, 14))


if __name__ == '__main__':
    e2e.run_tests()
