"""A new car drawn in the window from the menu to EXIT: colours picked, cells of both pictures
painted, every tool run, each step shown pixel for pixel, and the car file written as shown."""

import os
import unittest

import e2e

OPTIONS = e2e.options()


class Editing(unittest.TestCase):
    def test_paint_and_tools_then_exit_saves_what_is_shown(self):
        reference = e2e.Reference(OPTIONS.frames)
        name, pointer = 'draw1', (200, 400)
        # Stages of (what, [(colour, panel, column, row) painted], tool); every stage ends on a
        # tool button, so the pointer covers no cell when the stage is checked. The cells are
        # chosen so that each tool shows in the result: a bottom-half cell before a mirror, a
        # cell of the source picture before a copy, and a last stage that leaves the two
        # pictures different.
        stages = [
            ('mirror', [(4, 1, 3, 12), (13, 2, 10, 14)], e2e.MIRROR),
            ('copy to right', [(9, 1, 7, 15)], e2e.COPY_TO_RIGHT),
            ('copy to left', [(14, 2, 12, 10)], e2e.COPY_TO_LEFT),
            ('mirror again', [(1, 1, 1, 13), (12, 2, 15, 9)], e2e.MIRROR),
        ]
        # What the car must hold, worked out here from the pictures a new car starts with.
        car = e2e.Car(reference.saved('editor', name, *pointer))
        clicks = []
        with e2e.Xvfb() as x, e2e.App(x, OPTIONS.binary) as app:
            app.reach_editor(reference, name, pointer)
            for what, paints, tool in stages:
                with self.subTest(stage=what):
                    for colour, panel, column, row in paints:
                        for point in (e2e.palette_point(colour),
                                      e2e.cell_point(panel, column, row)):
                            app.click(*point)
                            clicks.append(point)
                        car.paint(panel, column, row, colour)
                    app.click(*tool)
                    clicks.append(tool)
                    {e2e.MIRROR: car.mirror,
                     e2e.COPY_TO_RIGHT: lambda: car.copy(1, 2),
                     e2e.COPY_TO_LEFT: lambda: car.copy(2, 1)}[tool]()
                    frame = reference.frame('editor', name, *pointer,
                                            *e2e.click_args(clicks))
                    shot = app.wait_for_frame(frame, f'the editor after the {what}')
                    self.assertEqual(shot.car_mismatches(car), [])
            self.assertNotEqual(car.data[:225], car.data[225:])  # the file tells them apart

            app.click(*e2e.EXIT)
            app.ends_with(0)
            self.assertEqual(app.process.stdout.read(), b'')
            self.assertEqual(os.listdir(os.path.join(app.folder, 'cars')), ['DRAW1.mat'])
            data = app.read('cars/DRAW1.mat')
            self.assertEqual(data, reference.saved('editor', name, *pointer,
                                                   *e2e.click_args(clicks)))
            self.assertEqual(data, car.bytes())


if __name__ == '__main__':
    e2e.run_tests()
