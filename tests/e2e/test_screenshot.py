"""F12 and Print Screen save what the window shows of the program, in the menu and in the
editor: the 640 x 480 picture without the pointer or the window's bars, as an indexed PNG of
the 16 colours, under a name of its own in the pictures folder; the screen does not change."""

import os
import re
import unittest

import e2e

OPTIONS = e2e.options()

NAME = re.compile(r'^quardovin-\d{8}-\d{6}(-\d+)?\.png$')


class Screenshot(unittest.TestCase):
    def shots(self, app, count):
        """The names of the pictures folder once it holds `count` finished shots."""
        def done():
            names = sorted(os.listdir(app.pictures))
            if len(names) < count:
                return None
            try:  # a shot being written is not a whole PNG yet
                for name in names:
                    e2e.read_png(os.path.join(app.pictures, name))
            except Exception:  # noqa: BLE001 - any failure to read means not yet
                return None
            return names
        return app.wait_for(done, f'{count} screenshots')

    def assert_shot_is(self, path, wanted):
        """The PNG is indexed, of the 16 colours, and shows exactly one of the `wanted`
        640 x 480 pictures (a blinking text screen may be caught in either phase)."""
        image, depth, colour_type, palette = e2e.read_png(path)
        self.assertEqual((image.width, image.height), (640, 480))
        self.assertEqual((colour_type, depth, palette), (3, 4, 16))
        shown = image.sampled(640, 480)
        self.assertIn(shown, wanted, f'{path} shows neither wanted picture')

    def test_menu_and_editor_shots_equal_the_logical_screen(self):
        reference = e2e.Reference(OPTIONS.frames)
        first = reference.frame('first')
        phases = {e2e.logical_screen(first), e2e.logical_screen(reference.frame('--blink-off',
                                                                                 'first'))}
        pointer = (200, 400)
        with e2e.Xvfb() as x, e2e.App(x, OPTIONS.binary) as app:
            app.wait_for_frame(first, 'the first frame')
            app.key('F12')
            menu_shot = self.shots(app, 1)[0]
            self.assertRegex(menu_shot, NAME)
            self.assert_shot_is(os.path.join(app.pictures, menu_shot), phases)
            app.wait_for_frame(first, 'the first frame after the shot')

            editor = app.reach_editor(reference, 'shot1', pointer)
            bare = e2e.logical_screen(reference.frame('--no-pointer', 'editor', 'shot1', *pointer))
            # Three presses within a fraction of a second: two at least fall in the same second
            # and must still get names of their own.
            app.key('F12', 'Print', 'F12')
            names = self.shots(app, 4)
            self.assertTrue(all(NAME.match(n) for n in names), names)
            self.assertTrue(any(n.endswith('-2.png') for n in names), names)
            editor_shots = [n for n in names if n != menu_shot]
            self.assertEqual(len(editor_shots), 3)
            for name in editor_shots:
                self.assert_shot_is(os.path.join(app.pictures, name), {bare})
            # The screen is as it was, and no shot went into the program's folder.
            app.wait_for_frame(editor, 'the editor after the shots')
            self.assertFalse([n for n in os.listdir(app.folder) if n.endswith('.png')])

    def test_without_a_pictures_folder_the_shot_goes_to_the_current_folder(self):
        with e2e.Xvfb() as x, e2e.App(x, OPTIONS.binary) as app:
            os.rmdir(app.pictures)  # $XDG_PICTURES_DIR names a folder that does not exist
            app.wait_for_frame(e2e.Reference(OPTIONS.frames).frame('first'), 'the first frame')
            app.key('F12')
            names = app.wait_for(lambda: [n for n in os.listdir(app.folder) if NAME.match(n)],
                                 'a screenshot in the current folder')
            self.assertEqual(len(names), 1)


if __name__ == '__main__':
    e2e.run_tests()
