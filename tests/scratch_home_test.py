"""Every test ctest runs, not only the unit tests' own process, gets the runner's scratch home and
XDG folders (tests/scratch_home.cmake.in): this one runs as the end-to-end, browser, package and
fuzz tests do, a process ctest starts, and fails where HOME is the real one."""

import os
import pwd
import sys


def within(path, folder):
    path, folder = os.path.realpath(path), os.path.realpath(folder)
    return os.path.commonpath([path, folder]) == folder


def main():
    scratch = os.environ.get('QUARDOVIN_TEST_HOME')
    if not scratch:
        sys.exit('FAIL: the test runner gave no scratch home (QUARDOVIN_TEST_HOME)')
    real_home = pwd.getpwuid(os.geteuid()).pw_dir
    home = os.environ.get('HOME', '')
    if not home or os.path.realpath(home) == os.path.realpath(real_home):
        sys.exit(f'FAIL: HOME is the real home {real_home}')
    for name in ('HOME', 'XDG_CONFIG_HOME', 'XDG_DATA_HOME', 'XDG_STATE_HOME', 'XDG_CACHE_HOME',
                 'XDG_RUNTIME_DIR', 'XDG_PICTURES_DIR'):
        value = os.environ.get(name, '')
        if not value or not within(value, scratch) or not os.path.isdir(value):
            sys.exit(f'FAIL: {name}={value!r} is no folder in the scratch home {scratch}')
    runtime = os.stat(os.environ['XDG_RUNTIME_DIR'])
    if runtime.st_mode & 0o077:
        sys.exit('FAIL: XDG_RUNTIME_DIR is open to others')
    print(f'HOME and the XDG folders are in {scratch}')


if __name__ == '__main__':
    main()
