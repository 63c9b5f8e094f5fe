"""The same keys and clicks draw the same car file with the Windows program under wine as with the
Linux build: the same 450 bytes, among them colours 10 (LF) and 13 (CR), which a file written in
text mode would change, and nothing on standard output. A capital letter typed into the name
types nothing, as ever, and the window's title says so on both systems."""

import os
import unittest

import wine_e2e
from wine_e2e import e2e

OPTIONS = wine_e2e.options()


class SameCar(unittest.TestCase):
    def test_a_new_car_painted_and_exited_is_the_linux_builds_byte_for_byte(self):
        reference = e2e.Reference(OPTIONS.frames)
        wine = wine_e2e.Wine(OPTIONS.wine)
        # The capital N types nothing: the car is WIN1.
        name, typed, pointer = 'win1', 'wiNn1', (200, 400)
        # (colour, panel, column, row) painted in turn.
        paints = [(10, 1, 1, 1), (13, 1, 2, 1), (10, 2, 15, 15), (1, 1, 8, 8), (13, 2, 3, 4),
                  (15, 2, 7, 12), (10, 1, 15, 1)]
        car = e2e.Car(reference.saved('editor', name, *pointer))
        clicks = []
        for colour, panel, column, row in paints:
            clicks += [e2e.palette_point(colour), e2e.cell_point(panel, column, row)]
            car.paint(panel, column, row, colour)
        clicks.append(e2e.palette_point(0))  # the pointer off the grids when they are checked
        frame = reference.frame('editor', name, *pointer, *e2e.click_args(clicks))
        starts = {'Linux': lambda x: e2e.App(x, OPTIONS.linux),
                  'Windows': lambda x: wine_e2e.WineApp(x, wine, OPTIONS.exe)}
        saved = {}
        for system, start in starts.items():
            with self.subTest(system=system), e2e.Xvfb() as x, start(x) as app:
                app.wait_for_frame(reference.frame('first'), 'the menu')
                app.key('Return')
                app.type(typed)
                app.wait_for(lambda: 'capital letters type nothing' in app.title(),
                             'the title telling that the capital typed nothing')
                app.key('Return')
                app.wait_for(lambda: app.shot().logical(0, 0) == 15, 'the editor screen')
                app.move(*pointer)
                app.wait_for_frame(reference.frame('editor', name, *pointer), 'the editor')
                for point in clicks:
                    app.click(*point)
                shot = app.wait_for_frame(frame, 'the painted editor')
                self.assertEqual(shot.car_mismatches(car), [])
                app.click(*e2e.EXIT)
                app.ends_with(0)
                self.assertEqual(app.process.stdout.read(), b'')
                self.assertEqual(os.listdir(os.path.join(app.folder, 'cars')), ['WIN1.mat'])
                saved[system] = app.read('cars/WIN1.mat')
        self.assertEqual(saved['Windows'], saved['Linux'])
        self.assertEqual(saved['Windows'], car.bytes())
        self.assertEqual(saved['Windows'],
                         reference.saved('editor', name, *pointer, *e2e.click_args(clicks)))


if __name__ == '__main__':
    e2e.run_tests()
